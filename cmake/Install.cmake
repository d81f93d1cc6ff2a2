# Installing: the programs, their desktop entries, icons, AppStream
# metainfo, manual pages and documents in the standard places, and a
# Debian package of it all through CPack.
include(GNUInstallDirs)

# The two window programs go to games, Debian's place for a demo (its
# desktop menus and users' shells find them there); attractor-sim, a tool
# for scripts and study, goes to bin, where every shell finds it (root's
# has no games folder on its path).
set(ATTRACTOR_GAMESDIR games CACHE STRING "Where the window programs are installed, below the prefix")
install(TARGETS attractor attractor-layers RUNTIME DESTINATION ${ATTRACTOR_GAMESDIR})
install(TARGETS attractor-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(ATTRACTOR_DATA ${PROJECT_SOURCE_DIR}/data)
find_program(GZIP gzip REQUIRED)
# The desktop entries run the programs by their full installed path, which
# is known only when installing (the prefix may be given then): a menu's
# PATH need not hold the games folder (root's does not).
install(
  CODE "foreach(entry IN ITEMS attractor attractor-layers)
  file(READ \"${ATTRACTOR_DATA}/\${entry}.desktop\" text)
  string(REPLACE \"@ATTRACTOR_GAMES_PATH@\" \"\${CMAKE_INSTALL_PREFIX}/${ATTRACTOR_GAMESDIR}\" text \"\${text}\")
  file(WRITE \"${PROJECT_BINARY_DIR}/data/\${entry}.desktop\" \"\${text}\")
  file(INSTALL \"${PROJECT_BINARY_DIR}/data/\${entry}.desktop\"
       DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\")
endforeach()")
foreach(size IN ITEMS 48 128 256)
  install(FILES ${ATTRACTOR_DATA}/icons/attractor-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME attractor.png)
endforeach()

configure_file(${ATTRACTOR_DATA}/org.example.attractor.metainfo.xml
               ${PROJECT_BINARY_DIR}/data/org.example.attractor.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/data/org.example.attractor.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The manual pages, with the version filled in and compressed as Debian has
# them: the window programs' in section 6 (games), attractor-sim's in 1
# (user commands), beside the folders the programs go to.
foreach(page_section IN ITEMS attractor.6 attractor-sim.1)
  string(REGEX REPLACE "^.*\\." "" section ${page_section})
  configure_file(${ATTRACTOR_DATA}/man/${page_section} ${PROJECT_BINARY_DIR}/data/man/${page_section} @ONLY)
  add_custom_command(
    OUTPUT ${PROJECT_BINARY_DIR}/data/man/${page_section}.gz
    COMMAND ${GZIP} -9 -n -c ${PROJECT_BINARY_DIR}/data/man/${page_section} >
            ${PROJECT_BINARY_DIR}/data/man/${page_section}.gz
    DEPENDS ${PROJECT_BINARY_DIR}/data/man/${page_section}
    COMMENT "Compressing the manual page ${page_section}")
  list(APPEND ATTRACTOR_MAN_PAGES ${PROJECT_BINARY_DIR}/data/man/${page_section}.gz)
  install(FILES ${PROJECT_BINARY_DIR}/data/man/${page_section}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
add_custom_target(attractor_man_pages ALL DEPENDS ${ATTRACTOR_MAN_PAGES})
# attractor-layers shares the page of attractor.
file(WRITE ${PROJECT_BINARY_DIR}/data/man/attractor-layers.6 ".so man6/attractor.6\n")
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/data/man/attractor-layers.6.gz
  COMMAND ${GZIP} -9 -n -c ${PROJECT_BINARY_DIR}/data/man/attractor-layers.6 >
          ${PROJECT_BINARY_DIR}/data/man/attractor-layers.6.gz
  DEPENDS ${PROJECT_BINARY_DIR}/data/man/attractor-layers.6)
add_custom_target(attractor_man_alias ALL DEPENDS ${PROJECT_BINARY_DIR}/data/man/attractor-layers.6.gz)
install(FILES ${PROJECT_BINARY_DIR}/data/man/attractor-layers.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/kept-behaviours.md
              ${PROJECT_SOURCE_DIR}/LICENSE ${ATTRACTOR_DATA}/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/data/changelog.gz
  COMMAND ${GZIP} -9 -n -c ${ATTRACTOR_DATA}/changelog > ${PROJECT_BINARY_DIR}/data/changelog.gz
  DEPENDS ${ATTRACTOR_DATA}/changelog)
add_custom_target(attractor_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/data/changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/data/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME attractor)
set(CPACK_PACKAGE_VENDOR "The attractor developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "A re-creation of a small interactive PC demonstration of the Lorenz attractor.
Two orbiters start from one point with their own parameters, and their paths
are drawn in sixteen-colour graphics, pass after pass, and heard as PC-speaker
tones. attractor-sim runs the same logic headless, exports both trajectories
exactly and records sessions as animated pictures.")
set(CPACK_PACKAGE_CONTACT "The attractor developers <attractor@example.org>")
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PROJECT_HOMEPAGE_URL}")
set(CPACK_STRIP_FILES ON)
include(CPack)
