# What `cmake --install` puts where. On Linux (GNUInstallDirs): the program
# in bin/, its manual page in share/man/man1/, the Z80 depackers in
# share/zirp/z80/, the README and the licence in share/doc/zirp/. A Windows
# build installs flat, as its zip is unpacked: zirp.exe, z80\, README.md and
# LICENSE.txt side by side, and no manual page.
include(GNUInstallDirs)

# Every depacker source of z80/, whatever builds there are.
file(GLOB ZIRP_Z80_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/z80/*.asm)

if(WIN32)
  install(TARGETS zirp RUNTIME DESTINATION .)
  install(FILES ${ZIRP_Z80_SOURCES} DESTINATION z80)
  install(FILES README.md DESTINATION .)
  install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)
  return()
endif()

install(TARGETS zirp RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${ZIRP_Z80_SOURCES} DESTINATION ${CMAKE_INSTALL_DATADIR}/zirp/z80)
install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The manual page carries the project's version in its header line. It is
# installed compressed as Debian wants it (-n: no name or time stamp, so the
# same page gives the same bytes), or plain where there is no gzip.
configure_file(doc/zirp.1 ${PROJECT_BINARY_DIR}/doc/zirp.1 @ONLY)
find_program(ZIRP_GZIP gzip)
if(ZIRP_GZIP)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/doc/zirp.1.gz
    COMMAND ${ZIRP_GZIP} -9nkf zirp.1
    DEPENDS ${PROJECT_BINARY_DIR}/doc/zirp.1
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/doc
    VERBATIM)
  add_custom_target(zirp_manual ALL DEPENDS ${PROJECT_BINARY_DIR}/doc/zirp.1.gz)
  install(FILES ${PROJECT_BINARY_DIR}/doc/zirp.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  install(FILES ${PROJECT_BINARY_DIR}/doc/zirp.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
