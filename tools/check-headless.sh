#!/usr/bin/env bash
# Fails when any of the given executables needs a Qt library: the headless layers (framework base
# and data, the table engine, the exchange) must build and run without a window system.
set -euo pipefail
status=0
for exe in "$@"; do
  if readelf -d "$exe" | grep -E 'NEEDED.*libQt' >/dev/null; then
    echo "$(basename "$exe") links Qt:"
    readelf -d "$exe" | grep -E 'NEEDED.*libQt'
    status=1
  else
    echo "$(basename "$exe"): no Qt library"
  fi
done
exit $status
