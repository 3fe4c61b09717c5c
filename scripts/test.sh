#!/usr/bin/env bash
# Runs every test: the normal build (g++, warnings as errors) with the interop
# tests against real syslog senders and daemons, the unit tests under
# AddressSanitizer + UndefinedBehaviorSanitizer (clang), the Qt-free threaded
# tests under ThreadSanitizer, a bounded fuzz run and, as root, the packaging
# stage. With CI=true (as .ci/run sets it) a stage, interop test or fuzz target
# that cannot run fails the run; otherwise it is skipped, and the end of the
# run lists every skipped stage and test with the reason.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source scripts/skip-report.sh
export SKIP_REPORT=$root/build/skipped.txt
mkdir -p build
: >"$SKIP_REPORT"

list_skipped() {
  [ -s "$SKIP_REPORT" ] || return 0
  echo "=== skipped, and why ==="
  sed 's/^/  /' "$SKIP_REPORT"
}
trap list_skipped EXIT

if in_ci; then
  export SYSLOG_INTEROP_REQUIRED=1 # a missing sender or daemon fails its test
fi
bash scripts/deps.sh
# The daemons of the interop tests, unpacked without installing a service.
if ! bash scripts/interop-deps.sh build/interop-daemons; then
  skip_unless_ci "interop tests with rsyslog and syslog-ng" \
    "scripts/interop-deps.sh could not fetch the daemons"
fi

fuzz_seconds=${FUZZ_SECONDS:-60}
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

configure_and_test() {
  local dir=$1
  shift
  echo "=== $dir ==="
  cmake -S "$root" -B "$dir" -G Ninja -DSYSLOG_WERROR=ON "$@"
  cmake --build "$dir" -j "$jobs"
  local junit=$root/$dir/ctest-results.xml status=0
  rm -f "$junit"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 120 \
    --output-junit "$junit" || status=$?
  if [ -f "$junit" ]; then
    python3 scripts/skipped-tests.py "$junit" "$dir: " >>"$SKIP_REPORT"
  fi
  return "$status"
}

configure_and_test build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=g++

ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
configure_and_test build/asan -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_COMPILER=clang++-14 -DSYSLOG_SANITIZE=address,undefined \
  -DSYSLOG_BUILD_BENCH=OFF

TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
configure_and_test build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=g++ -DSYSLOG_SANITIZE=thread \
  -DSYSLOG_WITH_QT=OFF -DSYSLOG_BUILD_BENCH=OFF

echo "=== fuzz ==="
cmake -S "$root" -B build/fuzz -G Ninja -DSYSLOG_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++-14 -DSYSLOG_WITH_QT=OFF -DSYSLOG_BUILD_TESTS=OFF \
  -DSYSLOG_BUILD_BENCH=OFF -DSYSLOG_BUILD_FUZZ=ON
cmake --build build/fuzz -j "$jobs"
bash scripts/run-fuzz-targets.sh build/fuzz "$fuzz_seconds"
bash scripts/test-package.sh
if [ -s "$SKIP_REPORT" ]; then
  echo "The test stages that ran passed; not everything ran (listed below)."
else
  echo "All test stages passed."
fi
