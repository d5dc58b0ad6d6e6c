# SPDX-License-Identifier: GPL-2.0-or-later
# Libraries of the Windows build, cross-built by scripts/windows.sh from
# Debian's source packages into ZEBRANIUM_WIN_DEPS (zlib from Debian's
# mingw-w64 package), all linked statically: each program is one file.
if(NOT EXISTS "${ZEBRANIUM_WIN_DEPS}/lib/libopenmpt.a")
  message(FATAL_ERROR "ZEBRANIUM_WIN_DEPS must name the prefix scripts/windows.sh builds (no libopenmpt.a in '${ZEBRANIUM_WIN_DEPS}')")
endif()
find_package(PkgConfig REQUIRED)

# A library's static flags under the name the native build's pkg-config
# targets have, so that every CMakeLists.txt links it the same way.
function(zebranium_static_library name)
  pkg_check_modules(${name} REQUIRED ${ARGN})
  set(flags ${${name}_STATIC_LDFLAGS})
  # The show's programs have a main of their own and choose their subsystem
  # themselves.
  list(REMOVE_ITEM flags -lSDL2main -mwindows)
  add_library(PkgConfig::${name} INTERFACE IMPORTED GLOBAL)
  set_target_properties(PkgConfig::${name} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${${name}_STATIC_INCLUDE_DIRS}"
    INTERFACE_LINK_LIBRARIES "${flags}")
endfunction()
zebranium_static_library(SDL2 sdl2)
zebranium_static_library(OPENMPT libopenmpt)
zebranium_static_library(PNG libpng)
zebranium_static_library(ZLIB zlib)
zebranium_static_library(LIBZIP libzip)
zebranium_static_library(IMAGEQUANT imagequant)
zebranium_static_library(JPEG libjpeg)
set_property(TARGET PkgConfig::SDL2 APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS SDL_MAIN_HANDLED)
find_package(Threads REQUIRED)

# No FFmpeg: it and its encoders would double the libraries' build.
set(ZEBRANIUM_NO_VIDEO_REASON "the Windows build of the runner carries no video encoder (FFmpeg)")

set(ZEBRANIUM_BENCHMARKS OFF CACHE BOOL "" FORCE)

# SDL draws with the Windows API there; nothing of X11 is built in.
add_library(PkgConfig::X11 INTERFACE IMPORTED GLOBAL)

# The window program's icon and version go into its resources.
enable_language(RC)
