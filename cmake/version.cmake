# SPDX-License-Identifier: GPL-2.0-or-later
# The one version every program reports: zebranium_version.h in the build
# tree, for any target that links zebranium_version. The version is the one
# of project(zebranium VERSION ...) in the top CMakeLists.txt; a build of its
# own over src/ (the fuzz targets) reads it from that line.
if(NOT zebranium_VERSION)
  file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../CMakeLists.txt zebranium_project_line
    REGEX "^project\\(zebranium VERSION ")
  string(REGEX REPLACE "^project\\(zebranium VERSION ([0-9.]+).*" "\\1" zebranium_VERSION
    "${zebranium_project_line}")
endif()
if(NOT zebranium_VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+$")
  message(FATAL_ERROR "No version in project(zebranium VERSION ...): '${zebranium_VERSION}'")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/zebranium_version.h.in
  ${CMAKE_BINARY_DIR}/generated/zebranium_version.h @ONLY)
add_library(zebranium_version INTERFACE)
target_include_directories(zebranium_version INTERFACE ${CMAKE_BINARY_DIR}/generated)
