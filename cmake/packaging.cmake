# CPack: `cpack -G DEB` in a Linux build makes zirp_<version>_<arch>.deb,
# `cpack -G ZIP` in the mingw-w64 build zirp-<version>-win64.zip, both of
# what cmake/install.cmake installs. The version is the project's.
set(ZIRP_PACKAGE_MAINTAINER "the zirp developers <zirp@example.org>" CACHE STRING
  "Maintainer of the Debian package, \"name <address>\"")

set(CPACK_PACKAGE_NAME zirp)
set(CPACK_PACKAGE_VENDOR "the zirp developers")
set(CPACK_PACKAGE_CONTACT "${ZIRP_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "optimal cross-packer for ZX Spectrum MegaLZ, Hrum and Hrust files")
# Debian shows the lines as they are: none may be longer than 80 columns.
set(CPACK_PACKAGE_DESCRIPTION [=[
zirp packs a file on a desktop machine (a screen, code, music, a font) into
one of three LZ formats of the ZX Spectrum, MegaLZ, Hrum 3.5 or Hrust 1.x,
with the fewest bits the format allows, so that a Z80 depacker unpacks it on
the Spectrum; zirp -d depacks such files again. Z80 depackers for every
layout zirp writes come with it, in /usr/share/zirp/z80, under the zlib
licence, ready to be included in a Spectrum program.]=])
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
# Directories as Debian wants them (0755), whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if(WIN32)
  # CPack names it zirp-<version>-win64.zip, with one folder of that name inside.
  set(CPACK_GENERATOR ZIP)
else()
  include(cmake/debian.cmake)
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # Depends: from the libraries the stripped binary links, by dpkg-shlibdeps.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  # The whole install, and the files only a Debian package has (cmake/debian.cmake).
  set(CPACK_INSTALL_CMAKE_PROJECTS
    "${PROJECT_BINARY_DIR};zirp;ALL;/"
    "${PROJECT_BINARY_DIR};zirp;debian;/")
endif()

include(CPack)
