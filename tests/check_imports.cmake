# Fails if LIBRARY calls any of the C library's address conversions: the
# library reads every text itself, so that a rule means the same whatever the
# host's C library (or, on Windows, without one of those functions).
#   cmake -DNM=... -DLIBRARY=... -P check_imports.cmake
execute_process(
  COMMAND "${NM}" -u "${LIBRARY}"
  RESULT_VARIABLE exit_code
  OUTPUT_VARIABLE listing)
if(NOT exit_code EQUAL 0)
  message(FATAL_ERROR "${NM} -u failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^ \n]*(inet_|getaddrinfo|gethostby)[^ \n]*" calls
             "${listing}")
if(calls)
  message(FATAL_ERROR "${LIBRARY} calls [${calls}]")
endif()
