#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs the Debian packages the build and the tests use (when any is
# missing), then configures and builds into build/ (or the folder given).
# With --quiet first, it says in one line what it does and shows only errors;
# what the tools print goes to setup.log in the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."

quiet=false
if [ "${1:-}" = "--quiet" ]; then
  quiet=true
  shift
fi

PACKAGES=(
  build-essential cmake pkg-config
  libsdl2-dev libx11-dev libopenmpt-dev libpng-dev zlib1g-dev libzip-dev
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev ffmpeg
  libgtest-dev libgmock-dev libbenchmark-dev
  libimagequant-dev libjpeg62-turbo-dev libmeshoptimizer-dev
  console-data console-setup-linux
  xmp imagemagick sox xvfb xauth x11-apps xdotool
  pachi-data
  clang libclang-rt-14-dev
)

BUILD_DIR="${1:-build}"
shift || true

log=""
if $quiet; then
  mkdir -p "$BUILD_DIR"
  log="$BUILD_DIR/setup.log"
  : > "$log"
fi
# Runs a command; when quiet, what it prints on standard output goes to the log.
run() {
  if $quiet; then "$@" >> "$log"; else "$@"; fi
}

. scripts/debian-packages.sh
run install_missing "${PACKAGES[@]}"

if $quiet; then
  echo "Building zebranium in $BUILD_DIR/ ..."
fi
if ! cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >> "${log:-/dev/null}" ||
  ! run cmake --build "$BUILD_DIR" -j"$(nproc)"; then
  if $quiet; then
    echo "The build failed; all it printed is in $log" >&2
  fi
  exit 1
fi
