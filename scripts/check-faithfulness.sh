#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Every line of docs/FAITHFULNESS.md carries a tag and names tests that the
# built test programs hold: "— test: `Suite.Name`", several comma-separated;
# the web build's node tests are named "`tests/web/FILE.test.js: title`".
# Usage: scripts/check-faithfulness.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${1:-build}"
known="$(mktemp)"
trap 'rm -f "$known"' EXIT
for program in "$BUILD_DIR"/bin/test_*; do
  "$program" --gtest_list_tests | awk '/^[^ ]/ { suite = $1 } /^  / { print suite $1 }'
done | sed 's|/[0-9A-Za-z_]*$||' | sort -u > "$known" # a parameterised test without its instance
faults=0
while IFS= read -r line; do
  case "$line" in
  "- **kept** "* | "- **chosen** "* | "- **mended** "* | "- **host** "*) ;;
  *)
    echo "no tag: $line"
    faults=$((faults + 1))
    continue
    ;;
  esac
  tests="${line##*— test: }"
  if [ "$tests" = "$line" ]; then
    echo "no test named: $line"
    faults=$((faults + 1))
    continue
  fi
  while IFS= read -r name; do
    case "$name" in
    tests/web/*.test.js:\ *)
      # A test of the web build's node tests: "tests/web/FILE.test.js: title".
      file="${name%%: *}"
      title="${name#*: }"
      grep -qF "test('$title'" "$file" 2> /dev/null ||
        grep -qF "test(\`$title\`" "$file" 2> /dev/null || {
        echo "no such test: $name"
        faults=$((faults + 1))
      }
      ;;
    *)
      if ! grep -qxF "$name" "$known"; then
        echo "no such test: $name"
        faults=$((faults + 1))
      fi
      ;;
    esac
  done < <(echo "$tests" | grep -o '`[^`]*`' | tr -d '`')
done < <(grep '^- ' docs/FAITHFULNESS.md)
if [ "$faults" -ne 0 ]; then
  echo "$faults faults in docs/FAITHFULNESS.md"
  exit 1
fi
echo "every line of docs/FAITHFULNESS.md names tests that exist"
