#!/usr/bin/env bash
# Times the program against other programs on the same machine, on registers it generates, in
# one run (each comparison can be asked for alone: COMPARISON=1 or COMPARISON=2).
#
# The first comparison: on one 100,000-record allowance register (48 MB), the program's reading
# of every field's text against two other dBase readers:
#   - shapelib's dbfdump, its output thrown away;
#   - Python dbfread with strict text decoding, run by Debian's own interpreter.
# Each reader runs once to warm the page cache, then five times; the best wall time and the best
# processor time (the reader's own, less disturbed by whatever else the machine is doing) count.
# Prints the times, the ratios and the program's peak memory beside the file's size.
#
# The second comparison: on one 10,000-record allowance register (every record on register 1,
# code page 866), the program's print of the register to a PDF file (the window opened on the
# file, the register prepared and printed: bench/report_print, BM_PrintRegisterFileToPdf) against
# LibreOffice converting the same dBase file to PDF (soffice --headless --convert-to pdf, the file
# read as code page 866). Whole processes in turn, each once to warm up and then five rounds; the ratio of
# each round's pair, and the sizes of the two PDF files. BASELINE=other-build-directory adds that
# build's program to each round (the same case, a build of other sources), for a before and after.
#
# Usage: bench/compare-peers.sh [build-directory]   (default: build; CI does not run this)
# Needs the packages shapelib and python3-dbfread (the first comparison, in tools/packages.txt),
# libreoffice-calc and libreoffice-base-drivers (the second, in tools/peer-packages.txt, which no
# build installs).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
PYTHON=/usr/bin/python3
DBFDUMP=/usr/bin/dbfdump
BENCH="$BUILD/bench/storage_table"

COMPARISON=${COMPARISON:-all}

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

if [ "$COMPARISON" = all ] || [ "$COMPARISON" = 1 ]; then
[ -x "$DBFDUMP" ] || { echo "dbfdump missing: apt-get install shapelib" >&2; exit 1; }
"$PYTHON" -c 'import dbfread' 2>/dev/null || { echo "dbfread missing: apt-get install python3-dbfread" >&2; exit 1; }
cmake --build "$BUILD" --target storage_table >/dev/null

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
unset BR_REGISTER_FILE
fi

if [ "$COMPARISON" = all ] || [ "$COMPARISON" = 2 ]; then
[ "$COMPARISON" = all ] && echo
SOFFICE=/usr/bin/soffice
PRINT="$BUILD/bench/report_print"
[ -x "$SOFFICE" ] || { echo "soffice missing: apt-get install -y --no-install-recommends $(grep -v '^#' tools/peer-packages.txt)" >&2; exit 1; }
cmake --build "$BUILD" --target report_print >/dev/null
BASE_PRINT=""
if [ -n "${BASELINE:-}" ]; then
  cmake --build "$BASELINE" --target report_print >/dev/null
  BASE_PRINT="$BASELINE/bench/report_print"
fi
mkdir -p "$WORK/peer"
# The program writes the register (10,000 records) on its first run.
"$PYTHON" - "$PRINT" "$SOFFICE" "$WORK" "$BASE_PRINT" <<'PY'
import os, subprocess, sys, time

bench, soffice, work, baseline = sys.argv[1:5]
os.makedirs(os.path.join(work, "print"), exist_ok=True)
register = os.path.join(work, "print", "SOBES24010.dbf")
own_pdf = os.path.join(work, "program.pdf")
base_pdf = os.path.join(work, "baseline.pdf")
peer_pdf = os.path.join(work, "peer", "SOBES24010.pdf")

def program(exe, pdf):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", BR_REGISTER_FILE=register, BR_PDF_FILE=pdf)
    return ([exe, "--benchmark_filter=^BM_PrintRegisterFileToPdf", "--benchmark_min_time=0"], env)

# The file read as dBase in code page 866 (LibreOffice's encoding number 30), in a profile of its
# own so that no running office is asked to do the work.
peer = ([soffice, "-env:UserInstallation=file://" + os.path.join(work, "peer-profile"), "--headless",
         "--infilter=dBase:30", "--convert-to", "pdf", "--outdir", os.path.join(work, "peer"), register],
        dict(os.environ))
runs = [("program", program(bench, own_pdf))]
if baseline:
    runs.append(("baseline program", program(baseline, base_pdf)))
runs.append(("LibreOffice", peer))

def run(command):
    t0 = time.perf_counter()
    subprocess.run(command[0], env=command[1], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - t0

for name, command in runs:  # warming up; the program writes the register
    run(command)
rounds = []
for _ in range(5):
    rounds.append({name: run(command) for name, command in runs})

print("register: 10,000 records, %.1f MB; PDF of 10,000 rows, whole processes in turn" %
      (os.path.getsize(register) / 1e6))
header = "%-7s" % "round" + "".join("%18s" % name for name, _ in runs) + "   LibreOffice/program"
if baseline:
    header += "   LibreOffice/baseline"
print(header)
for i, r in enumerate(rounds, 1):
    line = "%-7d" % i + "".join("%16.3f s" % r[name] for name, _ in runs)
    line += "%22.2f" % (r["LibreOffice"] / r["program"])
    if baseline:
        line += "%23.2f" % (r["LibreOffice"] / r["baseline program"])
    print(line)
best = {name: min(r[name] for r in rounds) for name, _ in runs}
print("%-7s" % "best" + "".join("%16.3f s" % best[name] for name, _ in runs) +
      "%22.2f" % (best["LibreOffice"] / best["program"]) +
      ("%23.2f" % (best["LibreOffice"] / best["baseline program"]) if baseline else ""))
sizes = [("program", own_pdf)] + ([("baseline program", base_pdf)] if baseline else []) + [("LibreOffice", peer_pdf)]
peer_size = os.path.getsize(peer_pdf)
for name, path in sizes:
    size = os.path.getsize(path)
    print("PDF of %-17s %8.2f MB  (%.2f x LibreOffice's)" % (name + ":", size / 1e6, size / peer_size))
PY
fi
