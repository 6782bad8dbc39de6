# The Debian package of both programs, made by CPack from the install rules:
#   cpack -G DEB --config BUILD/CPackConfig.cmake   (or: cmake --build BUILD --target package)
# gives BUILD/package/quavedit_VERSION_ARCH.deb; the test command runs
# lintian on it (tests/package/lint_package.sh). The version is the project's
# one version number, the same that --version prints.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quavedit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quavrel")
set(CPACK_PACKAGE_CONTACT "Quavrel tools team <tools@quavrel.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "maintain SONGS.DAT, the song file of the Quavrel music quiz game")
# One string, its lines kept short for the package's Description field.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "quavedit adds, lists, prints and deletes songs in SONGS.DAT from a menu\n"
  "at a terminal. quavsongs exports the songs to CSV or JSON Lines, imports\n"
  "them back, checks and repairs a damaged song file, changes one song at a\n"
  "time, and serves a web editor of the songs to a browser on this machine\n"
  "(quavsongs serve). All of them take the same lock and replace the file\n"
  "safely.")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

# Debian's own file name, quavedit_VERSION_ARCH.deb, and its Depends line
# worked out by dpkg-shlibdeps (dpkg-dev) from the libraries the programs link.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
# utils, not games: the package holds tools for a game's data, not the game
# (lintian rejects games without a game in /usr/games).
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
