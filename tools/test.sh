#!/usr/bin/env bash
# Installs the packages, builds everything with all cores (g++) and runs every test; then repeats
# the build and the tests with clang under AddressSanitizer + UndefinedBehaviorSanitizer, so that
# the whole project, tests included, keeps building with both compilers. Exits non-zero on any
# failure. Then builds the fuzz programs with clang and runs each of them for FUZZ_SECONDS seconds
# (default 20; tools/fuzz.sh): a crash, a leak or a hang fails. JOBS=n limits parallelism. Set
# SKIP_DEPS=1 to skip the package installation, SKIP_SANITIZE=1 to skip the second pass,
# SKIP_FUZZ=1 to skip the fuzzing.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${JOBS:-$(nproc)}

# Each phase says how long it took, so that a slow one shows in the log.
phase() {
  local name=$1 start=$SECONDS
  shift
  "$@"
  echo "test.sh: $name took $((SECONDS - start)) s"
}
gcc_tests() { (cd build && ctest --output-on-failure -j "$jobs"); }
san_tests() {
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export LSAN_OPTIONS="suppressions=$root/.ci/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  (cd build-san && ctest --output-on-failure -j "$jobs")
}

[ "${SKIP_DEPS:-0}" = 1 ] || phase "installing the packages" ./tools/install-deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
phase "the g++ build" cmake --build build -j "$jobs"
phase "the tests of the g++ build" gcc_tests

if [ "${SKIP_SANITIZE:-0}" != 1 ]; then
  CXX=clang++ cmake -S . -B build-san -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBR_SANITIZE=ON -DBR_BENCHMARKS=OFF
  phase "the sanitizer build" cmake --build build-san -j "$jobs"
  phase "the tests of the sanitizer build" san_tests
fi

if [ "${SKIP_FUZZ:-0}" != 1 ]; then
  phase "the fuzzing" env JOBS="$jobs" ./tools/fuzz.sh "${FUZZ_SECONDS:-20}"
fi
echo "All tests passed in $SECONDS s."
