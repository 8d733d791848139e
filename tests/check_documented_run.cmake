# Runs netmask-check on the example rule file as the README and the manual
# page show it, and fails unless both show exactly what it prints: the README
# indented by four spaces, the manual page in a literal display.
#   cmake -DTOOL=... -DSOURCE_DIR=... [-DEMULATOR=words|separated|by|bars|]
#         -P check_documented_run.cmake
string(REPLACE "|" ";" emulator "${EMULATOR}")
execute_process(
  COMMAND ${emulator} "${TOOL}" -f doc/example.rules --address 10.20.30.40
  WORKING_DIRECTORY "${SOURCE_DIR}"
  RESULT_VARIABLE exit_code
  OUTPUT_VARIABLE output)
if(NOT exit_code EQUAL 2)
  message(FATAL_ERROR "exit status ${exit_code}, expected 2 (ANY fails closed)")
endif()
string(REGEX REPLACE "\n$" "" output "${output}")

file(READ "${SOURCE_DIR}/README.md" readme)
string(REPLACE "\n" "\n    " indented "    ${output}")
string(FIND "${readme}" "${indented}\n" found)
if(found EQUAL -1)
  message(FATAL_ERROR "README.md does not show what netmask-check prints:\n"
                      "${indented}")
endif()

file(READ "${SOURCE_DIR}/doc/netmask-check.1" manual)
string(FIND "${manual}" "${output}\n" found)
if(found EQUAL -1)
  message(FATAL_ERROR "netmask-check.1 does not show what it prints:\n"
                      "${output}")
endif()
