# pasmo assembles the Z80 depackers and libz80ex runs them; without either the
# Z80 parts are left out and everything else still builds. Sets ZIRP_Z80_TOOLS.
find_program(ZIRP_PASMO pasmo)
find_path(ZIRP_Z80EX_INCLUDE z80ex/z80ex.h)
find_library(ZIRP_Z80EX_LIBRARY z80ex)
find_library(ZIRP_Z80EX_DASM_LIBRARY z80ex_dasm)
# Debian's z80asm lists the depackers' instructions for the coverage test;
# without it that test is skipped.
find_program(ZIRP_Z80ASM z80asm)
if(ZIRP_PASMO AND ZIRP_Z80EX_INCLUDE AND ZIRP_Z80EX_LIBRARY AND ZIRP_Z80EX_DASM_LIBRARY)
  set(ZIRP_Z80_TOOLS ON)
else()
  set(ZIRP_Z80_TOOLS OFF)
endif()
