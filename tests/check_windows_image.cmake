# What a Windows build of the library holds, the counterpart of
# check_exports.cmake and check_needed.cmake: a DLL's export table is
# allow_netmask alone, and it imports from KERNEL32.dll and the C runtime
# only; the library's objects call no allocator; an archive defines
# allow_netmask as its one external symbol.
#   cmake -DOBJDUMP=... -DNM=... -DLIBRARY=... -DOBJECTS=a|b|...
#         -DKIND=static|shared -P check_windows_image.cmake

# The library's own calls, in its objects: the DLL's import table holds the
# C runtime's start-up code's as well (calloc and free among them).
string(REPLACE "|" ";" objects "${OBJECTS}")
execute_process(
  COMMAND "${NM}" -u ${objects}
  RESULT_VARIABLE exit_code
  OUTPUT_VARIABLE listing)
string(REGEX MATCHALL "U [^\n]+" calls "${listing}")
list(TRANSFORM calls REPLACE "^U (__imp_)?" "")
if(NOT exit_code EQUAL 0 OR NOT calls)
  message(FATAL_ERROR "${NM} -u read no calls from [${objects}]")
endif()
set(allocators ${calls})
list(FILTER allocators INCLUDE REGEX
     "^(malloc|calloc|realloc|free|_?strdup|_aligned_malloc|Heap(Alloc|ReAlloc)|LocalAlloc|GlobalAlloc)$")
if(allocators)
  message(FATAL_ERROR "the library calls [${allocators}]")
endif()

if(KIND STREQUAL "static")
  execute_process(
    COMMAND "${NM}" -g --defined-only "${LIBRARY}"
    RESULT_VARIABLE exit_code
    OUTPUT_VARIABLE listing)
  string(REGEX MATCHALL "[0-9a-f]+ [A-Z] [^\n]+" symbols "${listing}")
  if(NOT exit_code EQUAL 0 OR NOT symbols MATCHES "^[0-9a-f]+ T allow_netmask$")
    message(FATAL_ERROR "${LIBRARY} defines [${symbols}], expected only the "
                        "function allow_netmask")
  endif()
  return()
endif()

execute_process(
  COMMAND "${OBJDUMP}" -p "${LIBRARY}"
  RESULT_VARIABLE exit_code
  OUTPUT_VARIABLE listing)
if(NOT exit_code EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p failed on ${LIBRARY}")
endif()

string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n([^\n]+\n)*" table
             "${listing}")
string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\n]+" exports "${table}")
list(TRANSFORM exports REPLACE "^\\[ *[0-9]+\\] " "")
if(NOT exports STREQUAL "allow_netmask")
  message(FATAL_ERROR "${LIBRARY} exports [${exports}], expected only "
                      "allow_netmask")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" dlls "${listing}")
list(TRANSFORM dlls REPLACE "DLL Name: " "")
list(TRANSFORM dlls TOLOWER)
list(REMOVE_ITEM dlls kernel32.dll msvcrt.dll ucrtbase.dll)
list(FILTER dlls EXCLUDE REGEX "^api-ms-win-crt-")
if(dlls)
  message(FATAL_ERROR "${LIBRARY} imports from [${dlls}] as well")
endif()
