#!/usr/bin/env bash
# Runs every libFuzzer target of a TABULINK_FUZZ build for a while each.
#   fuzz/run.sh BUILD_DIR SECONDS CORPUS_DIR FINDINGS_DIR [TARGET...]
# Each target starts from its checked-in corpus (fuzz/corpus/TARGET, only
# read) and CORPUS_DIR/TARGET, where the inputs it finds are kept. A crash, a
# broken invariant, a leak, a slow input (over 10 s) or an allocation over
# 1 GiB is a finding: the input lands in FINDINGS_DIR and the run fails.
set -uo pipefail
cd "$(dirname "$0")/.."
build=$1 seconds=$2 corpus=$3 findings=$4
shift 4
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for binary in "$build"/fuzz/*_fuzzer; do
    name=$(basename "$binary")
    targets+=("${name%_fuzzer}")
  done
fi
mkdir -p "$findings"
failed=()
for target in "${targets[@]}"; do
  mkdir -p "$corpus/$target"
  dictionary=()
  [ -f "fuzz/$target.dict" ] && dictionary=(-dict="fuzz/$target.dict")
  echo "== fuzzing $target for ${seconds}s"
  if ! "$build/fuzz/${target}_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -malloc_limit_mb=1024 -print_final_stats=1 -artifact_prefix="$findings/$target-" "${dictionary[@]}" \
      "$corpus/$target" "fuzz/corpus/$target" 2>"$findings/$target.log"; then
    failed+=("$target")
    tail -n 60 "$findings/$target.log"
  fi
  grep -E '^(#[0-9]+.*DONE|stat::number_of_executed_units|stat::average_exec_per_sec|stat::new_units_added|stat::peak_rss_mb)' \
    "$findings/$target.log" | sed "s/^/  $target: /"
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]} (inputs and logs in $findings)"
  exit 1
fi
echo "fuzzing: no finding in ${targets[*]}"
