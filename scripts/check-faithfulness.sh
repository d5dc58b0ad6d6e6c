#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Every line of docs/FAITHFULNESS.md carries a tag and names tests that the
# built test programs hold: "— test: `Suite.Name`", several comma-separated;
# the web build's node tests are named "`tests/web/FILE.test.js: title`".
# Every kept line names the marker of its place in the code ("`As shown:
# KEY`"), and the markers in the code ("// As shown: KEY") are exactly those
# the lines name, each once.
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
listed="$(mktemp)"
marked="$(mktemp)"
trap 'rm -f "$known" "$listed" "$marked"' EXIT
while IFS= read -r line; do
  keys="$(echo "$line" | grep -o '`As shown: [a-z0-9-]*`' | sed 's/^`As shown: //; s/`$//' || true)"
  if [ -z "$keys" ]; then
    echo "a kept line names no marker in the code: $line"
    faults=$((faults + 1))
  fi
done < <(grep '^- \*\*kept\*\* ' docs/FAITHFULNESS.md)
grep -o '`As shown: [a-z0-9-]*`' docs/FAITHFULNESS.md | sed 's/^`As shown: //; s/`$//' | sort > "$listed"
grep -rhoE '// As shown: [a-z0-9-]+' src tools | sed 's|^// As shown: ||' | sort > "$marked"
while IFS= read -r key; do
  echo "listed twice: As shown: $key"
  faults=$((faults + 1))
done < <(uniq -d "$listed")
while IFS= read -r key; do
  echo "marked twice in the code: As shown: $key"
  faults=$((faults + 1))
done < <(uniq -d "$marked")
while IFS= read -r key; do
  echo "no marker in the code for the listed As shown: $key"
  faults=$((faults + 1))
done < <(comm -23 <(sort -u "$listed") <(sort -u "$marked"))
while IFS= read -r key; do
  echo "a marker in the code that no line lists: As shown: $key ($(grep -rlE "// As shown: $key\b" src tools | head -n 1))"
  faults=$((faults + 1))
done < <(comm -13 <(sort -u "$listed") <(sort -u "$marked"))
if [ "$faults" -ne 0 ]; then
  echo "$faults faults in docs/FAITHFULNESS.md"
  exit 1
fi
echo "every line of docs/FAITHFULNESS.md names tests that exist, every kept one its marker"
