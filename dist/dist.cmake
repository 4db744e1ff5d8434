# Installing WENDRIL (make install, make uninstall) and its Debian package (make deb).
include(GNUInstallDirs)

# The project's home, where problems are reported: the one place to change it. The package, the
# man page and the AppStream metainfo take it from here; a test holds the README to it, and make
# debian-check debian/ (control, copyright, upstream/metadata). (A placeholder until the project
# has a public home.)
set(WENDRIL_HOMEPAGE "https://wendril.example.org")
set(WENDRIL_BUG_TRACKER "${WENDRIL_HOMEPAGE}/issues")
set(WENDRIL_SCREENSHOTS "${WENDRIL_HOMEPAGE}/docs")
# The AppStream id; the desktop entry is installed under the same name, as AppStream wants.
set(WENDRIL_APP_ID io.github.wendril.wendril)

# A game: Debian puts the program in games/ (/usr/games for the package). Elsewhere, such as
# /usr/local or $HOME/.local, bin/ is the folder on every user's PATH, root's included.
set(WENDRIL_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR} CACHE STRING "Where the program is installed, under the prefix")
install(TARGETS wendril wendril-book RUNTIME DESTINATION ${WENDRIL_INSTALL_BINDIR})
# The installed programs carry no compiler notes (the .comment section), as Debian's do.
# (bindir= may give an absolute folder.)
if(IS_ABSOLUTE "${WENDRIL_INSTALL_BINDIR}")
  set(installed_dir "${WENDRIL_INSTALL_BINDIR}")
else()
  set(installed_dir "\${CMAKE_INSTALL_PREFIX}/${WENDRIL_INSTALL_BINDIR}")
endif()
foreach(program wendril wendril-book)
  install(CODE "execute_process(COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment
    \"\$ENV{DESTDIR}${installed_dir}/${program}\" COMMAND_ERROR_IS_FATAL ANY)")
endforeach()

# Made when configuring, so that an install needs nothing built but the program.
# The date of this version, for the man page and the metainfo's release list (the changelog's too).
set(WENDRIL_RELEASE_DATE 2026-12-22)
configure_file(${CMAKE_CURRENT_LIST_DIR}/wendril.6.in ${CMAKE_BINARY_DIR}/dist/wendril.6 @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/wendril-book.6.in ${CMAKE_BINARY_DIR}/dist/wendril-book.6 @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/wendril.metainfo.xml.in
  ${CMAKE_BINARY_DIR}/dist/${WENDRIL_APP_ID}.metainfo.xml @ONLY)
foreach(page wendril.6 wendril-book.6)
  # -n: no name or time stamp inside, so the package is the same from one build to the next.
  execute_process(COMMAND gzip -9 -n -c ${CMAKE_BINARY_DIR}/dist/${page}
    OUTPUT_FILE ${CMAKE_BINARY_DIR}/dist/${page}.gz COMMAND_ERROR_IS_FATAL ANY)
endforeach()

