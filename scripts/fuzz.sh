#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the libFuzzer targets (fuzz/, clang only) into build-fuzz/ and runs
# them all at once for SECONDS (default 1200), one process per target, each
# over its own growing corpus (build-fuzz/corpus/<target>) seeded from
# fuzz/corpus/<target> and tests/fixtures/<target>. Every run has 512 MB and
# one second: an input that takes more memory or time is a finding like a
# crash. Prints executions and coverage per target at the end; exit status 1
# when a target crashed, ran out of memory or timed out, with the input under
# build-fuzz/artifacts/<target>/.
#   FUZZ_TARGETS="title scene"  runs only these
#   FUZZ_SEEDS_ONLY=1           starts every corpus afresh from the seeds
#   scripts/fuzz.sh --build     builds the targets and runs none
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
build_only=false
if [ "${1:-}" = "--build" ]; then
  build_only=true
  shift
fi
seconds="${1:-1200}"
targets=(${FUZZ_TARGETS:-title title_uncapped scene commands module cards options picture model replay version})
out="$root/build-fuzz"
# The picture target's quantizer runs OpenMP threads that spin while they
# wait: with every target at once on a busy machine one small picture took
# over the second a run has. One thread each.
export OMP_NUM_THREADS=1

if ! command -v clang++ > /dev/null; then
  echo "fuzz.sh: clang++ is missing (scripts/setup.sh installs it)" >&2
  exit 2
fi
# Configured every time: a configure that failed leaves a cache but no build.
CC=clang CXX=clang++ cmake -S fuzz -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$out" -j"$(nproc)" > "$out/build.log" 2>&1 || {
  cat "$out/build.log" >&2
  exit 2
}
if $build_only; then
  exit 0
fi

# Inputs larger than these add nothing that a smaller one cannot reach, and
# each byte of a command stream costs a frame.
max_len() {
  case "$1" in
  title | title_uncapped) echo 90000 ;;
  scene) echo 8192 ;;
  commands | replay) echo 512 ;;
  module | model) echo 16384 ;;
  picture) echo 65536 ;;
  version) echo 16384 ;;
  *) echo 1024 ;;
  esac
}

# The seeds a target starts from: the uncapped title target shares the title's.
seed_name() {
  echo "${1%_uncapped}"
}

# ASan's quarantine of freed blocks counts against the memory limit; kept
# small so that only what one input holds is measured.
export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1:quarantine_size_mb=32"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

pids=()
for t in "${targets[@]}"; do
  corpus="$out/corpus/$t"
  [ -z "${FUZZ_SEEDS_ONLY:-}" ] || rm -rf "$corpus"
  mkdir -p "$corpus" "$out/artifacts/$t" "$out/logs"
  seeds=("fuzz/corpus/$(seed_name "$t")")
  [ -d "tests/fixtures/$(seed_name "$t")" ] && seeds+=("tests/fixtures/$(seed_name "$t")")
  "$out/bin/fuzz_$t" -max_total_time="$seconds" -print_final_stats=1 -max_len="$(max_len "$t")" \
    -timeout=1 -rss_limit_mb=512 -malloc_limit_mb=512 -artifact_prefix="$out/artifacts/$t/" \
    "$corpus" "${seeds[@]}" > "$out/logs/$t.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  wait "${pids[$i]}" || failed=1
done

# cov: edges reached of the edges in the code the target links (the share
# in brackets); features: libFuzzer's finer count of what the runs told apart.
printf '%-14s %12s %8s %15s %8s %7s  %s\n' target executions exec/s "cov (of edges)" features \
  corpus result
for t in "${targets[@]}"; do
  log="$out/logs/$t.log"
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  speed="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)"
  last="$(grep -E '^#[0-9]+' "$log" | tail -1 || true)"
  cov="$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<< "$last")"
  ft="$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<< "$last")"
  corp="$(sed -n 's/.* corp: \([0-9]*\)\/.*/\1/p' <<< "$last")"
  edges="$(sed -n 's/^INFO: Loaded 1 modules *(\([0-9]*\) inline 8-bit counters).*/\1/p' "$log" | head -1)"
  share=""
  if [ -n "$cov" ] && [ -n "$edges" ] && [ "$edges" -gt 0 ]; then
    share="$cov/$edges ($((100 * cov / edges))%)"
  fi
  result=ok
  if grep -qE '^(==[0-9]+==ERROR|SUMMARY: )' "$log"; then
    result="CRASH: $(grep -m1 -E '^SUMMARY: ' "$log" || true) (see $log)"
    failed=1
  fi
  printf '%-14s %12s %8s %15s %8s %7s  %s\n' "$t" "${runs:-?}" "${speed:-?}" "${share:-?}" \
    "${ft:-?}" "${corp:-?}" "$result"
done
exit "$failed"
