#!/usr/bin/env bash
# bench/run-all.sh builds with ccache where it is installed, and gives it a
# folder only where the environment names one: a fresh machine has neither,
# and a folder that one machine happens to have is no one else's.
# The script runs up to its configure step, on a PATH that holds a cmake that
# records what it was given and stops the run, and a ccache or none.
#   RunAllCompilerCacheTest.sh <checkout>
set -euo pipefail
script=$1/bench/run-all.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# seen <ccache: with|without> [NAME=value...]: what cmake was given.
seen() {
  local bin=$work/bin-$1
  shift
  mkdir -p "$bin"
  ln -sf "$(command -v dirname)" "$bin/dirname"
  cat >"$bin/cmake" <<EOF
#!$BASH
launcher=none
for argument in "\$@"; do
  [ "\$argument" = -DCMAKE_CXX_COMPILER_LAUNCHER=ccache ] && launcher=ccache
done
echo "launcher=\$launcher dir=\${CCACHE_DIR-unset} basedir=\${CCACHE_BASEDIR-unset} maxsize=\${CCACHE_MAXSIZE-unset}" >"$work/seen"
exit 1
EOF
  chmod +x "$bin/cmake"
  case $bin in *-with) printf '#!%s\n' "$BASH" >"$bin/ccache" && chmod +x "$bin/ccache" ;; esac
  rm -f "$work/seen"
  env -i PATH="$bin" HOME="$work" "$@" "$BASH" "$script" >/dev/null 2>&1 || true
  cat "$work/seen" 2>/dev/null || echo "cmake never ran"
}

faults=0
# expect <case> <what cmake must see> <ccache> [NAME=value...]
expect() {
  local name=$1 wanted=$2 got
  shift 2
  got=$(seen "$@")
  if [ "$got" != "$wanted" ]; then
    echo "$name: cmake saw \"$got\", not \"$wanted\""
    faults=$((faults + 1))
  fi
}

expect "a fresh machine" "launcher=none dir=unset basedir=unset maxsize=unset" without
expect "ccache, no folder named" "launcher=ccache dir=unset basedir=unset maxsize=unset" with
expect "ccache and its folder named" \
  "launcher=ccache dir=$work/cache basedir=$work maxsize=5G" \
  with CCACHE_DIR="$work/cache" CCACHE_BASEDIR="$work" CCACHE_MAXSIZE=5G
expect "a folder named, no ccache" "launcher=none dir=$work/cache basedir=unset maxsize=unset" \
  without CCACHE_DIR="$work/cache"
[ "$faults" -eq 0 ]
