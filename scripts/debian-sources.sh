# SPDX-License-Identifier: GPL-2.0-or-later
# Sourced by the scripts that build libraries from Debian's own source
# packages. debian_sources DIR writes source entries for the machine's own
# archives into a private apt state under DIR/apt, so that the system's own
# lists stay as they are, and sets APT to the options that use it. The
# security archive serves no source packages, so it is left out.
debian_sources() {
  local dir="$1/apt" f
  APT=(-o "Dir::Etc::SourceList=$dir/etc/sources.list"
       -o "Dir::Etc::SourceParts=$dir/etc/sources.list.d"
       -o "Dir::State::Lists=$dir/lists")
  mkdir -p "$dir/etc/sources.list.d" "$dir/lists/partial"
  : > "$dir/etc/sources.list"
  rm -f "$dir/etc/sources.list.d/"*
  if [ -f /etc/apt/sources.list ]; then
    grep -E '^deb ' /etc/apt/sources.list | grep -v -- '-security' | sed 's/^deb /deb-src /' \
      > "$dir/etc/sources.list" || true
  fi
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] || continue
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /(^|\n)Types:[^\n]*deb/ && !/(^|\n)Suites:[^\n]*-security/' "$f" |
      sed 's/^Types:.*/Types: deb-src/' > "$dir/etc/sources.list.d/$(basename "$f")"
  done
  apt-get "${APT[@]}" update -qq
}
