#!/usr/bin/env bash
# Runs a command on a virtual X server (Xvfb) of its own, on the first display number no other
# server holds, so that several can run side by side on one machine (the server picks the number
# itself, with no race between two starting at once). DISPLAY names it for the command; the
# server ends with the command, whose exit code is returned. Only local connections reach it.
#
#   tools/with-xserver.sh command [args...]
#   XSERVER_SCREEN=WxHxD   the screen (default 1024x768x24)
set -uo pipefail
command -v Xvfb >/dev/null || { echo "with-xserver.sh: Xvfb not found"; exit 77; }
coproc XVFB { exec Xvfb -displayfd 1 -screen 0 "${XSERVER_SCREEN:-1024x768x24}" -nolisten tcp 2>/dev/null; }
server=$XVFB_PID
# The server writes its display number once it takes connections.
if ! read -r -t 60 display <&"${XVFB[0]}" || [ -z "$display" ]; then
  echo "with-xserver.sh: the X server did not start"
  kill "$server" 2>/dev/null
  exit 2
fi
export DISPLAY=":$display"
"$@"
code=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit $code
