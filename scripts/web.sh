#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The show in a web browser: installs what is missing, builds build-web/site/
# (the page, zebranium.js and .wasm, the data) and build-web/zebranium-render.js
# (the headless runner, for node), then serves the site on 127.0.0.1.
#   scripts/web.sh            build and serve (PORT=8080 by default)
#   scripts/web.sh --build    build only
# libopenmpt, libpng, zlib and libzip are built for WebAssembly once, from
# Debian's own source packages (libopenmpt and libzip at the versions of the
# native build), into build-web/deps/.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$PWD"

BUILD_ONLY=0
[ "${1:-}" = "--build" ] && BUILD_ONLY=1

PACKAGES=(build-essential cmake emscripten binaryen brotli zopfli dpkg-dev libopenmpt-dev libzip-dev
  console-data console-setup-linux)
command -v node > /dev/null || PACKAGES+=(nodejs)
. scripts/debian-packages.sh
install_missing "${PACKAGES[@]}"

# Debian's emcc runs its JavaScript tools with the system's node.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
case " ${NODE_OPTIONS:-} " in
  *" --no-experimental-fetch "*) ;;
  *) node --no-experimental-fetch -e '' 2> /dev/null &&
       export NODE_OPTIONS="${NODE_OPTIONS:+$NODE_OPTIONS }--no-experimental-fetch" ;;
esac
JOBS="${JOBS:-$(nproc)}"

BUILD="$ROOT/build-web"
DEPS="$BUILD/deps"
PREFIX="$DEPS/prefix"
EMSCRIPTEN_VERSION="$(dpkg-query -W -f='${Version}' emscripten)"

# Source entries for the machine's own Debian archives, in a private apt
# state under deps/ (scripts/debian-sources.sh), made once per run.
. scripts/debian-sources.sh
LISTS_READY=0
source_lists() {
  [ "$LISTS_READY" -eq 1 ] && return 0
  debian_sources "$DEPS"
  LISTS_READY=1
}

# The steps of each dependency's build, run in its unpacked source folder.
zlib_steps() {
  emconfigure ./configure --static --prefix="$PREFIX" &&
    emmake make -j"$JOBS" libz.a && emmake make install
}
libpng_steps() {
  emconfigure ./configure --prefix="$PREFIX" --enable-static --disable-shared --disable-tools \
    CPPFLAGS="-I$PREFIX/include" LDFLAGS="-L$PREFIX/lib" &&
    emmake make -j"$JOBS" && emmake make install
}
libopenmpt_steps() {
  emconfigure ./configure --prefix="$PREFIX" --enable-static --disable-shared \
    --disable-openmpt123 --disable-examples --disable-tests --disable-doxygen-doc \
    --without-zlib --without-mpg123 --without-ogg --without-vorbis --without-vorbisfile \
    --without-portaudio --without-portaudiocpp --without-pulseaudio --without-sdl2 \
    --without-sndfile --without-flac \
    CXXFLAGS="-O2 -sDISABLE_EXCEPTION_CATCHING=0" CFLAGS="-O2" &&
    emmake make -j"$JOBS" && emmake make install
}
# CMake's size checks cannot read WebAssembly objects, so the two sizes are told.
libzip_steps() {
  emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF \
    -DBUILD_DOC=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
    -DENABLE_GNUTLS=OFF -DENABLE_OPENSSL=OFF -DENABLE_MBEDTLS=OFF -DENABLE_COMMONCRYPTO=OFF \
    -DENABLE_WINDOWS_CRYPTO=OFF -DZLIB_INCLUDE_DIR="$PREFIX/include" \
    -DZLIB_LIBRARY="$PREFIX/lib/libz.a" \
    -DHAVE_SIZEOF_OFF_T=TRUE -DSIZEOF_OFF_T=8 -DHAVE_SIZEOF_SIZE_T=TRUE -DSIZEOF_SIZE_T=4 &&
    cmake --build build-web -j"$JOBS" && cmake --install build-web
}

# One dependency, from the Debian source package at that version (empty:
# the archive's), built for WebAssembly into $PREFIX by NAME_steps unless
# its stamp says it was built from that source with this emscripten. What
# the tools print goes to deps/NAME.log, shown when a step fails.
build_dep() {
  local name="$1" source="$2" version="$3"
  local stamp="$PREFIX/.$name-built-from"
  local want="$source=${version:-archive} emscripten=$EMSCRIPTEN_VERSION"
  [ "$(cat "$stamp" 2> /dev/null)" = "$want" ] && return 0
  source_lists
  rm -rf "$DEPS/$name-src"
  mkdir -p "$DEPS/$name-src" "$PREFIX"
  (cd "$DEPS/$name-src" && apt-get "${APT[@]}" source -qq "$source${version:+=$version}") \
    > "$DEPS/$name-source.log" 2>&1 || { cat "$DEPS/$name-source.log"; exit 1; }
  echo "Building $name${version:+ $version} for WebAssembly"
  (cd "$DEPS/$name-src"/*/ && "${name}_steps") > "$DEPS/$name.log" 2>&1 ||
    { tail -30 "$DEPS/$name.log"; exit 1; }
  echo "$want" > "$stamp"
}

# libopenmpt and libzip at the versions of the native build; zlib first,
# which libpng and libzip build on.
build_dep zlib zlib ""
build_dep libpng libpng1.6 ""
build_dep libopenmpt libopenmpt "$(dpkg-query -W -f='${source:Version}' libopenmpt-dev)"
build_dep libzip libzip "$(dpkg-query -W -f='${source:Version}' libzip-dev)"

cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v node)" \
  -DZEBRANIUM_WEB_DEPS="$PREFIX" > /dev/null
cmake --build "$BUILD" -j"$JOBS"

[ "$BUILD_ONLY" -eq 1 ] && exit 0
echo "Serving build-web/site/ (Ctrl+C stops):"
exec node scripts/web-serve.js "$BUILD/site" "${PORT:-8080}"
