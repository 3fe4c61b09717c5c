#!/usr/bin/env bash
# Runs every test: the normal build (g++, warnings as errors) with the interop
# tests against real syslog senders and daemons, the unit tests under
# AddressSanitizer + UndefinedBehaviorSanitizer (clang), the Qt-free threaded
# tests under ThreadSanitizer, and a bounded fuzz run.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/deps.sh
# The daemons of the interop tests, unpacked without installing a service;
# without them those tests skip and say why.
bash scripts/interop-deps.sh build/interop-daemons ||
  echo "Could not fetch rsyslog and syslog-ng; their interop tests will skip."

fuzz_seconds=${FUZZ_SECONDS:-60}
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

configure_and_test() {
  local dir=$1
  shift
  echo "=== $dir ==="
  cmake -S "$root" -B "$dir" -G Ninja -DSYSLOG_WERROR=ON "$@"
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 120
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
for target in build/fuzz/fuzz/*_fuzz; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  work=build/fuzz/corpus-$name
  rm -rf "$work" && mkdir -p "$work"
  cp fuzz/corpus/"$name"/* "$work"/ 2>/dev/null || true
  echo "--- $name for ${fuzz_seconds}s ---"
  "$target" -max_total_time="$fuzz_seconds" -max_len=8192 -timeout=10 \
    -artifact_prefix=build/fuzz/ "$work"
done
bash scripts/test-package.sh
echo "All test stages passed."
