# Fails unless the shared LIBRARY needs the C library alone: no C++ runtime,
# no libm, whatever the linker's defaults (-Wl,--no-as-needed included).
#   cmake -DREADELF=... -DLIBRARY=... -P check_needed.cmake
execute_process(
  COMMAND "${READELF}" --dynamic "${LIBRARY}"
  RESULT_VARIABLE exit_code
  OUTPUT_VARIABLE listing)
if(NOT exit_code EQUAL 0)
  message(FATAL_ERROR "${READELF} failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]]+\\]" needed "${listing}")
list(TRANSFORM needed REPLACE ".*\\[(.*)\\]" "\\1")
if(NOT needed MATCHES "^libc\\.so(\\.[0-9]+)?$")
  message(FATAL_ERROR "${LIBRARY} needs [${needed}], expected the C library "
                      "alone")
endif()
