#!/usr/bin/env bash
# Fails when a source file outside framework/ui/ includes a Qt header: only the platform's
# user-interface layer sits on Qt; everything else goes through it.
set -uo pipefail
cd "${1:-$(dirname "$0")/..}"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  files=$(git ls-files --cached --others --exclude-standard -- '*.h' '*.cpp')
else
  files=$(find . -path './build*' -prune -o \( -name '*.h' -o -name '*.cpp' \) -print | sed 's|^\./||')
fi
found=$(printf '%s\n' "$files" | grep -v '^framework/ui/' | grep -v '^$' |
        xargs -r grep -lE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<(Q|qt)')
if [ -n "$found" ]; then
  echo "Qt headers included outside framework/ui/:"
  echo "$found"
  exit 1
fi
echo "no Qt header outside framework/ui/"
