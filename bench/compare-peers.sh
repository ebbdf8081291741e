#!/usr/bin/env bash
# Times, on one generated 100,000-record allowance register (48 MB), the program's reading of
# every field's text against two other dBase readers on the same machine, in one run:
#   - shapelib's dbfdump, its output thrown away;
#   - Python dbfread with strict text decoding, run by Debian's own interpreter.
# Each reader runs once to warm the page cache, then five times; the best wall time counts (the
# least disturbed by whatever else the machine is doing).
# Prints the times, the ratios and the program's peak memory beside the file's size.
#
# Usage: bench/compare-peers.sh [build-directory]   (default: build; CI does not run this)
# Needs the packages shapelib and python3-dbfread (tools/packages.txt).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
PYTHON=/usr/bin/python3
DBFDUMP=/usr/bin/dbfdump
BENCH="$BUILD/bench/storage_table"

[ -x "$DBFDUMP" ] || { echo "dbfdump missing: apt-get install shapelib" >&2; exit 1; }
"$PYTHON" -c 'import dbfread' 2>/dev/null || { echo "dbfread missing: apt-get install python3-dbfread" >&2; exit 1; }
cmake --build "$BUILD" --target storage_table >/dev/null

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export BR_REGISTER_FILE="$WORK/SOBES24010.dbf"

# One run of the program's case: open the register shared and take the text of every field.
project() { "$BENCH" --benchmark_filter='^BM_ReadEveryFieldText$' --benchmark_min_time=0 >/dev/null 2>&1; }
dbfdump_run() { "$DBFDUMP" "$BR_REGISTER_FILE" >/dev/null; }
dbfread_run() {
  "$PYTHON" -c '
import sys, dbfread
n = 0
for record in dbfread.DBF(sys.argv[1], char_decode_errors="strict"):
    n += len(record)
' "$BR_REGISTER_FILE"
}

project  # writes the register
[ -s "$BR_REGISTER_FILE" ] || { echo "the register was not written" >&2; exit 1; }

# Best of five wall times, in seconds, after one warm-up run.
best() {
  local best_ns="" start end ns
  "$@"
  for _ in 1 2 3 4 5; do
    start=$(date +%s%N)
    "$@"
    end=$(date +%s%N)
    ns=$((end - start))
    if [ -z "$best_ns" ] || [ "$ns" -lt "$best_ns" ]; then best_ns=$ns; fi
  done
  awk -v ns="$best_ns" 'BEGIN { printf "%.4f", ns / 1e9 }'
}

t_project=$(best project)
t_dbfdump=$(best dbfdump_run)
t_dbfread=$(best dbfread_run)
rss_kb=$(/usr/bin/time -f %M "$BENCH" --benchmark_filter='^BM_ReadEveryFieldText$' --benchmark_min_time=0 2>&1 >/dev/null | tail -1)
size=$(stat -c %s "$BR_REGISTER_FILE")

awk -v p="$t_project" -v d="$t_dbfdump" -v r="$t_dbfread" -v rss="$rss_kb" -v size="$size" 'BEGIN {
  printf "register: 100000 records, %.1f MB\n", size / 1e6
  printf "%-34s %8.3f s\n", "program (every field as text)", p
  printf "%-34s %8.3f s   program is %5.1fx faster\n", "dbfdump > /dev/null", d, d / p
  printf "%-34s %8.3f s   program is %5.1fx faster\n", "dbfread (strict)", r, r / p
  printf "program peak memory: %.1f MB (%.2f x the file)\n", rss * 1024 / 1e6, rss * 1024 / size
}'
