# Assembles every build of every Z80 depacker in every layout into
# ${CMAKE_BINARY_DIR}/z80 (target z80_depackers, the list ZIRP_Z80_BINARIES);
# the tests, the benchmark and the Z80 fuzz target run them. Needs
# z80-tools.cmake first.
# Every format's layouts as the includer's switches: name, BITS16, BIGEND, ZXHEADER
# (ZXHEADER is left out for MegaLZ, which has no header).
set(ZIRP_Z80_LAYOUTS_megalz "8 0 0 -" "16le 1 0 -" "16be 1 1 -")
set(ZIRP_Z80_LAYOUTS_hrum "16le 1 0 0" "16le-zxh 1 0 1" "8 0 0 0" "16be 1 1 0")
set(ZIRP_Z80_LAYOUTS_hrust "16le 1 0 0" "16le-zxh 1 0 1" "8 0 0 0" "16be 1 1 0")

set(ZIRP_Z80_DIR ${CMAKE_BINARY_DIR}/z80)
set(ZIRP_Z80_SOURCE_DIR ${PROJECT_SOURCE_DIR}/z80)
# A source added later reruns CMake, which then assembles it.
file(GLOB ZIRP_Z80_SOURCES CONFIGURE_DEPENDS ${ZIRP_Z80_SOURCE_DIR}/*.asm)

set(ZIRP_Z80_BINARIES)
foreach(format megalz hrum hrust)
  foreach(build fast compact small)
    set(source ${ZIRP_Z80_SOURCE_DIR}/${format}-${build}.asm)
    if(NOT EXISTS ${source})
      message(STATUS "Z80 depacker ${format}-${build}: no source z80/${format}-${build}.asm yet, skipped")
      continue()
    endif()
    foreach(layout IN LISTS ZIRP_Z80_LAYOUTS_${format})
      separate_arguments(switches UNIX_COMMAND "${layout}")
      list(GET switches 0 name)
      list(GET switches 1 bits16)
      list(GET switches 2 bigend)
      list(GET switches 3 zxheader)
      set(stem ${format}-${build}-${name})
      set(content "BITS16: EQU ${bits16}\nBIGEND: EQU ${bigend}\n")
      if(NOT zxheader STREQUAL "-")
        string(APPEND content "ZXHEADER: EQU ${zxheader}\n")
      endif()
      string(APPEND content "        ORG 0x0200\n        INCLUDE \"${source}\"\n")
      # Written only when it changes, so an unchanged wrapper does not reassemble.
      file(CONFIGURE OUTPUT ${ZIRP_Z80_DIR}/${stem}.asm CONTENT "${content}")
      # Assembled under a temporary name: a failed run leaves no binary behind.
      add_custom_command(
        OUTPUT ${ZIRP_Z80_DIR}/${stem}.bin
        COMMAND ${ZIRP_PASMO} --bin ${ZIRP_Z80_DIR}/${stem}.asm ${ZIRP_Z80_DIR}/${stem}.bin.part
        COMMAND ${CMAKE_COMMAND} -E rename ${ZIRP_Z80_DIR}/${stem}.bin.part ${ZIRP_Z80_DIR}/${stem}.bin
        DEPENDS ${ZIRP_Z80_DIR}/${stem}.asm ${source}
        WORKING_DIRECTORY ${ZIRP_Z80_SOURCE_DIR}
        COMMENT "Assembling ${stem}.bin"
        VERBATIM)
      list(APPEND ZIRP_Z80_BINARIES ${ZIRP_Z80_DIR}/${stem}.bin)
      if(ZIRP_Z80ASM)
        # The listing and labels for the coverage test; z80asm's own binary is
        # not used (the test checks that the listing's bytes are pasmo's).
        add_custom_command(
          OUTPUT ${ZIRP_Z80_DIR}/${stem}.lst ${ZIRP_Z80_DIR}/${stem}.lab
          COMMAND ${ZIRP_Z80ASM} --list=${ZIRP_Z80_DIR}/${stem}.lst --label=${ZIRP_Z80_DIR}/${stem}.lab
                  -o ${ZIRP_Z80_DIR}/${stem}.z80asm.bin ${ZIRP_Z80_DIR}/${stem}.asm
          DEPENDS ${ZIRP_Z80_DIR}/${stem}.asm ${source}
          WORKING_DIRECTORY ${ZIRP_Z80_SOURCE_DIR}
          COMMENT "Listing ${stem}.lst"
          VERBATIM)
        list(APPEND ZIRP_Z80_BINARIES ${ZIRP_Z80_DIR}/${stem}.lst)
      endif()
    endforeach()
  endforeach()
endforeach()
add_custom_target(z80_depackers ALL DEPENDS ${ZIRP_Z80_BINARIES})
