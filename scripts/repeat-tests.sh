#!/usr/bin/env bash
# Runs the tests of a build tree <count> times in a row as an ordinary user
# (nobody, when started as root), so that socket buffers stay at the system
# default as they do for a user; stops at the first failing run.
#   scripts/repeat-tests.sh build/asan 20 [extra ctest arguments]
set -euo pipefail
build=$(realpath "$1")
count=$2
shift 2

# The sanitizer stage's settings, as scripts/test.sh sets them.
run_env=(QT_QPA_PLATFORM=offscreen
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1)
[ -n "${CHAOS_SECONDS:-}" ] && run_env+=(CHAOS_SECONDS="$CHAOS_SECONDS")

as_user=()
user=$(id -un)
if [ "$(id -u)" -eq 0 ]; then
  # ctest writes its logs below Testing/; the test lists are made once here.
  ctest --test-dir "$build" -N >/dev/null
  mkdir -p "$build/Testing/Temporary"
  chmod -R a+rwX "$build/Testing"
  home=$(mktemp -d)
  chown nobody "$home"
  chmod 700 "$home"
  trap 'rm -rf "$home"' EXIT
  run_env+=(HOME="$home" TMPDIR="$home" XDG_RUNTIME_DIR="$home")
  as_user=(runuser -u nobody --)
  user=nobody
fi

for run in $(seq 1 "$count"); do
  echo "=== run $run of $count as $user ==="
  if ! "${as_user[@]}" env "${run_env[@]}" \
      ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 120 "$@"; then
    echo "repeat: run $run failed after $((run - 1)) passing runs"
    exit 1
  fi
done
echo "repeat: $count of $count runs passed"
