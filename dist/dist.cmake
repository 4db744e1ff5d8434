# Installing WENDRIL (make install, make uninstall) and its Debian package (make deb).
include(GNUInstallDirs)

# The project's home, where problems are reported: the one place to change it. The package, the
# man page, the copyright file and the AppStream metainfo take it from here; a test holds the
# README to it. (A placeholder until the project has a public home.)
set(WENDRIL_HOMEPAGE "https://wendril.example.org")
set(WENDRIL_BUG_TRACKER "${WENDRIL_HOMEPAGE}/issues")
set(WENDRIL_SCREENSHOTS "${WENDRIL_HOMEPAGE}/docs")
# The AppStream id; the desktop entry is installed under the same name, as AppStream wants.
set(WENDRIL_APP_ID io.github.wendril.wendril)

# A game: Debian puts the program in games/ (/usr/games for the package). Elsewhere, such as
# /usr/local or $HOME/.local, bin/ is the folder on every user's PATH, root's included.
set(WENDRIL_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR} CACHE STRING "Where the program is installed, under the prefix")
install(TARGETS wendril RUNTIME DESTINATION ${WENDRIL_INSTALL_BINDIR})
# The installed program carries no compiler notes (the .comment section), as Debian's do.
install(CODE "execute_process(COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment
  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${WENDRIL_INSTALL_BINDIR}/wendril\" COMMAND_ERROR_IS_FATAL ANY)")

# Made when configuring, so that an install needs nothing built but the program.
# The date of this version, for the man page and the metainfo's release list (the changelog's too).
set(WENDRIL_RELEASE_DATE 2026-12-22)
configure_file(${CMAKE_CURRENT_LIST_DIR}/wendril.6.in ${CMAKE_BINARY_DIR}/dist/wendril.6 @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${CMAKE_BINARY_DIR}/dist/changelog @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${CMAKE_BINARY_DIR}/dist/copyright @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/wendril.metainfo.xml.in
  ${CMAKE_BINARY_DIR}/dist/${WENDRIL_APP_ID}.metainfo.xml @ONLY)
foreach(page wendril.6 changelog)
  # -n: no name or time stamp inside, so the package is the same from one build to the next.
  execute_process(COMMAND gzip -9 -n -c ${CMAKE_BINARY_DIR}/dist/${page}
    OUTPUT_FILE ${CMAKE_BINARY_DIR}/dist/${page}.gz COMMAND_ERROR_IS_FATAL ANY)
endforeach()

install(FILES ${CMAKE_BINARY_DIR}/dist/wendril.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/wendril.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
  RENAME ${WENDRIL_APP_ID}.desktop)
install(FILES ${CMAKE_BINARY_DIR}/dist/${WENDRIL_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 48 128 256)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/icons/wendril-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME wendril.png)
endforeach()
install(FILES ${CMAKE_BINARY_DIR}/dist/copyright ${CMAKE_BINARY_DIR}/dist/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME wendril)
set(CPACK_PACKAGE_VENDOR "The WENDRIL developers")
set(CPACK_PACKAGE_CONTACT "WENDRIL developers <dev@wendril.invalid>")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${WENDRIL_HOMEPAGE})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "random hexagonal maze drawn as a shaded relief")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "WENDRIL asks for a seed, carves a random maze of 111 hexagonal cells from
it, raises the maze into a relief of walls and draws it as a shaded 3D
picture of 640 x 200 two-colour pixels, grey levels made by ordered
dithering. Press S and the solution is drawn over it as a checkerboard.
.
The picture is shown in a window (SDL2), in the terminal (libchafa: sixel,
kitty graphics or Unicode blocks), or saved to a .pbm or .png file.
.
Problems are reported at ${WENDRIL_BUG_TRACKER}.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends: what the program links, found by dpkg-shlibdeps, and libpng when the program opens it
# itself: a .png screen file is no lesser feature than a .pbm. SDL2 and libchafa, opened at run time
# only for a window or a terminal picture, are recommended.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(WENDRIL_PNG_AT_RUN_TIME)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libpng16-16 (>= 1.6.2)")
endif()
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsdl2-2.0-0, libchafa0")
# cpack and `make install` build only what they install, not the tests.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
include(CPack)

# Checks of what is installed and shipped; the sanitizer build ships nothing.
if(build_tests AND NOT WENDRIL_SANITIZE)
  set(dist_tests ${CMAKE_SOURCE_DIR}/tests/dist)
  add_test(NAME Install.IntoATemporaryDestdirAndOutAgain
    COMMAND ${dist_tests}/install_test.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR} ${PROJECT_VERSION}
      ${WENDRIL_INSTALL_BINDIR})
  # The package make deb built, apart, with Debian's flags; make test builds it before the tests.
  add_test(NAME Install.DebianPackage
    COMMAND ${dist_tests}/package_test.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR} ${PROJECT_VERSION}
      ${WENDRIL_HOMEPAGE})
  set_tests_properties(Install.DebianPackage PROPERTIES SKIP_RETURN_CODE 77)
  add_test(NAME Install.ReadmePicturesAndIconsAreTheProgramsOwn
    COMMAND ${dist_tests}/pictures_test.sh $<TARGET_FILE:wendril> ${CMAKE_SOURCE_DIR})
  add_test(NAME Install.ManPageExamplesDoWhatTheySay
    COMMAND ${dist_tests}/man_examples_test.sh $<TARGET_FILE:wendril> ${CMAKE_BINARY_DIR}/dist/wendril.6
      ${CMAKE_SOURCE_DIR})
  # A copy of the tree, in a folder whose path has a space and a part starting with "-".
  add_test(NAME DevScripts.ArgumentsPathsLocksAndUninstall
    COMMAND ${dist_tests}/scripts_test.sh ${CMAKE_SOURCE_DIR})
  set_tests_properties(DevScripts.ArgumentsPathsLocksAndUninstall PROPERTIES TIMEOUT 900 SKIP_RETURN_CODE 77)
endif()
