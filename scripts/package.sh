#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the Debian package: installs what packaging and the build need (when
# any is missing), makes the upstream tarball of the source tree, builds the
# source and binary packages from an unpacked copy of it under build-deb/work/
# (so that the tree itself stays as it is), and moves them into build-deb/:
# zebranium_VERSION-1_amd64.deb and its companions. A failed build leaves the
# packages of the last good one, and its work folder to look into.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(build-essential debhelper dpkg-dev fakeroot xz-utils)

. scripts/debian-packages.sh
install_missing "${PACKAGES[@]}"
if ! dpkg-checkbuilddeps 2>/dev/null; then
  echo "Installing the build dependencies of debian/control"
  apt_get build-dep -y -qq ./
fi

version="$(dpkg-parsechangelog -S Version)"
upstream="${version%-*}"
cmake_version="$(scripts/project-version.sh)"
if [ "$upstream" != "$cmake_version" ]; then
  echo "debian/changelog is at $upstream, CMakeLists.txt at $cmake_version" >&2
  exit 1
fi
epoch="$(dpkg-parsechangelog -S Timestamp)"

out=build-deb
work="$out/work"
tree="$work/zebranium-$upstream"
rm -rf "$work"
mkdir -p "$tree"

# The tree as git sees it (tracked and new files, none it ignores), or all of
# it but the build folders outside a checkout; debian/ is the packaging's own.
source_files() {
  if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard |
      while IFS= read -r -d '' f; do
        [ -e "$f" ] && [ "${f#debian/}" = "$f" ] && printf '%s\0' "$f"
      done
  else
    find . -path './build*' -prune -o -path ./.git -prune -o -path ./debian -prune -o \
      \( -type f -o -type l \) -printf '%P\0'
  fi
}
source_files | tar --null -T - -cf - | tar -xf - -C "$tree"
tar --sort=name --mtime="@$epoch" --owner=0 --group=0 --numeric-owner \
  -C "$work" -cJf "$work/zebranium_$upstream.orig.tar.xz" "zebranium-$upstream"
cp -r debian "$tree/"

echo "Building zebranium $version in $work/ ..."
start=$(date +%s)
(cd "$tree" && dpkg-buildpackage -us -uc -j"$(nproc)") > "$work/build.log" 2>&1 || {
  tail -n 30 "$work/build.log" >&2
  echo "The package build failed; all it printed is in $work/build.log" >&2
  exit 1
}

arch="$(dpkg --print-architecture)"
changes="$work/zebranium_${version}_$arch.changes"
# The .changes names every file the build made; they move together.
files=("$changes")
while read -r name; do
  files+=("$work/$name")
done < <(sed -n '/^Files:/,/^[^ ]/s/^ [0-9a-f]\{32\} [0-9]* [^ ]* [^ ]* //p' "$changes")
mv -f "${files[@]}" "$out/"
rm -rf "$work"
echo "Wrote $out/zebranium_${version}_$arch.deb in $(($(date +%s) - start)) s"
