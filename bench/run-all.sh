#!/usr/bin/env bash
# Builds the benchmarks (Release, build/bench) and runs each once, with
# settings short enough that the whole run takes about 15 minutes on a
# 2-core machine, so that doc/performance.md can give one table from one run.
# Prints the date, the load (uptime) and the number of cores at the start, the
# load before each benchmark, and at the end the lines that hold the figures.
# A benchmark that fails is named and the run goes on.
#   bench/run-all.sh            (the whole log is kept in build/bench/run-all.log)
#   CCACHE_DIR=<folder> bench/run-all.sh   (builds through a ccache folder of one's own)
# Run it alone on the machine: the figures are only as good as the quiet.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
root=$PWD
build=$root/build/bench
log=$build/run-all.log
export QT_QPA_PLATFORM=offscreen

# ccache, where installed, spares the rebuild. Its folder is ccache's own
# default unless the environment names another (CCACHE_DIR, CCACHE_BASEDIR,
# CCACHE_MAXSIZE), e.g. a cache that the checkouts of one machine share.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

targets=(parse_bench receive_bench list_bench text_from_bytes_bench filter_bench save_bench
  flood_bench tcp_bench admission_bench stop_bench soak_bench)
echo "=== build (Release, $build) ==="
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSYSLOG_WERROR=ON \
  -DCMAKE_CXX_COMPILER=g++ -DSYSLOG_BUILD_TESTS=OFF "${launcher[@]}" >/dev/null || exit 1
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}" || exit 1
# tcp_bench compares with rsyslog's imtcp, unpacked, not installed as a service.
bash scripts/interop-deps.sh build/interop-daemons >/dev/null ||
  echo "rsyslog could not be fetched: tcp_bench will fail"

bin=$build/bench
: >"$log"
failed=()
{
  echo "date: $(date -u '+%Y-%m-%d %H:%M UTC')"
  echo "uptime: $(uptime)"
  echo "nproc: $(nproc)"
  echo "commit: $(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)"
} | tee -a "$log"

# run <name> <command...>: runs one benchmark, its output into the log too.
run() {
  local name=$1
  shift
  echo | tee -a "$log"
  echo "=== $name: $* ===" | tee -a "$log"
  echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)" | tee -a "$log"
  local start=$SECONDS
  "$@" 2>&1 | tee -a "$log"
  local status=${PIPESTATUS[0]}
  echo "--- $name took $((SECONDS - start)) s, exit $status" | tee -a "$log"
  if [ "$status" -ne 0 ]; then failed+=("$name (exit $status)"); fi
}

run parse_bench taskset -c 1 "$bin/parse_bench" --benchmark_filter='Typical|Rfc5424' \
  --benchmark_repetitions=3 --benchmark_report_aggregates_only=true --benchmark_min_time=0.5
run receive_bench "$bin/receive_bench"
run list_bench "$bin/list_bench" \
  --benchmark_filter='BM_DrainPendingIntoModel|BM_AppendBatchToShownView|Million'
run text_from_bytes_bench "$bin/text_from_bytes_bench" --benchmark_min_time=0.2
run filter_bench "$bin/filter_bench"
run save_bench "$bin/save_bench"
run flood_bench "$bin/flood_bench"
run flood_bench_million "$bin/flood_bench" --max-msg=1000000
run flood_bench_million_filter "$bin/flood_bench" --max-msg=1000000 --filter=00042
run flood_bench_million_tcp "$bin/flood_bench" --max-msg=1000000 --tcp
run flood_bench_stats_1 "$bin/flood_bench" --stats-page --senders=1
run flood_bench_stats_million "$bin/flood_bench" --stats-page --senders=1000000
run tcp_bench "$bin/tcp_bench"
run admission_bench taskset -c 1 "$bin/admission_bench" --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true
run stop_bench_1 "$bin/stop_bench" --conns=1
run stop_bench_100 "$bin/stop_bench" --conns=100
run stop_bench_400 "$bin/stop_bench" --conns=400
run soak_bench "$bin/soak_bench" --minutes=3 --max-msg=1000000

{
  echo
  echo "=== figures ==="
  echo "end: $(date -u '+%Y-%m-%d %H:%M UTC'), $(uptime)"
  grep -E '^(=== |date:|uptime:|nproc:|commit:|load before:)' "$log"
  grep -E '_(mean|median|stddev)|^BM_[A-Za-z]+(/[0-9]+)*(/[a-z_:0-9]+)* ' "$log"
  grep -E '^(load=.* sent=|tcp conns=|filter rows=|substring |regular expression |minute=|soak |stop conns=)' "$log"
  if [ ${#failed[@]} -gt 0 ]; then
    echo "FAILED: ${failed[*]}"
  else
    echo "every benchmark ran"
  fi
} | tee "$build/run-all-figures.txt"
[ ${#failed[@]} -eq 0 ]
