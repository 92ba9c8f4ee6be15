# The Debian package (cpack -G DEB) of the installed layout that the install
# rules describe.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavolin)
set(CPACK_PACKAGE_VENDOR "Vornat")
set(CPACK_PACKAGE_CONTACT "Tavolin maintainers <tavolin@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Static HTML index pages of a folder tree")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Tavolin publishes a folder tree as static HTML index pages. A project describes the "
    "listing (filters, order, layout, columns, links, formats, texts and colours); the window "
    "edits and runs it, and tabulet --run generates a saved project unattended (cron or the "
    "systemd timer).")
set(CPACK_PACKAGE_INSTALL_DIRECTORY /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Install into the package's root with DESTDIR under the prefix /usr, so that
# CMAKE_INSTALL_PREFIX is /usr while installing (the systemd units, written at
# install time, name /usr/bin/tabulet).
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Library dependencies are read from the program and the window module (Qt's
# libraries are the module's) by dpkg-shlibdeps. The window opens pages through xdg-open and shows German standard buttons from
# Qt's own translations; both are welcome, neither is needed.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libcurl is opened by the update check when it first asks (dlopen), so no
# library dependency names it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4")
if(TAVOLIN_WINDOW)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, qt6-translations-l10n")
endif()
set(CPACK_STRIP_FILES ON)
include(CPack)

# The package of this build folder, unpacked into a scratch root and run.
if(TAVOLIN_TESTS AND NOT TAVOLIN_FUZZ)
  add_test(NAME package_check
           COMMAND ${CMAKE_SOURCE_DIR}/scripts/package-check --build ${CMAKE_BINARY_DIR})
  set_tests_properties(package_check PROPERTIES TIMEOUT 120)
endif()
