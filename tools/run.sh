#!/usr/bin/env bash
# Installs the packages, builds the program and starts it on the user's display. The program and
# its files (DB/, template/, the manual dorvik.pdf, history.txt, dorvik.ini) live in build/bin.
# Set SKIP_DEPS=1 to skip the package installation; JOBS=n limits the build's parallelism.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "${SKIP_DEPS:-0}" = 1 ] || ./tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "${JOBS:-$(nproc)}" --target dorvik
program=build/bin/dorvik
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat <<MSG
The program is built: $program
There is no display here (neither DISPLAY nor WAYLAND_DISPLAY is set), so it is not started.
Start it on a desktop session, or under a virtual X server:
  xvfb-run -a -s "-screen 0 1024x768x24" $program
(to see the window, take a screenshot with xwd from x11-apps, which the set-up installs:
  DISPLAY=:99 xwd -root -silent -out shot.xwd   with the server started as  Xvfb :99 &)
MSG
  exit 0
fi
exec "$program"
