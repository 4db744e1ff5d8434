# Installing WENDRIL (make install, make uninstall) and its Debian package (make deb).
include(GNUInstallDirs)

install(TARGETS wendril RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Made when configuring, so that an install needs nothing built but the program.
configure_file(${CMAKE_CURRENT_LIST_DIR}/wendril.6.in ${CMAKE_BINARY_DIR}/dist/wendril.6 @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${CMAKE_BINARY_DIR}/dist/changelog @ONLY)
foreach(page wendril.6 changelog)
  # -n: no name or time stamp inside, so the package is the same from one build to the next.
  execute_process(COMMAND gzip -9 -n -c ${CMAKE_BINARY_DIR}/dist/${page}
    OUTPUT_FILE ${CMAKE_BINARY_DIR}/dist/${page}.gz COMMAND_ERROR_IS_FATAL ANY)
endforeach()

install(FILES ${CMAKE_BINARY_DIR}/dist/wendril.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/wendril.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 48 128 256)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/icons/wendril-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME wendril.png)
endforeach()
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${CMAKE_BINARY_DIR}/dist/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME wendril)
set(CPACK_PACKAGE_VENDOR "The WENDRIL developers")
set(CPACK_PACKAGE_CONTACT "WENDRIL developer <dev@wendril.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "random hexagonal maze drawn as a shaded relief")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "WENDRIL asks for a seed, carves a random maze of 111 hexagonal cells from
it, raises the maze into a relief of walls and draws it as a shaded 3D
picture of 640 x 200 two-colour pixels, grey levels made by ordered
dithering. Press S and the solution is drawn over it as a checkerboard.
.
The picture is shown in a window (SDL2), in the terminal (libchafa: sixel,
kitty graphics or Unicode blocks), or saved to a .pbm or .png file.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Not "games": those belong in /usr/games, which is not on root's PATH.
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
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
    COMMAND ${dist_tests}/test_install.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR} ${PROJECT_VERSION})
  add_test(NAME Install.DebianPackage
    COMMAND ${dist_tests}/test_package.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR} ${PROJECT_VERSION})
  # Both install from this build tree, which notes each install in it.
  set_tests_properties(Install.IntoATemporaryDestdirAndOutAgain Install.DebianPackage
    PROPERTIES RESOURCE_LOCK install_from_build_tree)
  add_test(NAME Install.ReadmePicturesAndIconsAreTheProgramsOwn
    COMMAND ${dist_tests}/test_pictures.sh $<TARGET_FILE:wendril> ${CMAKE_SOURCE_DIR})
endif()
