# SPDX-License-Identifier: GPL-2.0-or-later
# cmake/header_facts.cmake's readers on a header written the ways the
# program's are: comments among the values, hexadecimal and suffixed
# numbers, an enumerator with a value of its own, exports over several
# lines. Run as `cmake -DSOURCE_DIR=... -DWORK_DIR=... -P header_facts_test.cmake`.
include(${SOURCE_DIR}/cmake/header_facts.cmake)

set(header ${WORK_DIR}/facts_fixture.h)
file(WRITE ${header} [=[
// The table: "not.dat" in a comment is not one of them.
constexpr const char* NAMES[] = {"a.dat", /* "b.dat", */ "c.dat",
                                 "d.bi2"};
constexpr unsigned FLAG_ONE = 1u;     // one
constexpr unsigned FLAG_WIDE = 0x100; /* 256 */
constexpr int OTHER_FLAG = 7;
enum class Kind : uint8_t {
  First,       // 0
  Second = 5,  // 5
  Third,
};
extern "C" {
EMSCRIPTEN_KEEPALIVE const char* webName(int index,
                                        int count) {
  return "";
}
EMSCRIPTEN_KEEPALIVE void webNothing() {}
EMSCRIPTEN_KEEPALIVE void webVoid(void) {}
}
]=])

function(expect what got want)
  if(NOT "${got}" STREQUAL "${want}")
    message(FATAL_ERROR "${what}: got '${got}', want '${want}'")
  endif()
endfunction()

zebranium_header_strings(names ${header} NAMES)
expect("strings" "${names}" "a.dat;c.dat;d.bi2")
zebranium_header_constants(flags ${header} FLAG_)
expect("constants" "${flags}" "FLAG_ONE=1;FLAG_WIDE=256")
zebranium_header_enum(kinds ${header} Kind)
expect("enum" "${kinds}" "First=0;Second=5;Third=6")
zebranium_header_exports(exports ${header})
expect("exports" "${exports}" "webName(index,count)=number;webNothing()=void;webVoid()=void")
message(STATUS "header facts read as written")
