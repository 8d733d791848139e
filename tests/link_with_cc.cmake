# Links the example host program with the C compiler alone, so that any use of
# the C++ runtime in the library shows up as an unresolved symbol.
#   cmake -DCC=... -DSOURCE=... -DINCLUDE=... -DARCHIVE=... -DOUTPUT=...
#         [-DFLAGS=...] [-DEMULATOR=words|separated|by|bars|]
#         -P link_with_cc.cmake
execute_process(
  COMMAND "${CC}" ${FLAGS} -I "${INCLUDE}" "${SOURCE}" "${ARCHIVE}" -o
          "${OUTPUT}"
  RESULT_VARIABLE exit_code)
if(NOT exit_code EQUAL 0)
  message(FATAL_ERROR "${CC} could not link ${SOURCE} with ${ARCHIVE}")
endif()
string(REPLACE "|" ";" emulator "${EMULATOR}")
execute_process(COMMAND ${emulator} "${OUTPUT}" 10.1.2.3 none 10/8
                RESULT_VARIABLE exit_code OUTPUT_QUIET)
if(NOT exit_code EQUAL 0)
  message(FATAL_ERROR "${OUTPUT} denied 10.1.2.3 under 10/8")
endif()
