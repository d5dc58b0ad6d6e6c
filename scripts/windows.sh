#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The show for 64-bit Windows, cross-built on this Debian machine: installs
# what is missing, builds build-win/ (zebranium.exe, zebranium-render.exe and
# the tools, statically linked) and the release zip
# build-win/zebranium-VERSION-windows-x64.zip.
#   scripts/windows.sh            build and pack
#   scripts/windows.sh --deps     the libraries and Wine's first start only
# The libraries are cross-built once, side by side, from Debian's own source
# packages (at the versions of the native build where the archive still has
# them) into build-win/deps/; zlib is Debian's own libz-mingw-w64-dev. Wine
# runs the generator during the build; its first start is kept in
# build-win/wine/.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$PWD"

DEPS_ONLY=0
[ "${1:-}" = "--deps" ] && DEPS_ONLY=1

PACKAGES=(build-essential cmake pkg-config dpkg-dev mingw-w64 libz-mingw-w64-dev wine wine64 zip
  libsdl2-dev libopenmpt-dev libzip-dev libjpeg62-turbo-dev libimagequant-dev
  libmeshoptimizer-dev libgtest-dev console-data console-setup-linux)
. scripts/debian-packages.sh
install_missing "${PACKAGES[@]}"
. scripts/debian-sources.sh

JOBS="${JOBS:-$(nproc)}"
HOST=x86_64-w64-mingw32
BUILD="$ROOT/build-win"
DEPS="$BUILD/deps"
PREFIX="$DEPS/prefix"
TOOLCHAIN="$ROOT/cmake/windows-x64.cmake"

# The native build's version of a library's source package.
native() { dpkg-query -W -f='${source:Version}' "$1"; }
SOURCES=(
  "libsdl2=$(native libsdl2-dev)"
  "libopenmpt=$(native libopenmpt-dev)"
  "libzip=$(native libzip-dev)"
  "libjpeg-turbo=$(native libjpeg62-turbo-dev)"
  "libimagequant=$(native libimagequant-dev)"
  "meshoptimizer=$(native libmeshoptimizer-dev)"
  "googletest=$(native libgtest-dev)"
  "libpng1.6"
)
STAMP="$PREFIX/.built-from"
WANT="${SOURCES[*]} mingw=$(dpkg-query -W -f='${Version}' gcc-mingw-w64-x86-64-posix)"

# One library's source package, at the named version when the archive still
# has it (a security update installed natively may have left the main
# archive behind), else at the archive's.
fetch_source() {
  local name="${1%%=*}"
  apt-get "${APT[@]}" source -qq "$1" >> "$DEPS/source.log" 2>&1 ||
    apt-get "${APT[@]}" source -qq "$name" >> "$DEPS/source.log" 2>&1 ||
    { cat "$DEPS/source.log"; return 1; }
}

CMAKE_CROSS=(-DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_INSTALL_LIBDIR=lib -DBUILD_SHARED_LIBS=OFF)
CONFIGURE_CROSS=(--host="$HOST" --prefix="$PREFIX" --enable-static --disable-shared
  CC="$HOST-gcc-posix" CXX="$HOST-g++-posix" AR="$HOST-gcc-ar-posix" RANLIB="$HOST-gcc-ranlib-posix")

