#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Sets up, builds and runs every test: once as built, once more under
# AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer (leaks inside
# the system's libraries suppressed by tests/lsan.supp); every fuzz target over
# its kept inputs once and for a few seconds from them; the web build's tests; the Debian package;
# the Windows build under Wine.
# Independent phases run side by side, each into its own log under
# build-test-logs/; a phase that fails fails the run and its log is shown.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc)"
logs="build-test-logs"
rm -rf "$logs"
mkdir -p "$logs"

declare -A pid_of=() started_at=()
failed=()
fuzz_built=false
start=$SECONDS

# phase NAME COMMAND...: runs the command in the background into NAME's log.
phase() {
  local name="$1"
  shift
  echo "== $name: started (log: $logs/$name.log)"
  started_at[$name]=$SECONDS
  (
    set +e
    ("$@") > "$logs/$name.log" 2>&1 < /dev/null
    status=$?
    echo "$((SECONDS - started_at[$name]))" > "$logs/$name.seconds"
    exit "$status"
  ) &
  pid_of[$name]=$!
}

# finish NAME: waits for the phase and says how it ended.
finish() {
  local name="$1" status=0
  wait "${pid_of[$name]}" || status=$?
  unset "pid_of[$name]"
  local took
  took="$(cat "$logs/$name.seconds" 2> /dev/null || echo "?")"
  if [ "$status" -eq 0 ]; then
    echo "== $name: passed in ${took} s"
  else
    echo "== $name: FAILED (status $status) in ${took} s; its log:"
    cat "$logs/$name.log"
    echo "== end of $name's log"
    failed+=("$name")
  fi
  return "$status"
}

# Builds (and the package, which is mostly one) run at a lower priority than
# the tests beside them, some of which hold the window's real clock to its pace.
build_niced() {
  nice -n 10 "$@"
}

# Every kept input once, then a few seconds of fuzzing from them. A short
# run first executes every input it starts from, so the model target, whose
# kept models alone take minutes, is only replayed.
fuzz_all() {
  scripts/fuzz.sh --replay && FUZZ_SKIP=model scripts/fuzz.sh "${FUZZ_SECONDS:-6}"
}

native_tests() {
  ctest --test-dir build --output-on-failure -j"$jobs"
}

sanitized() {
  build_niced scripts/setup.sh build-sanitize -DZEBRANIUM_SANITIZE=ON -DZEBRANIUM_BENCHMARKS=OFF
  ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$(pwd)/tests/lsan.supp:print_suppressions=0" \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-sanitize --output-on-failure -j"$jobs"
}

# The sanitizer build and the Windows one need nothing of the native one:
# the three build at once (the Windows libraries and Wine's first start,
# built once, take the longest).
phase build build_niced scripts/setup.sh build
phase sanitized sanitized
phase windows-build build_niced scripts/windows.sh
if finish build; then
  phase native-tests native_tests
  # The same program in WebAssembly: the node runner and the page in
  # Chromium (beside the native runner it compares with).
  phase web scripts/test-web.sh
  # The Debian package, unpacked and checked.
  phase package build_niced scripts/test-package.sh
  phase fuzz-build build_niced scripts/fuzz.sh --build
  for name in native-tests web package; do
    finish "$name" || true
  done
  finish fuzz-build && fuzz_built=true || true
  # The Windows build under Wine, against the native one.
  if finish windows-build; then
    phase windows scripts/test-windows.sh
    finish windows || true
  fi
else
  finish windows-build || true
fi
finish sanitized || true
# The fuzz targets count a slow input as a finding: they run alone, built
# beside the rest.
if $fuzz_built; then
  phase fuzz fuzz_all
  finish fuzz || true
fi

# The test programs' own closing lines.
for log in "$logs/sanitized.log" "$logs/native-tests.log"; do
  [ -f "$log" ] && grep -E '^[0-9]+% tests passed|^Total Test time' "$log" || true
done
echo "== all phases in $((SECONDS - start)) s"
if [ ${#failed[@]} -ne 0 ]; then
  echo "FAILED: ${failed[*]}" >&2
  exit 1
fi
