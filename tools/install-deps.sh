#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the program need (run as root).
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
  build-essential cmake ninja-build \
  libgtest-dev libgmock-dev libbenchmark-dev \
  qt6-base-dev libgl-dev fonts-dejavu-core \
  xvfb xauth x11-apps \
  python3 python3-dbfread shapelib libxml2-utils poppler-utils \
  p7zip-full >/dev/null
