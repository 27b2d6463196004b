# The two files of /usr/share/doc/zirp that only the Debian package has: the
# copyright file (the licence in Debian's machine-readable form, made from
# LICENSE) and the compressed changelog. They are in a component of their
# own, left out of `cmake --install`; CPack's DEB build adds it.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE ZIRP_LICENSE)
if(NOT ZIRP_LICENSE MATCHES "Copyright \\(c\\) ([^\n]+)\n+(.+[^\n])\n*$")
  message(FATAL_ERROR "LICENSE: no \"Copyright (c) ...\" line followed by the licence text")
endif()
set(ZIRP_COPYRIGHT_HOLDER "${CMAKE_MATCH_1}")
# A field's continuation lines start with a blank, an empty line is " .".
string(REGEX REPLACE "\n" "\n " ZIRP_LICENSE_FIELD " ${CMAKE_MATCH_2}")
string(REGEX REPLACE "\n \n" "\n .\n" ZIRP_LICENSE_FIELD "${ZIRP_LICENSE_FIELD}")
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/debian/copyright @ONLY CONTENT [=[
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: zirp

Files: *
Copyright: @ZIRP_COPYRIGHT_HOLDER@
License: Zlib
@ZIRP_LICENSE_FIELD@
]=])

if(NOT ZIRP_GZIP)
  return()
endif()
configure_file(cmake/debian/changelog.in ${PROJECT_BINARY_DIR}/debian/changelog @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/debian/changelog.gz
  COMMAND ${ZIRP_GZIP} -9nkf changelog
  DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/debian
  VERBATIM)
add_custom_target(zirp_debian_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog.gz)

install(FILES ${PROJECT_BINARY_DIR}/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)
