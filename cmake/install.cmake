# SPDX-License-Identifier: GPL-2.0-or-later
# What `cmake --install` puts where, laid out as Debian lays out a game: the
# show and the runner in games/, the authoring tools in bin/, the show's ten
# files in share/games/zebranium/, with a desktop entry, icons, AppStream
# metainfo and a manual page for every program. Only the programs and what the
# build writes for them are installed, so no test or benchmark is needed.
include(GNUInstallDirs)

set(ZEBRANIUM_INSTALL_GAMESDIR "games"
  CACHE STRING "Where the show and the runner are installed, under the prefix")
set(ZEBRANIUM_INSTALL_GAMEDATADIR "${CMAKE_INSTALL_DATAROOTDIR}/games/zebranium"
  CACHE STRING "Where the show's files are installed, under the prefix")

# The programs find the installed files from the folder they run from.
foreach(dir GAMESDIR GAMEDATADIR)
  cmake_path(ABSOLUTE_PATH ZEBRANIUM_INSTALL_${dir} BASE_DIRECTORY ${CMAKE_INSTALL_PREFIX}
    OUTPUT_VARIABLE installed_${dir})
endforeach()
file(RELATIVE_PATH ZEBRANIUM_GAMES_TO_DATA ${installed_GAMESDIR} ${installed_GAMEDATADIR})
target_compile_definitions(zebranium_files PRIVATE
  ZEBRANIUM_INSTALLED_DATA="${ZEBRANIUM_GAMES_TO_DATA}")

# Each program with the section of its manual page.
set(ZEBRANIUM_GAMES zebranium zebranium-render)
set(ZEBRANIUM_TOOLS zebranium-picture zebranium-sprites zebranium-scene zebranium-fly
  zebranium-contactsheet zebranium-depthcheck zebranium-assetgen zebranium-pack zebranium-check)

install(TARGETS ${ZEBRANIUM_GAMES} RUNTIME DESTINATION ${ZEBRANIUM_INSTALL_GAMESDIR})
install(TARGETS ${ZEBRANIUM_TOOLS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual pages carry the project's version.
foreach(program ${ZEBRANIUM_GAMES} ${ZEBRANIUM_TOOLS})
  if(program IN_LIST ZEBRANIUM_GAMES)
    set(page ${program}.6)
  else()
    set(page ${program}.1)
  endif()
  configure_file(docs/man/${page} man/${page} @ONLY)
  string(REGEX REPLACE ".*\\." "man" section_dir ${page})
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/man/${page}
    DESTINATION ${CMAKE_INSTALL_MANDIR}/${section_dir})
endforeach()

# The ten files the generator writes into the build's data folder.
get_directory_property(ZEBRANIUM_ASSET_FILES DIRECTORY tools/assetgen DEFINITION ASSET_FILES)
if(NOT ZEBRANIUM_ASSET_FILES)
  message(FATAL_ERROR "tools/assetgen names no files of the show to install")
endif()
install(FILES ${ZEBRANIUM_ASSET_FILES} DESTINATION ${ZEBRANIUM_INSTALL_GAMEDATADIR})

# The icons, painted by the generator from the show's title picture into
# icons/NxN/apps/ (the build's 256-pixel one stands for them all).
set(ZEBRANIUM_ICON_DIR ${CMAKE_CURRENT_BINARY_DIR}/icons)
add_custom_command(
  OUTPUT ${ZEBRANIUM_ICON_DIR}/256x256/apps/zebranium.png
  COMMAND zebranium-assetgen --icons ${ZEBRANIUM_ICON_DIR}
  DEPENDS zebranium-assetgen
  COMMENT "Painting the program's icons"
  VERBATIM)
add_custom_target(zebranium_icons ALL DEPENDS ${ZEBRANIUM_ICON_DIR}/256x256/apps/zebranium.png)
install(DIRECTORY ${ZEBRANIUM_ICON_DIR}/ DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor
  FILES_MATCHING PATTERN "zebranium.png")

install(FILES desktop/org.zebranium.Zebranium.desktop
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES desktop/org.zebranium.Zebranium.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
