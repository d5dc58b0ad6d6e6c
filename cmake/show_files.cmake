# SPDX-License-Identifier: GPL-2.0-or-later
# The ten files the show reads, as src/shell/show_files.h names them, for
# the lists of the build: ZEBRANIUM_SHOW_FILES, in the header's order.
# zebranium_show_files_module(FILE) writes them as a JavaScript module
# (export const SHOW_FILES = [...]) for the page and the site's tools.
set(ZEBRANIUM_SHOW_FILES_HEADER ${CMAKE_CURRENT_LIST_DIR}/../src/shell/show_files.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ZEBRANIUM_SHOW_FILES_HEADER})
file(READ ${ZEBRANIUM_SHOW_FILES_HEADER} header)
string(REGEX MATCH "SHOW_FILES\\[\\] = {[^}]*}" list "${header}")
string(REGEX MATCHALL "\"[^\"]+\"" quoted "${list}")
set(ZEBRANIUM_SHOW_FILES "")
foreach(name ${quoted})
  string(REPLACE "\"" "" name "${name}")
  list(APPEND ZEBRANIUM_SHOW_FILES ${name})
endforeach()
list(LENGTH ZEBRANIUM_SHOW_FILES count)
if(NOT count EQUAL 10)
  message(FATAL_ERROR "src/shell/show_files.h names ${count} files, not the show's ten")
endif()

function(zebranium_show_files_module file)
  set(names "")
  foreach(name ${ZEBRANIUM_SHOW_FILES})
    list(APPEND names "'${name}'")
  endforeach()
  list(JOIN names ", " names)
  file(GENERATE OUTPUT ${file} CONTENT
    "// Written by the build from src/shell/show_files.h.\nexport const SHOW_FILES = [${names}];\n")
endfunction()
