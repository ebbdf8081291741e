#!/usr/bin/env bash
# Installs the packages, builds the program and starts it on the user's display. The program and
# its files (DB/, template/, the manual dorvik.pdf, history.txt, dorvik.ini) live in build/bin.
# Set SKIP_DEPS=1 to skip the package installation.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "${SKIP_DEPS:-0}" = 1 ] || ./tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target dorvik
program=build/bin/dorvik
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat <<MSG
The program is built: $program
There is no display here (neither DISPLAY nor WAYLAND_DISPLAY is set), so it is not started.
Start it on a desktop session, or under a virtual X server:
  xvfb-run -a -s "-screen 0 1024x768x24" $program
(with x11vnc or a screenshot, e.g. "import -window root shot.png", to see the window).
MSG
  exit 0
fi
exec "$program"
