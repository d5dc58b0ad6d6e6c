# SPDX-License-Identifier: GPL-2.0-or-later
# Libraries of the web build, built for WebAssembly by scripts/web.sh from
# Debian's source packages into one prefix.
set(ZEBRANIUM_WEB_DEPS "" CACHE PATH "Prefix holding libopenmpt, libpng and zlib built for WebAssembly")
if(NOT EXISTS "${ZEBRANIUM_WEB_DEPS}/lib/libopenmpt.a")
  message(FATAL_ERROR "ZEBRANIUM_WEB_DEPS must name the prefix scripts/web.sh builds (no libopenmpt.a in '${ZEBRANIUM_WEB_DEPS}')")
endif()

function(zebranium_web_library name)
  add_library(PkgConfig::${name} INTERFACE IMPORTED GLOBAL)
  set_target_properties(PkgConfig::${name} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${ZEBRANIUM_WEB_DEPS}/include"
    INTERFACE_LINK_LIBRARIES "${ARGN}")
endfunction()
zebranium_web_library(ZLIB "${ZEBRANIUM_WEB_DEPS}/lib/libz.a")
zebranium_web_library(PNG "${ZEBRANIUM_WEB_DEPS}/lib/libpng16.a;${ZEBRANIUM_WEB_DEPS}/lib/libz.a")
zebranium_web_library(OPENMPT "${ZEBRANIUM_WEB_DEPS}/lib/libopenmpt.a")
# Version zips are read where libzip has been built for it too.
if(EXISTS "${ZEBRANIUM_WEB_DEPS}/lib/libzip.a")
  zebranium_web_library(LIBZIP "${ZEBRANIUM_WEB_DEPS}/lib/libzip.a;${ZEBRANIUM_WEB_DEPS}/lib/libz.a")
endif()
# One flow of control in the browser: no threads, std::mutex does nothing.
add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)

set(ZEBRANIUM_TESTS OFF CACHE BOOL "" FORCE)
set(ZEBRANIUM_BENCHMARKS OFF CACHE BOOL "" FORCE)

# libopenmpt reports a module it cannot read by throwing inside itself.
add_link_options(-sDISABLE_EXCEPTION_CATCHING=0 -sALLOW_MEMORY_GROWTH=1)
