#!/usr/bin/env bash
# Builds the program and starts it. Without a display it starts on a virtual
# X display (Xvfb), so that it still receives.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSYSLOG_BUILD_TESTS=OFF -DSYSLOG_BUILD_BENCH=OFF
cmake --build build/run -j "$(nproc)"

program=build/run/app/SyslogServer
if [ ! -x "$program" ]; then
  echo "Built everything; the main window is not there yet, so there is nothing to start."
  exit 0
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting the program on a virtual X display (Xvfb)."
  exec xvfb-run -a "$program"
fi
exec "$program"
