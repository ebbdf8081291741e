#!/usr/bin/env bash
# Runs a command on the X display in DISPLAY with the openbox window manager started first, as an
# operator's desktop has one, and the keyboard laid out Latin and Russian (switched between as
# a typist does); openbox ends with the command. The command's exit code is returned.
set -uo pipefail
[ -n "${DISPLAY:-}" ] || { echo "with-openbox.sh: no DISPLAY"; exit 2; }
# The layout is set while a client holds the server: a virtual server goes back to
# its first state, Latin keyboard included, whenever its last client leaves, and setxkbmap
# leaves at once. It is set before openbox starts, which reads it as it stands.
xprop -root -spy >/dev/null 2>&1 &
holder=$!
laid=no
for _ in $(seq 1 40); do
  sleep 0.05
  setxkbmap -layout us,ru 2>/dev/null || break
  if setxkbmap -query 2>/dev/null | grep -q '^layout: *us,ru$'; then laid=yes; break; fi
done
[ "$laid" = yes ] || echo "with-openbox.sh: no Russian layout (setxkbmap failed)"
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
# The manager is ready once it has claimed the screen (it names itself on the root window).
for _ in $(seq 1 100); do
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then break; fi
  sleep 0.05
done
kill "$holder" 2>/dev/null
# The manager's process, for a test that makes the manager slow to answer (stops it a moment).
BR_WINDOW_MANAGER_PID=$wm "$@"
code=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
exit $code
