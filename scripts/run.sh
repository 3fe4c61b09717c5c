#!/usr/bin/env bash
# Builds the program and starts it. Without a display it starts on a virtual
# X display (Xvfb), so that it still receives.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSYSLOG_BUILD_TESTS=OFF -DSYSLOG_BUILD_BENCH=OFF
cmake --build build/run -j "$(nproc)" --target SyslogServer

program=build/run/app/SyslogServer
if [ "$(id -u)" -ne 0 ]; then
  echo "Note: UDP port 514 needs root; the program will report the bind failure,"
  echo "and the port can then be changed on the page \"Konfiguration\"."
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting the program on a virtual X display (Xvfb)."
  exec xvfb-run -a "$program"
fi
exec "$program"
