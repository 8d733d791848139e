# Links the static archive into a shared object with the C compiler, as a
# plugin's build would, and loads it with dlopen from a host program.
#   cmake -DCC=... -DINCLUDE=... -DARCHIVE=... -DSOURCES=... -DWORK=...
#         [-DEMULATOR=words|separated|by|bars|] -P link_into_plugin.cmake
file(MAKE_DIRECTORY "${WORK}")
execute_process(
  COMMAND "${CC}" -fPIC -shared -I "${INCLUDE}" "${SOURCES}/plugin.c"
          "${ARCHIVE}" -o "${WORK}/plugin.so"
  RESULT_VARIABLE exit_code)
if(NOT exit_code EQUAL 0)
  message(FATAL_ERROR "${CC} could not link ${ARCHIVE} into a shared object")
endif()
execute_process(
  COMMAND "${CC}" "${SOURCES}/plugin_host.c" -o "${WORK}/plugin_host" -ldl
  RESULT_VARIABLE exit_code)
if(NOT exit_code EQUAL 0)
  message(FATAL_ERROR "${CC} could not build the plugin host")
endif()
string(REPLACE "|" ";" emulator "${EMULATOR}")
execute_process(COMMAND ${emulator} "${WORK}/plugin_host" "${WORK}/plugin.so"
                RESULT_VARIABLE exit_code)
if(NOT exit_code EQUAL 0)
  message(FATAL_ERROR "the plugin did not load or answered wrong")
endif()
