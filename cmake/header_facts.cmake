# SPDX-License-Identifier: GPL-2.0-or-later
# Facts read out of the C++ headers at configure time, so that CMake lists
# and the page's script take them from the one place the program does: a
# table of names, the numbers of constants, the values of an enumeration,
# the functions a file exports. Each reader makes CMake configure again when
# its header changes, and stops with an error when the header no longer has
# what it looks for.
include_guard(GLOBAL)

# The header's text without its comments.
function(_zebranium_header_text header out)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
  file(READ ${header} text)
  string(REGEX REPLACE "//[^\n]*" "" text "${text}")
  string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" "" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# What the first group of regex matched in the header, or an error naming what.
function(_zebranium_header_match out header regex what)
  _zebranium_header_text(${header} text)
  if(NOT text MATCHES "${regex}")
    message(FATAL_ERROR "${header} has no ${what}")
  endif()
  set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

# The string literals of `constexpr const char* ARRAY[] = {...};`, in order.
function(zebranium_header_strings out header array)
  _zebranium_header_match(table ${header}
    "${array}[ \t\n]*\\[[ \t\n]*\\][ \t\n]*=[ \t\n]*{([^}]*)}" "table ${array}")
  string(REGEX MATCHALL "\"[^\"]*\"" literals "${table}")
  set(strings "")
  foreach(literal ${literals})
    string(REGEX REPLACE "^\"(.*)\"$" "\\1" literal "${literal}")
    list(APPEND strings "${literal}")
  endforeach()
  set(${out} "${strings}" PARENT_SCOPE)
endfunction()

# NAME=VALUE for each `constexpr TYPE NAME = NUMBER;` whose name starts
# with prefix (decimal or hexadecimal, a u suffix allowed).
function(zebranium_header_constants out header prefix)
  _zebranium_header_text(${header} text)
  string(REGEX MATCHALL "constexpr[ \t\n]+[a-z_0-9 ]+[ \t\n]+${prefix}[A-Z_0-9]*[ \t\n]*=[ \t\n]*[0-9a-fA-FxX]+[uU]?[ \t\n]*;"
    found "${text}")
  if(NOT found)
    message(FATAL_ERROR "${header} has no constant ${prefix}...")
  endif()
  set(pairs "")
  foreach(definition ${found})
    string(REGEX MATCH "(${prefix}[A-Z_0-9]*)[ \t\n]*=[ \t\n]*([0-9a-fA-FxX]+)" _ "${definition}")
    math(EXPR value "${CMAKE_MATCH_2}")
    list(APPEND pairs "${CMAKE_MATCH_1}=${value}")
  endforeach()
  set(${out} "${pairs}" PARENT_SCOPE)
endfunction()

# NAME=VALUE for each enumerator of `enum class ENUM ... {...};`, counted as
# C++ counts them.
function(zebranium_header_enum out header enum)
  _zebranium_header_match(body ${header} "enum[ \t\n]+class[ \t\n]+${enum}[^{;]*{([^}]*)}"
    "enum class ${enum}")
  string(REGEX REPLACE "[ \t\n]" "" body "${body}")
  string(REPLACE "," ";" enumerators "${body}")
  set(pairs "")
  set(next 0)
  foreach(enumerator ${enumerators})
    if(enumerator MATCHES "^([A-Za-z_0-9]+)=([0-9a-fA-FxX]+)[uU]?$")
      set(enumerator ${CMAKE_MATCH_1})
      math(EXPR next "${CMAKE_MATCH_2}")
    elseif(NOT enumerator MATCHES "^[A-Za-z_0-9]+$")
      message(FATAL_ERROR "${header}: ${enum}'s enumerator '${enumerator}' is not read here")
    endif()
    list(APPEND pairs "${enumerator}=${next}")
    math(EXPR next "${next} + 1")
  endforeach()
  set(${out} "${pairs}" PARENT_SCOPE)
endfunction()

# NAME(PARAMETER,...)=KIND for each function the file exports with
# EMSCRIPTEN_KEEPALIVE: the parameters' names, KIND "void" or "number"
# (what a number, a pointer and a flag all are on the other side).
function(zebranium_header_exports out file)
  _zebranium_header_text(${file} text)
  string(REGEX MATCHALL "EMSCRIPTEN_KEEPALIVE[^{;(]+\\([^)]*\\)" found "${text}")
  if(NOT found)
    message(FATAL_ERROR "${file} exports no function")
  endif()
  set(exports "")
  foreach(declaration ${found})
    string(REGEX REPLACE "[ \t\n]+" " " declaration "${declaration}")
    string(REGEX MATCH "^EMSCRIPTEN_KEEPALIVE (.*[^A-Za-z_0-9])([A-Za-z_0-9]+) ?\\(([^)]*)\\)$" _
      "${declaration}")
    set(result "${CMAKE_MATCH_1}")
    set(name "${CMAKE_MATCH_2}")
    string(REPLACE "," ";" parameters "${CMAKE_MATCH_3}")
    set(names "")
    foreach(parameter ${parameters})
      if(NOT parameter MATCHES "^ *void *$" AND parameter MATCHES "([A-Za-z_0-9]+) *$")
        list(APPEND names ${CMAKE_MATCH_1})
      endif()
    endforeach()
    string(STRIP "${result}" result)
    if(result STREQUAL "void")
      set(kind void)
    else()
      set(kind number)
    endif()
    string(REPLACE ";" "," names "${names}")
    list(APPEND exports "${name}(${names})=${kind}")
  endforeach()
  set(${out} "${exports}" PARENT_SCOPE)
endfunction()

# The show's ten files, as src/shell/show_files.h names them, for the lists
# of the build and the page.
zebranium_header_strings(ZEBRANIUM_SHOW_FILES ${CMAKE_CURRENT_LIST_DIR}/../src/shell/show_files.h
  SHOW_FILES)
