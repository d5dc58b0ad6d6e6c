#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the libFuzzer targets (fuzz/, clang only) into build-fuzz/ and runs
# them, niced, at most half the machine's cores at a time (FUZZ_JOBS), one
# process per target:
#   scripts/fuzz.sh [SECONDS]  each target for SECONDS (default 60) over its
#                              own growing corpus (build-fuzz/corpus/<target>)
#                              seeded from the kept one (fuzz/corpus/<target>)
#                              and tests/fixtures/<target>
#   scripts/fuzz.sh --long     the same for 20 minutes a target
#   scripts/fuzz.sh --replay   every kept input once (fuzz/corpus, tests/fixtures):
#                              what scripts/test.sh runs
#   scripts/fuzz.sh --keep     the grown corpora minimised (libFuzzer's merge)
#                              into fuzz/corpus/<target>, replacing what was kept
# Every run has 512 MB and ten seconds (one would do on an idle machine, but a
# niced run on a busy one waits its turn): an input that takes more memory or
# time is a finding like a crash. The model target has 30 s and 1 GB: the
# scene tool may take 10 s and a few hundred MB on a model within its limits,
# and its sanitized build here about three times that. A target that reads a
# format takes its dictionary (fuzz/dict/). Prints executions and coverage per target at the end; exit
# status 1 when a target crashed, ran out of memory or timed out, with the
# input under build-fuzz/artifacts/<target>/.
#   FUZZ_TARGETS="title scene"  only these
#   FUZZ_SKIP="model"           all but these
#   FUZZ_SEEDS_ONLY=1           every grown corpus afresh from the kept inputs
#   scripts/fuzz.sh --build     builds the targets and runs none
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
mode=fuzz
build_only=false
seconds=60
case "${1:-}" in
--long) seconds=1200 ;;
--replay) mode=replay ;;
--keep) mode=keep ;;
--build) build_only=true ;;
"") ;;
*) seconds="$1" ;;
esac
# shellcheck disable=SC2206 # a list of names, split where it has blanks
targets=(${FUZZ_TARGETS:-title title_uncapped scene commands module cards options picture
  picture_convert model replay version})
for skip in ${FUZZ_SKIP:-}; do
  for i in "${!targets[@]}"; do
    [ "${targets[$i]}" != "$skip" ] || unset 'targets[i]'
  done
done
targets=("${targets[@]}")
jobs="${FUZZ_JOBS:-$((($(nproc) + 1) / 2))}"
out="$root/build-fuzz"
# The picture target's quantizer runs OpenMP threads that spin while they
# wait: with the targets side by side on a busy machine one small picture took
# over a second. One thread each.
export OMP_NUM_THREADS=1

if ! command -v clang++ > /dev/null; then
  echo "fuzz.sh: clang++ is missing (scripts/setup.sh installs it)" >&2
  exit 2
fi
# Configured every time: a configure that failed leaves a cache but no build.
CC=clang CXX=clang++ cmake -S fuzz -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
nice cmake --build "$out" -j"$(nproc)" > "$out/build.log" 2>&1 || {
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
  picture | picture_convert) echo 65536 ;;
  version) echo 16384 ;;
  *) echo 1024 ;;
  esac
}

# Where a target's kept inputs are: its own folder, else that of the target
# it shares its inputs with (the title's for the uncapped title, the
# picture's for its conversion) until it has one.
kept_of() {
  local own="fuzz/corpus/$1" shared="${1%_uncapped}"
  shared="${shared%_convert}"
  if [ -d "$own" ]; then echo "$own"; else echo "fuzz/corpus/$shared"; fi
}
fixtures_of() {
  local shared="${1%_uncapped}"
  echo "tests/fixtures/${shared%_convert}"
}

# The formats a target reads, as libFuzzer's dictionary.
dicts_of() {
  case "$1" in
  picture | picture_convert) echo png jpeg ;;
  version) echo zip ;;
  module) echo s3m ;;
  model) echo obj ;;
  esac
}
dict_args() {
  local names
  names="$(dicts_of "$1")"
  [ -n "$names" ] || return 0
  local dict="$out/dict/$1.dict"
  mkdir -p "$out/dict"
  for n in $names; do cat "fuzz/dict/$n.dict"; done > "$dict"
  echo "-dict=$dict"
}

# ASan's quarantine of freed blocks counts against the memory limit; kept
# small so that only what one input holds is measured.
export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1:quarantine_size_mb=32"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

