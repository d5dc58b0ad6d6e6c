# SPDX-License-Identifier: GPL-2.0-or-later
# 64-bit Windows programs from Debian's mingw-w64 (its POSIX-threads flavour,
# for std::thread), found against the libraries scripts/windows.sh builds.
# ZEBRANIUM_WIN_DEPS names their prefix; CMake passes it on to try_compile.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZEBRANIUM_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZEBRANIUM_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZEBRANIUM_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${ZEBRANIUM_MINGW}-windres)
set(CMAKE_AR ${ZEBRANIUM_MINGW}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${ZEBRANIUM_MINGW}-gcc-ranlib-posix CACHE FILEPATH "")

list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZEBRANIUM_WIN_DEPS)
set(CMAKE_FIND_ROOT_PATH /usr/${ZEBRANIUM_MINGW})
if(ZEBRANIUM_WIN_DEPS)
  list(PREPEND CMAKE_FIND_ROOT_PATH ${ZEBRANIUM_WIN_DEPS})
  set(ENV{PKG_CONFIG_LIBDIR} "${ZEBRANIUM_WIN_DEPS}/lib/pkgconfig:/usr/${ZEBRANIUM_MINGW}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One file per program: the compiler's own runtime linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# -O2 as the native build has it: GCC 12's -O3 inlining of the standard
# containers raises false bounds warnings.
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "")
