#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for a bounded time; any crash or sanitizer report fails.
set -euo pipefail
build="${1:?fuzz build folder}"
seconds="${TOVI_FUZZ_SECONDS:-45}"
root="$(cd "$(dirname "$0")/.." && pwd)"
found=0
while IFS= read -r target; do
  found=1
  name=$(basename "$target")
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  seeds=()
  [ -d "$root/tests/fuzz-seeds/$name" ] && seeds=("$root/tests/fuzz-seeds/$name")
  echo "fuzzing $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    "$corpus" "${seeds[@]}" 2>"$build/$name.log" || { tail -n 60 "$build/$name.log"; exit 1; }
  grep -E '^(stat::number_of_executed_units|Done )' "$build/$name.log" || true
done < <(find "$build" -type f -executable -name '*_fuzz')
[ "$found" = 1 ] || echo "no fuzz targets built"
