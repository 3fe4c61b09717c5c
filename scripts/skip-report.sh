# shellcheck shell=bash
# Sourced by the test scripts. With CI=true a stage that cannot run fails the
# run; otherwise it is skipped, said at once and listed again at the end of
# scripts/test.sh (through the file named by SKIP_REPORT).

in_ci() { [ "${CI:-}" = true ]; }

# skip_unless_ci <what> <why>: in CI, ends the script with a failure.
skip_unless_ci() {
  if in_ci; then
    echo "FAILED: $1 cannot run: $2 (with CI=true nothing may be skipped)" >&2
    exit 1
  fi
  echo "SKIPPED: $1: $2"
  if [ -n "${SKIP_REPORT:-}" ]; then
    echo "$1: $2" >>"$SKIP_REPORT"
  fi
}
