#!/usr/bin/env bash
# Builds the fuzz targets with clang and the address+undefined sanitizers (in build/fuzz)
# and runs each for a bounded time, all at once, printing one line of figures for each.
#   tests/fuzz/run.sh [SECONDS]     default 20 seconds a target
# VT_FUZZ_CORPUS=DIR keeps each target's corpus in DIR/<target> from one run to the next
# (the default is a fresh one each time). A target that finds a failure stops and leaves the
# input that caused it in build/fuzz/tests/fuzz/; the script then fails.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-20}
targets=(fuzz_data_entry fuzz_mcp2210_responses fuzz_simulated_chip)

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ is not installed; the fuzz targets are left out"
  exit 0
fi
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVT_SANITIZE=address -DVT_BUILD_FUZZ=ON -DVT_BUILD_TESTS=ON >/dev/null
cmake --build build/fuzz --parallel "${VT_JOBS:-$(nproc)}" --target "${targets[@]}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bin=build/fuzz/tests/fuzz
for target in "${targets[@]}"; do
  corpus=${VT_FUZZ_CORPUS:+$VT_FUZZ_CORPUS/$target}
  corpus=${corpus:-$work/$target-corpus}
  mkdir -p "$corpus"
  ("$bin/$target" "$corpus" -max_total_time="$seconds" -print_final_stats=1 \
     -artifact_prefix="$bin/$target-" >"$work/$target.log" 2>&1
   echo $? >"$work/$target.status") &
done
wait

status=0
failed=0
for target in "${targets[@]}"; do
  log=$work/$target.log
  corpus=${VT_FUZZ_CORPUS:+$VT_FUZZ_CORPUS/$target}
  corpus=${corpus:-$work/$target-corpus}
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  coverage=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
  features=$(grep -o 'ft: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
  result=ok
  if [ "$(cat "$work/$target.status")" != 0 ]; then
    result=FAILED
    status=1
    failed=$((failed + 1))
  fi
  echo "fuzz: $target $result runs=${runs:-0} seconds=$seconds coverage=${coverage:-0}" \
    "features=${features:-0} corpus=$(find "$corpus" -type f | wc -l)"
  if [ "$result" = FAILED ]; then
    tail -n 40 "$log"
  fi
done
echo "fuzz: ${#targets[@]} targets run, $failed of them failed"
exit $status
