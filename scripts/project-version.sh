#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Prints the project's version as CMakeLists.txt's project() gives it.
set -euo pipefail
cd "$(dirname "$0")/.."
version="$(sed -n 's/^project(zebranium VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)"
if [ -z "$version" ]; then
  echo "CMakeLists.txt names no project version" >&2
  exit 1
fi
echo "$version"
