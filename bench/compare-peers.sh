#!/usr/bin/env bash
# Times, on one generated 100,000-record allowance register (48 MB), the program's reading of
# every field's text against two other dBase readers on the same machine, in one run:
#   - shapelib's dbfdump, its output thrown away;
#   - Python dbfread with strict text decoding, run by Debian's own interpreter.
# Each reader runs once to warm the page cache, then five times; the best wall time and the best
# processor time (the reader's own, less disturbed by whatever else the machine is doing) count.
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
project  # writes the register
[ -s "$BR_REGISTER_FILE" ] || { echo "the register was not written" >&2; exit 1; }

# Each reader runs once to warm the page cache, then five times. Wall time and processor time
# (user + system, of the reader's process alone) are both taken; the best of each counts.
"$PYTHON" - "$BENCH" "$DBFDUMP" "$PYTHON" "$BR_REGISTER_FILE" <<'PY'
import os, resource, subprocess, sys, time

bench, dbfdump, python, register = sys.argv[1:5]
readers = [
    ("program (every field as text)",
     [bench, "--benchmark_filter=^BM_ReadEveryFieldText$", "--benchmark_min_time=0"]),
    ("dbfdump > /dev/null", [dbfdump, register]),
    ("dbfread (strict)",
     [python, "-c", "import sys, dbfread\n"
      "n = 0\n"
      "for record in dbfread.DBF(sys.argv[1], char_decode_errors='strict'):\n"
      "    n += len(record)\n", register]),
]

def cpu():
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return r.ru_utime + r.ru_stime

results = []
peak_kb = None
for name, command in readers:
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    if peak_kb is None:  # only the program has run so far
        peak_kb = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    walls, cpus = [], []
    for _ in range(5):
        c0, t0 = cpu(), time.perf_counter()
        subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        walls.append(time.perf_counter() - t0)
        cpus.append(cpu() - c0)
    results.append((name, min(walls), min(cpus)))

size = os.path.getsize(register)
print("register: 100000 records, %.1f MB" % (size / 1e6))
print("%-32s %10s %10s" % ("", "wall", "processor"))
base = results[0]
for name, wall, proc in results:
    line = "%-32s %8.3f s %8.3f s" % (name, wall, proc)
    if name != base[0]:
        line += "   program is %5.1fx faster (wall), %5.1fx (processor)" % (wall / base[1], proc / base[2])
    print(line)
print("program peak memory: %.1f MB (%.2f x the file)" % (peak_kb * 1024 / 1e6, peak_kb * 1024 / size))
PY
