# SPDX-License-Identifier: GPL-2.0-or-later
# Sourced by the scripts that need Debian packages. apt_get runs apt-get as
# root (through sudo when not root), one at a time, after one update of the
# lists; install_missing installs those of the named packages that are not
# installed yet, saying which on standard error.
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
apt_updated=false

apt_get() {
  # scripts/test.sh runs phases side by side, each installing what it
  # needs: one apt at a time.
  local lock
  exec {lock}> "${TMPDIR:-/tmp}/zebranium-apt.lock"
  flock "$lock"
  $apt_updated || $SUDO apt-get update -qq
  apt_updated=true
  # Another script installing at the same time is waited for.
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "$@"
  exec {lock}>&-
}

install_missing() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2> /dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}" >&2
  apt_get install -y -qq "${missing[@]}"
}