install(FILES ${CMAKE_BINARY_DIR}/dist/wendril.6.gz ${CMAKE_BINARY_DIR}/dist/wendril-book.6.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
# The desktop entry and its launcher (LIBEXECDIR/wendril/wendril-launch), made at install time.
set(WENDRIL_DIST_SOURCE ${CMAKE_CURRENT_LIST_DIR})
if(IS_ABSOLUTE "${CMAKE_INSTALL_DATADIR}")
  set(WENDRIL_DESKTOP_DIR "${CMAKE_INSTALL_DATADIR}/applications")
else()
  set(WENDRIL_DESKTOP_DIR "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/menu.cmake.in ${CMAKE_BINARY_DIR}/dist/menu.cmake @ONLY)
install(SCRIPT ${CMAKE_BINARY_DIR}/dist/menu.cmake)
install(FILES ${CMAKE_BINARY_DIR}/dist/${WENDRIL_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 48 128 256)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/icons/wendril-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME wendril.png)
endforeach()
# The package's copyright and changelog are debian/'s, which dh installs itself; make install has no
# use for them, so only make deb's package (scripts/deb-build) asks for them here.
option(WENDRIL_DEBIAN_DOCS "Install debian/copyright and debian/changelog, as a Debian package has them" OFF)
if(WENDRIL_DEBIAN_DOCS)
  execute_process(COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/debian/changelog
    OUTPUT_FILE ${CMAKE_BINARY_DIR}/dist/changelog.Debian.gz COMMAND_ERROR_IS_FATAL ANY)
  install(FILES ${CMAKE_SOURCE_DIR}/debian/copyright ${CMAKE_BINARY_DIR}/dist/changelog.Debian.gz
    DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME wendril)
set(CPACK_PACKAGE_VENDOR "The WENDRIL developers")
set(CPACK_PACKAGE_CONTACT "WENDRIL developers <dev@wendril.invalid>")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${WENDRIL_HOMEPAGE})
# The description is debian/control's: its first line the summary, the rest as it stands there.
file(STRINGS ${CMAKE_SOURCE_DIR}/debian/control control_lines)
set(description_lines)
set(in_description OFF)
foreach(line IN LISTS control_lines)
  if(line MATCHES "^Description: (.*)$")
    set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_MATCH_1}")
    set(in_description ON)
  elseif(in_description AND line MATCHES "^ (.*)$")
    list(APPEND description_lines "${CMAKE_MATCH_1}")
  else()
    set(in_description OFF)
  endif()
endforeach()
list(JOIN description_lines "\n" CPACK_DEBIAN_PACKAGE_DESCRIPTION)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# The package's version is debian/changelog's: this version of the project and the revision.
file(STRINGS ${CMAKE_SOURCE_DIR}/debian/changelog changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^wendril \\(${PROJECT_VERSION}-([^)]+)\\) ")
  message(FATAL_ERROR "debian/changelog: its last entry is not of version ${PROJECT_VERSION}: ${changelog_top}")
endif()
set(CPACK_DEBIAN_PACKAGE_RELEASE ${CMAKE_MATCH_1})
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
# wendril-book lays its text out in DejaVu Sans.
list(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS fonts-dejavu-core)
string(REPLACE ";" ", " CPACK_DEBIAN_PACKAGE_DEPENDS "${CPACK_DEBIAN_PACKAGE_DEPENDS}")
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
  add_test(NAME Install.TheMenusLauncherCleansUpAndKeepsFailuresOnScreen
    COMMAND ${dist_tests}/launcher_test.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
  add_test(NAME Install.AgainAndOverAnOlderOneThenUninstallHeldToThePrefix
    COMMAND ${dist_tests}/uninstall_test.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
  set_tests_properties(Install.DebianPackage PROPERTIES SKIP_RETURN_CODE 77)
  add_test(NAME Install.ReadmePicturesAndIconsAreTheProgramsOwn
    COMMAND ${dist_tests}/pictures_test.sh $<TARGET_FILE:wendril> ${CMAKE_SOURCE_DIR})
  add_test(NAME Install.ManPageExamplesDoWhatTheySay
    COMMAND ${dist_tests}/man_examples_test.sh $<TARGET_FILE:wendril> ${CMAKE_BINARY_DIR}/dist/wendril.6
      ${CMAKE_SOURCE_DIR})
  # A copy of the tree, in a folder whose path has a space and a part starting with "-".
  add_test(NAME DevScripts.ArgumentsPathsLocksAndUninstall
    COMMAND ${dist_tests}/scripts_test.sh ${CMAKE_SOURCE_DIR})
  # Each installs from this build folder, where cmake --install leaves its own list for a moment:
  # one at a time.
  set_tests_properties(Install.IntoATemporaryDestdirAndOutAgain Install.TheMenusLauncherCleansUpAndKeepsFailuresOnScreen
    Install.AgainAndOverAnOlderOneThenUninstallHeldToThePrefix PROPERTIES RESOURCE_LOCK install_from_build)
  set_tests_properties(DevScripts.ArgumentsPathsLocksAndUninstall PROPERTIES TIMEOUT 900 SKIP_RETURN_CODE 77)
endif()
