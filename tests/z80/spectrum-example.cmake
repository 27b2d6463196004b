# The Spectrum example (examples/spectrum) played in Fuse for every depacker
# and layout, and every Z80 source assembled by both pasmo and z80asm; each
# is skipped, with its reason, where its tools are missing.
add_test(NAME SpectrumExample.EveryDepackerInFuse
  COMMAND ${PROJECT_SOURCE_DIR}/examples/spectrum/run-every-build $<TARGET_FILE:zirp>)
set_tests_properties(SpectrumExample.EveryDepackerInFuse PROPERTIES
  ENVIRONMENT "OUT_ROOT=${CMAKE_CURRENT_BINARY_DIR}/spectrum-example;JOBS=4"
  SKIP_RETURN_CODE 77 TIMEOUT 600)
add_test(NAME Z80Sources.SameBytesFromPasmoAndZ80asm
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/check-two-assemblers ${PROJECT_SOURCE_DIR} $<TARGET_FILE:zirp>
          ${CMAKE_CURRENT_BINARY_DIR}/two-assemblers)
set_tests_properties(Z80Sources.SameBytesFromPasmoAndZ80asm PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)
