#!/usr/bin/env bash
# Builds the fuzz programs of fuzz/ with clang (AddressSanitizer, UndefinedBehaviorSanitizer and
# libFuzzer, in build-fuzz/) and runs every one of them for N seconds, all at once, starting from
# its seeds in fuzz/corpus/<name>/. Exits non-zero when any of them finds a crash, a leak, a
# hang (an input that runs longer than FUZZ_TIMEOUT seconds) or a broken invariant; the input
# that did it is left in build-fuzz/findings/ and the end of the program's log is printed.
#
#   tools/fuzz.sh [N]          N seconds per program (default 20)
#   FUZZ_JOBS=n                at most n programs at once (default: all of them)
#   FUZZ_ONLY="a b"            only the named programs (names as in fuzz/<name>.cpp)
#   FUZZ_TIMEOUT=s             the time one input may take (default 3)
#   FUZZ_ARGS="..."            more libFuzzer options (e.g. -max_len=100000 to look for slow paths)
#   JOBS=n                     build parallelism (default: all cores)
#
# The inputs each run finds are kept in build-fuzz/corpus/<name>/ and reused by the next run;
# the seeds in the repository are only read.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-20}
jobs=${JOBS:-$(nproc)}
timeout=${FUZZ_TIMEOUT:-3}
build=$root/build-fuzz

CC=${FUZZ_CC:-clang} CXX=${FUZZ_CXX:-clang++} \
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBR_FUZZ=ON -DBR_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target fuzzers

names=()
for src in fuzz/*.cpp; do
  name=$(basename "$src" .cpp)
  if [ -n "${FUZZ_ONLY:-}" ] && [[ " $FUZZ_ONLY " != *" $name "* ]]; then continue; fi
  names+=("$name")
done
[ ${#names[@]} -gt 0 ] || { echo "fuzz: no program to run" >&2; exit 1; }
max_jobs=${FUZZ_JOBS:-${#names[@]}}

mkdir -p "$build/findings" "$build/logs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$root/.ci/lsan.supp:print_suppressions=0"

run_one() {
  local name=$1
  local corpus=$build/corpus/$name
  local args=(-max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=2048 -print_final_stats=1
              -artifact_prefix="$build/findings/$name-")
  [ -f "fuzz/$name.dict" ] && args+=(-dict="fuzz/$name.dict")
  # shellcheck disable=SC2206
  [ -n "${FUZZ_ARGS:-}" ] && args+=($FUZZ_ARGS)
  mkdir -p "$corpus"
  "$build/fuzz/fuzz_$name" "${args[@]}" "$corpus" "fuzz/corpus/$name" >"$build/logs/$name.log" 2>&1
}

declare -A running=()  # pid -> name
failed=()
wait_one() {
  local pid= rc=0 name
  wait -n -p pid || rc=$?
  name=${running[$pid]}
  unset "running[$pid]"
  if [ "$rc" -eq 0 ]; then
    echo "fuzz: $name: $(awk '/^stat::number_of_executed_units/ {print $2}' "$build/logs/$name.log") inputs, no finding"
  else
    failed+=("$name")
    echo "fuzz: $name: FAILED (exit $rc), the end of $build/logs/$name.log:" >&2
    tail -n 40 "$build/logs/$name.log" >&2
  fi
}

for name in "${names[@]}"; do
  while [ ${#running[@]} -ge "$max_jobs" ]; do wait_one; done
  run_one "$name" &
  running[$!]=$name
done
while [ ${#running[@]} -gt 0 ]; do wait_one; done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: findings in: ${failed[*]} (inputs in $build/findings/)" >&2
  exit 1
fi
echo "fuzz: ${#names[@]} programs ran $seconds s each without a finding"
