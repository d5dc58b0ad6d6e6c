#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Every source file of the tree carries its licence line near its top:
# C++, scripts, CMake, the page's files, manual pages, the desktop entry and
# the package's rules. Prints the files that lack it and fails if any does.
set -euo pipefail
cd "$(dirname "$0")/.."
missing=0
while IFS= read -r file; do
  case "$file" in
    tests/fixtures/* | fuzz/corpus/* | tests/shell/golden/* | */node_modules/*) continue ;;
  esac
  case "$file" in
    *.cpp | *.h | *.js | *.sh | *.cmake | *.in | *.html | *.conf | *.desktop | *.1 | *.6 | \
      */CMakeLists.txt | CMakeLists.txt | debian/rules | debian/control) ;;
    *) continue ;;
  esac
  if ! head -n 3 "$file" | grep -q 'SPDX-License-Identifier: GPL-2.0-or-later'; then
    echo "no licence line: $file"
    missing=$((missing + 1))
  fi
done < <(git ls-files)
if [ "$missing" -gt 0 ]; then
  echo "$missing files lack the line SPDX-License-Identifier: GPL-2.0-or-later" >&2
  exit 1
fi
echo "every source file carries its licence line"
