#!/usr/bin/env bash
# Runs every fuzz target built, each for the given number of seconds on a copy
# of its seed corpus; any finding fails. A target that fuzz/*.cmake declares
# but that was not built fails the run with CI=true, and is skipped and named
# otherwise: fewer targets than declared never run unnoticed.
# Usage: run-fuzz-targets.sh <fuzz build folder> <seconds>
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/skip-report.sh
build=$1
seconds=$2

mapfile -t declared < <(sed -n \
  's/^[[:space:]]*add_executable(\([[:alnum:]_]*_fuzz\)[[:space:]].*/\1/p' fuzz/*.cmake)
if [ ${#declared[@]} -eq 0 ]; then
  echo "FAILED: fuzz/*.cmake declares no fuzz target" >&2
  exit 1
fi
built=()
for target in "$build"/fuzz/*_fuzz; do
  if [ -x "$target" ]; then
    built+=("${target##*/}")
  fi
done
for name in "${declared[@]}"; do
  if [[ " ${built[*]} " != *" $name "* ]]; then
    skip_unless_ci "fuzz target $name" "$build/fuzz/$name was not built"
  fi
done

for name in "${built[@]}"; do
  work=$build/corpus-$name
  rm -rf "$work" && mkdir -p "$work"
  cp fuzz/corpus/"$name"/* "$work"/ 2>/dev/null || true
  echo "--- $name for ${seconds}s ---"
  "$build/fuzz/$name" -max_total_time="$seconds" -max_len=8192 -timeout=10 \
    -artifact_prefix="$build/" "$work"
done
echo "Fuzz targets run: ${#built[@]}, declared: ${#declared[@]}"
