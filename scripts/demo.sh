#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Sets up, builds and starts the demo in a window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --quiet build
cd build/data
exec ../bin/zebranium
