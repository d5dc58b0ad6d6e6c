# SPDX-License-Identifier: GPL-2.0-or-later
# What `cmake --install` puts where in the Windows build: one folder, as the
# release zip unpacks, with the programs, the show's ten files beside them
# (the show finds them in its own folder), the console fonts with their
# licence notices in fonts/, LICENSE and README.txt.
target_compile_definitions(zebranium_files PRIVATE ZEBRANIUM_INSTALLED_DATA=".")

set(ZEBRANIUM_WINDOWS_PROGRAMS zebranium zebranium-render zebranium-picture zebranium-sprites
  zebranium-scene zebranium-fly zebranium-contactsheet zebranium-depthcheck zebranium-assetgen
  zebranium-pack zebranium-check)
install(TARGETS ${ZEBRANIUM_WINDOWS_PROGRAMS} RUNTIME DESTINATION .)

get_directory_property(ZEBRANIUM_ASSET_FILES DIRECTORY tools/assetgen DEFINITION ASSET_FILES)
if(NOT ZEBRANIUM_ASSET_FILES)
  message(FATAL_ERROR "tools/assetgen names no files of the show to install")
endif()
install(FILES ${ZEBRANIUM_ASSET_FILES} DESTINATION .)

# Windows has no console fonts of its own: Debian's two travel beside the
# programs (also in the build's bin/, for its programs and tests), each with
# its package's copyright file.
set(ZEBRANIUM_FONT_DIR ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/fonts)
file(MAKE_DIRECTORY ${ZEBRANIUM_FONT_DIR})
foreach(font default8x16.psf.gz=console-data Uni2-VGA8.psf.gz=console-setup-linux)
  string(REPLACE "=" ";" font ${font})
  list(GET font 0 name)
  list(GET font 1 package)
  if(NOT EXISTS /usr/share/consolefonts/${name})
    message(FATAL_ERROR "/usr/share/consolefonts/${name} is missing: install ${package}")
  endif()
  configure_file(/usr/share/consolefonts/${name} ${ZEBRANIUM_FONT_DIR}/${name} COPYONLY)
  configure_file(/usr/share/doc/${package}/copyright
    ${ZEBRANIUM_FONT_DIR}/${package}-copyright.txt COPYONLY)
endforeach()
# console-setup keeps its fonts' own terms apart, compressed.
execute_process(COMMAND gzip -dc /usr/share/doc/console-setup-linux/copyright.fonts.gz
  OUTPUT_FILE ${ZEBRANIUM_FONT_DIR}/console-setup-linux-copyright-fonts.txt
  RESULT_VARIABLE unpacked)
if(NOT unpacked EQUAL 0)
  message(FATAL_ERROR "cannot read /usr/share/doc/console-setup-linux/copyright.fonts.gz")
endif()
install(DIRECTORY ${ZEBRANIUM_FONT_DIR}/ DESTINATION fonts)

configure_file(docs/windows-readme.txt README.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES LICENSE ${CMAKE_CURRENT_BINARY_DIR}/README.txt DESTINATION .)
