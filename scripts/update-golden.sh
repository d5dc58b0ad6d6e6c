#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Writes the kept whole-run trace anew from the current build, after a change
# to the show or its content that is meant to change what it shows.
set -euo pipefail
cd "$(dirname "$0")/.."
# The run's arguments are kept beside its trace, for every test that makes it.
mapfile -t golden_args < tests/shell/golden/whole_run.args
build/bin/zebranium-render --data build/data "${golden_args[@]}" \
  --trace tests/shell/golden/whole_run.trace > /dev/null
wc -l tests/shell/golden/whole_run.trace