run_target() {
  local t="$1" log="$out/logs/$1.log" kept fixtures
  kept="$(kept_of "$t")"
  fixtures="$(fixtures_of "$t")"
  local inputs=("$kept")
  [ -d "$fixtures" ] && inputs+=("$fixtures")
  local seconds_a_run=10 megabytes=512
  [ "$t" != model ] || { seconds_a_run=30; megabytes=1024; }
  local limits=(-max_len="$(max_len "$t")" -timeout="$seconds_a_run" -rss_limit_mb="$megabytes"
    -malloc_limit_mb="$megabytes"
    -artifact_prefix="$out/artifacts/$t/")
  mkdir -p "$out/artifacts/$t" "$out/logs"
  case "$mode" in
  replay)
    nice "$out/bin/fuzz_$t" -runs=0 "${limits[@]}" "${inputs[@]}" > "$log" 2>&1
    ;;
  keep)
    local grown="$out/corpus/$t" fresh="$out/kept/$t"
    rm -rf "$fresh"
    mkdir -p "$fresh" "$grown"
    nice "$out/bin/fuzz_$t" -merge=1 "${limits[@]}" "$fresh" "${inputs[@]}" "$grown" > "$log" 2>&1
    ;;
  fuzz)
    local corpus="$out/corpus/$t"
    [ -z "${FUZZ_SEEDS_ONLY:-}" ] || rm -rf "$corpus"
    mkdir -p "$corpus"
    # shellcheck disable=SC2046
    nice "$out/bin/fuzz_$t" -max_total_time="$seconds" -print_final_stats=1 "${limits[@]}" \
      $(dict_args "$t") "$corpus" "${inputs[@]}" > "$log" 2>&1
    ;;
  esac
}

# At most $jobs targets at a time; each one's status is in its log.
failed=0
running=0
for t in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
  run_target "$t" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done

# A target may read another's kept inputs (kept_of), so none is replaced
# until every merge is done.
if [ "$mode" = keep ] && [ "$failed" = 0 ]; then
  for t in "${targets[@]}"; do
    rm -rf "fuzz/corpus/$t"
    mkdir -p "fuzz/corpus/$t"
    cp "$out/kept/$t"/* "fuzz/corpus/$t/"
  done
fi

# cov: edges reached of the edges in the code the target links (the share
# in brackets); features: libFuzzer's finer count of what the runs told apart.
printf '%-16s %12s %8s %15s %8s %7s  %s\n' target executions exec/s "cov (of edges)" features \
  inputs result
for t in "${targets[@]}"; do
  log="$out/logs/$t.log"
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  speed="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)"
  last="$(grep -E '^#[0-9]+' "$log" | tail -1 || true)"
  # A run cut short by a finding tells its totals on its progress lines only.
  [ -n "$runs" ] || runs="$(sed -n 's/^#\([0-9]*\).*/\1/p' <<< "$last")"
  [ -n "$speed" ] || speed="$(sed -n 's/.* exec\/s:\{0,1\} \([0-9]*\).*/\1/p' <<< "$last")"
  cov="$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<< "$last")"
  ft="$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<< "$last")"
  corp="$(sed -n 's/.* corp: \([0-9]*\).*/\1/p' <<< "$last")"
  [ "$mode" != keep ] || corp="$(find "fuzz/corpus/$t" -type f | wc -l)"
  # The first one only, read without a pipe: a log that says it a thousand
  # times (a merge) would have head close it early and end the script.
  edges="$(sed -n 's/^INFO: Loaded 1 modules *(\([0-9]*\) inline 8-bit counters).*/\1/p;T;q' "$log")"
  share=""
  if [ -n "$cov" ] && [ -n "$edges" ] && [ "$edges" -gt 0 ]; then
    share="$cov/$edges ($((100 * cov / edges))%)"
  fi
  result=ok
  slow="$(grep -c 'ERROR: libFuzzer: timeout' "$log" || true)"
  if grep -E '^(==[0-9]+==ERROR|SUMMARY: )' "$log" | grep -qv 'timeout'; then
    result="CRASH: $(grep -E '^SUMMARY: ' "$log" | grep -v timeout | head -1 || true) (see $log)"
    failed=1
  elif [ "$slow" -gt 0 ]; then
    result="$slow timeouts (build-fuzz/artifacts/$t/)"
    failed=1
  fi
  printf '%-16s %12s %8s %15s %8s %7s  %s\n' "$t" "${runs:-?}" "${speed:-?}" "${share:-?}" \
    "${ft:-?}" "${corp:-?}" "$result"
done
exit "$failed"
