# z80run given too little to run shows its usage on standard error and fails
# with status 1, so a script that calls it wrongly stops there.
foreach(args "" "-r" "-r;x;d.bin;-hst;f" "d.bin;-hst")
  execute_process(COMMAND ${Z80RUN} ${args} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE said)
  if(NOT status EQUAL 1 OR NOT said MATCHES "^usage: z80run" OR NOT out STREQUAL "")
    message(FATAL_ERROR "z80run ${args}: status ${status}\nstandard output:\n${out}\nstandard error:\n${said}")
  endif()
endforeach()
