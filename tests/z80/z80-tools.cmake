# pasmo assembles the Z80 depackers and libz80ex runs them; without either the
# Z80 parts are left out and everything else still builds. Sets ZIRP_Z80_TOOLS.
find_program(ZIRP_PASMO pasmo)
find_path(ZIRP_Z80EX_INCLUDE z80ex/z80ex.h)
find_library(ZIRP_Z80EX_LIBRARY z80ex)
if(ZIRP_PASMO AND ZIRP_Z80EX_INCLUDE AND ZIRP_Z80EX_LIBRARY)
  set(ZIRP_Z80_TOOLS ON)
else()
  set(ZIRP_Z80_TOOLS OFF)
endif()
