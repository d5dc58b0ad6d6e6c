#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The Debian package: built by scripts/package.sh, without an error or a
# warning from lintian, and, unpacked into a temporary folder, with a valid
# desktop entry and AppStream metainfo, a manual page for every program that
# formats without a warning, icons of the sizes their folders name, one
# version throughout (what the games' --version says too), and a runner
# that, started from an unrelated folder without --data, gives the kept
# whole-run trace.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(lintian desktop-file-utils appstream groff-base file)
. scripts/debian-packages.sh
install_missing "${PACKAGES[@]}"

scripts/package.sh

failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

version="$(dpkg-parsechangelog -S Version)"
arch="$(dpkg --print-architecture)"
deb="build-deb/zebranium_${version}_$arch.deb"
[ -f "$deb" ] || fail "$deb was not written"

echo "== lintian"
lintian --fail-on error,warning --display-info "build-deb/zebranium_${version}_$arch.changes" ||
  fail "lintian found errors or warnings"

root="$(mktemp -d)"
elsewhere="$(mktemp -d)"
trap 'rm -rf "$root" "$elsewhere"' EXIT
dpkg-deb -x "$deb" "$root"

echo "== desktop entry and metainfo"
for entry in "$root"/usr/share/applications/*.desktop; do
  desktop-file-validate "$entry" || fail "desktop-file-validate ${entry#"$root"}"
done
for metainfo in "$root"/usr/share/metainfo/*.metainfo.xml; do
  appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate ${metainfo#"$root"}"
done

# Every installed program is one the metainfo says the package provides.
for program in "$root"/usr/games/* "$root"/usr/bin/*; do
  name="$(basename "$program")"
  grep -q "<binary>$name</binary>" "$root"/usr/share/metainfo/*.metainfo.xml ||
    fail "the metainfo does not list $name among its binaries"
done

echo "== manual pages"
for program in "$root"/usr/games/* "$root"/usr/bin/*; do
  name="$(basename "$program")"
  section=1
  [ "$(basename "$(dirname "$program")")" = games ] && section=6
  [ -f "$root/usr/share/man/man$section/$name.$section.gz" ] ||
    fail "$name has no manual page in section $section"
done
for page in "$root"/usr/share/man/man*/*; do
  warnings="$(zcat "$page" | groff -man -ww -z 2>&1)"
  [ -z "$warnings" ] || fail "${page#"$root"}: $warnings"
done

echo "== icons"
icons=0
for icon in "$root"/usr/share/icons/hicolor/*/apps/zebranium.png; do
  size="$(basename "$(dirname "$(dirname "$icon")")")"
  file -b "$icon" | grep -q "^PNG image data, ${size/x/ x }," ||
    fail "${icon#"$root"} is not a $size PNG: $(file -b "$icon")"
  icons=$((icons + 1))
done
[ "$icons" -ge 8 ] || fail "only $icons icon sizes"

echo "== one version"
cmake_version="$(scripts/project-version.sh)"
release="$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$root"/usr/share/metainfo/*.metainfo.xml | head -n 1)"
[ "${version%-*}" = "$cmake_version" ] || fail "debian/changelog ${version%-*}, CMake $cmake_version"
[ "$release" = "$cmake_version" ] || fail "newest metainfo release $release, CMake $cmake_version"
for page in "$root"/usr/share/man/man*/*; do
  zcat "$page" | grep -q "^\.TH .*\"zebranium $cmake_version\"" ||
    fail "${page#"$root"} does not name zebranium $cmake_version"
done

for program in "$root"/usr/games/*; do
  answer="$("$program" --version 2>&1)" || fail "$(basename "$program") --version failed: $answer"
  [ "$answer" = "$(basename "$program") $cmake_version" ] ||
    fail "$(basename "$program") --version says '$answer', CMake $cmake_version"
done

echo "== the unpacked runner from another folder"
set +e
mapfile -t golden_args < tests/shell/golden/whole_run.args
(cd "$elsewhere" && env -u ZEBRANIUM_DATA "$root/usr/games/zebranium-render" \
  "${golden_args[@]}" --trace "$elsewhere/run.trace" > "$elsewhere/out" 2> "$elsewhere/err")
status=$?
set -e
if [ "$status" -ne 0 ]; then
  fail "the runner ended with status $status: $(cat "$elsewhere/err")"
elif ! cmp -s "$elsewhere/run.trace" tests/shell/golden/whole_run.trace; then
  fail "the runner's trace differs from tests/shell/golden/whole_run.trace"
else
  echo "the whole-run trace matches tests/shell/golden/whole_run.trace"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures package checks failed" >&2
  exit 1
fi
echo "The package $deb passes its checks"
