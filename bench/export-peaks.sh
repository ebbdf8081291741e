#!/bin/sh
# The peak resident memory of the grid's CSV and RTF exports into a file, each case in a process
# of its own (the peak is the process's), with the RTF/CSV ratio per size.
# Usage: bench/export-peaks.sh [build-dir]   (BR_BENCH_MILLION=1 adds 1,000,000 records)
set -eu
build=${1:-build}
bench="$build/bench/grid_exchange"
sizes="10000 100000"
[ "${BR_BENCH_MILLION:-0}" != 0 ] && sizes="$sizes 1000000"
peak() {
  QT_QPA_PLATFORM=offscreen /usr/bin/time -f "%M" "$bench" --benchmark_filter="^$1/$2/" \
    2>&1 >/dev/null | tail -n 1
}
for n in $sizes; do
  csv=$(peak BM_ExportCsvToFile "$n")
  rtf=$(peak BM_ExportRtfToFile "$n")
  awk -v n="$n" -v c="$csv" -v r="$rtf" \
    'BEGIN { printf "%8d records: CSV %7.1f MiB, RTF %7.1f MiB, RTF/CSV %.2f\n", n, c / 1024, r / 1024, r / c }'
done
