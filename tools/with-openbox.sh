#!/usr/bin/env bash
# Runs a command on the X display in DISPLAY with the openbox window manager started first, as an
# operator's desktop has one, and the keyboard laid out Latin and Russian (switched between as
# a typist does) where the server takes the layout (Xvfb does not: the test input then lays the
# Russian letters on keys of its own); openbox ends with the command. The command's exit code
# is returned.
set -uo pipefail
[ -n "${DISPLAY:-}" ] || { echo "with-openbox.sh: no DISPLAY"; exit 2; }
setxkbmap -layout us,ru 2>/dev/null || echo "with-openbox.sh: no Russian layout (setxkbmap failed)"
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
# The manager is ready once it has claimed the screen (it names itself on the root window).
for _ in $(seq 1 100); do
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then break; fi
  sleep 0.05
done
"$@"
code=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
exit $code
