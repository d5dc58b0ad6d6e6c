#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Sets up, builds and runs every test: once as built, once more under
# AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer (leaks inside
# the system's libraries suppressed by tests/lsan.supp); then every fuzz
# target for a few seconds over its corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc)"
scripts/setup.sh build
ctest --test-dir build --output-on-failure -j"$jobs"
# The Windows build beside the sanitizer build, where no test runs whose
# pace a busy machine could upset: its libraries and Wine's first start,
# made once, take the longest. scripts/test-windows.sh checks it.
mkdir -p build-win
nice scripts/windows.sh > build-win/windows.log 2>&1 &
windows=$!
scripts/setup.sh build-sanitize -DZEBRANIUM_SANITIZE=ON -DZEBRANIUM_BENCHMARKS=OFF
wait "$windows" || { tail -40 build-win/windows.log >&2; exit 1; }
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$(pwd)/tests/lsan.supp:print_suppressions=0" \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-sanitize --output-on-failure -j"$jobs"
scripts/fuzz.sh "${FUZZ_SECONDS:-6}"
# The same program in WebAssembly: the node runner and the page in Chromium.
scripts/test-web.sh
# The Debian package, unpacked and checked.
scripts/test-package.sh
# The Windows build under Wine.
scripts/test-windows.sh
