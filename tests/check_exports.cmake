# Fails unless allow_netmask is the one external symbol that LIBRARY defines:
# the only global symbol of an archive, the only dynamic one of a shared object.
#   cmake -DNM=... -DLIBRARY=... -DSHARED=ON|OFF -P check_exports.cmake
if(SHARED)
  set(nm_options -D --defined-only)
else()
  set(nm_options -g --defined-only)
endif()
execute_process(
  COMMAND "${NM}" ${nm_options} "${LIBRARY}"
  RESULT_VARIABLE exit_code
  OUTPUT_VARIABLE listing)
if(NOT exit_code EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[0-9a-fA-F]+ [A-Za-z] [^\n]+" symbols "${listing}")
if(NOT symbols MATCHES "^[0-9a-fA-F]+ T allow_netmask$")
  message(FATAL_ERROR "${LIBRARY} defines [${symbols}], expected only "
                      "allow_netmask as a text symbol")
endif()
