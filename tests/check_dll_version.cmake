# The DLL carries the library's version in its version resource, as the
# resource compiler reads it back: FILEVERSION and the FileVersion string.
#   cmake -DWINDRES=... -DLIBRARY=... -DVERSION=X.Y.Z -P check_dll_version.cmake
execute_process(
  COMMAND "${WINDRES}" -i "${LIBRARY}" -O rc
  RESULT_VARIABLE exit_code
  OUTPUT_VARIABLE resources
  ERROR_VARIABLE errors)
string(REPLACE "." ", " numbers "${VERSION}")
if(NOT exit_code EQUAL 0)
  message(FATAL_ERROR "${WINDRES} can't read ${LIBRARY}'s resources: ${errors}")
endif()
foreach(expected "FILEVERSION ${numbers}, 0" "PRODUCTVERSION ${numbers}, 0"
                 "VALUE \"FileVersion\", \"${VERSION}\"")
  string(FIND "${resources}" "${expected}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "${LIBRARY}'s version resource has no "
                        "[${expected}]:\n${resources}")
  endif()
endforeach()