build_sdl2() {
  cd "$DEPS"/libsdl2-*/
  cmake -S . -B build-win "${CMAKE_CROSS[@]}" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DSDL_TESTS=OFF -DSDL2_DISABLE_SDL2MAIN=OFF -DSDL_RENDER_D3D=ON -DSDL_HIDAPI=OFF
  cmake --build build-win -j"$JOBS"
  cmake --install build-win
}
build_openmpt() {
  cd "$DEPS"/libopenmpt-*/
  ./configure "${CONFIGURE_CROSS[@]}" \
    --disable-openmpt123 --disable-examples --disable-tests --disable-doxygen-doc \
    --without-zlib --without-mpg123 --without-ogg --without-vorbis --without-vorbisfile \
    --without-portaudio --without-portaudiocpp --without-pulseaudio --without-sdl2 \
    --without-sndfile --without-flac CXXFLAGS="-O2" CFLAGS="-O2"
  make -j"$JOBS"
  make install
}
build_png() {
  cd "$DEPS"/libpng1.6-*/
  ./configure "${CONFIGURE_CROSS[@]}" --disable-tools
  make -j"$JOBS"
  make install
}
build_zip() {
  cd "$DEPS"/libzip-*/
  cmake -S . -B build-win "${CMAKE_CROSS[@]}" -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF \
    -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
    -DENABLE_GNUTLS=OFF -DENABLE_OPENSSL=OFF -DENABLE_MBEDTLS=OFF -DENABLE_COMMONCRYPTO=OFF \
    -DENABLE_WINDOWS_CRYPTO=OFF
  cmake --build build-win -j"$JOBS"
  cmake --install build-win
}
build_jpeg() {
  cd "$DEPS"/libjpeg-turbo-*/
  # Without SIMD, which needs nasm; the C code decodes to the same pixels.
  # Its own install rules take a relative library folder as one in the source.
  cmake -S . -B build-win "${CMAKE_CROSS[@]}" -DCMAKE_INSTALL_LIBDIR="$PREFIX/lib" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
  cmake --build build-win -j"$JOBS"
  cmake --install build-win
}
build_imagequant() {
  cd "$DEPS"/libimagequant-*/
  ./configure --prefix="$PREFIX" --enable-sse CC="$HOST-gcc-posix"
  make -j"$JOBS" static imagequant.pc AR="$HOST-gcc-ar-posix"
  mkdir -p "$PREFIX/lib/pkgconfig" "$PREFIX/include"
  cp libimagequant.a "$PREFIX/lib/"
  cp libimagequant.h "$PREFIX/include/"
  cp imagequant.pc "$PREFIX/lib/pkgconfig/"
}
build_meshoptimizer() {
  cd "$DEPS"/meshoptimizer-*/
  cmake -S . -B build-win "${CMAKE_CROSS[@]}"
  cmake --build build-win -j"$JOBS"
  cmake --install build-win
}
build_googletest() {
  cd "$DEPS"/googletest-*/
  cmake -S . -B build-win "${CMAKE_CROSS[@]}" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
  cmake --build build-win -j"$JOBS"
  cmake --install build-win
}

build_deps() {
  rm -rf "$DEPS"
  mkdir -p "$PREFIX"
  debian_sources "$DEPS"
  local s
  for s in "${SOURCES[@]}"; do
    (cd "$DEPS" && fetch_source "$s")
  done
  echo "Building the libraries for Windows (logs in build-win/deps/)"
  local lib pids=() names=() failed=0 i
  for lib in sdl2 openmpt png zip jpeg imagequant meshoptimizer googletest; do
    ("build_$lib") > "$DEPS/$lib.log" 2>&1 &
    pids+=($!)
    names+=("$lib")
  done
  for i in "${!pids[@]}"; do
    if ! wait "${pids[$i]}"; then
      echo "Building ${names[$i]} for Windows failed; the end of build-win/deps/${names[$i]}.log:" >&2
      tail -30 "$DEPS/${names[$i]}.log" >&2
      failed=1
    fi
  done
  [ "$failed" -eq 0 ] || exit 1
  echo "$WANT" > "$STAMP"
}

if [ "$(cat "$STAMP" 2> /dev/null)" != "$WANT" ]; then
  build_deps
fi

# Wine's own first start takes the longest of its runs: made once, kept.
# Neither .NET's nor the browser's installer is asked for, and no menu entry
# is made for the user.
export WINEPREFIX="$BUILD/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=d"
WINE_STAMP="$WINEPREFIX/.made-by"
WINE_WANT="wine=$(dpkg-query -W -f='${Version}' wine64)"
if [ "$(cat "$WINE_STAMP" 2> /dev/null)" != "$WINE_WANT" ]; then
  echo "Starting Wine for the first time (build-win/wine/)"
  rm -rf "$WINEPREFIX"
  DISPLAY= wine wineboot --init > "$BUILD/wine.log" 2>&1
  wineserver -w
  echo "$WINE_WANT" > "$WINE_STAMP"
fi

[ "$DEPS_ONLY" -eq 1 ] && exit 0

VERSION="$(scripts/project-version.sh)"
# The build runs the generator (and the test lister) through Wine, in the
# kept prefix whatever the caller's environment.
EMULATOR="env;WINEPREFIX=$WINEPREFIX;WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe=d;wine"
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
  -DZEBRANIUM_WIN_DEPS="$PREFIX" -DCMAKE_CROSSCOMPILING_EMULATOR="$EMULATOR" > /dev/null
cmake --build "$BUILD" -j"$JOBS"

# The zip unpacks into a folder of its own name, as Windows users expect.
NAME="zebranium-$VERSION-windows-x64"
STAGE="$BUILD/zip"
rm -rf "$STAGE"
cmake --install "$BUILD" --prefix "$STAGE/$NAME" --strip > /dev/null
ZIP="$BUILD/$NAME.zip"
rm -f "$ZIP.part"
(cd "$STAGE" && zip -q -r -9 -X "$ZIP.part" "$NAME")
mv "$ZIP.part" "$ZIP"
echo "Wrote build-win/$NAME.zip ($(stat -c %s "$ZIP") bytes)"
