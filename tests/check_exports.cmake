# Fails unless allow_netmask is the one symbol of LIBRARY that a consumer can
# bind to: the one defined global or weak symbol of default visibility, in the
# symbol table of an archive or the dynamic one of a shared object. Hidden
# helpers that a target's compiler adds (i686's __x86.get_pc_thunk.*) are
# global in name only, and not counted.
# With -DPREFIX=..., every such symbol must be a function whose name begins
# with it instead.
#   cmake -DREADELF=... -DLIBRARY=... -DKIND=static|shared [-DPREFIX=...]
#         -P check_exports.cmake
if(KIND STREQUAL "shared")
  set(table --dyn-syms)
else()
  set(table --syms)
endif()
execute_process(
  COMMAND "${READELF}" --wide ${table} "${LIBRARY}"
  RESULT_VARIABLE exit_code
  OUTPUT_VARIABLE listing)
if(NOT exit_code EQUAL 0)
  message(FATAL_ERROR "${READELF} failed on ${LIBRARY}")
endif()
# Num: Value Size Type Bind Vis Ndx Name
string(
  REGEX MATCHALL
        "[0-9]+: [0-9a-fA-F]+ +[0-9]+ [A-Z_]+ +(GLOBAL|WEAK|UNIQUE) +DEFAULT +[0-9A-Z]+ [^\n]+"
        symbols "${listing}")
list(FILTER symbols EXCLUDE REGEX " UND ")
# An archive of C++ holds the C++ library's templates that it instantiates,
# weak or unique and of default visibility as that library declares them:
# a program that links the archive gets the same definitions from the C++
# library.
if(DEFINED PREFIX AND KIND STREQUAL "static")
  list(FILTER symbols EXCLUDE REGEX " (WEAK|UNIQUE) +DEFAULT +[0-9A-Z]+ _ZZ?N?St")
endif()
list(TRANSFORM symbols REPLACE "^.* ([A-Z_]+) +[A-Z]+ +DEFAULT +[0-9A-Z]+ (.*)$"
                               "\\1 \\2")
# With PREFIX, every export is a function whose name begins with it.
if(DEFINED PREFIX)
  set(others ${symbols})
  list(FILTER others EXCLUDE REGEX "^FUNC ${PREFIX}")
  if(others OR NOT symbols)
    message(FATAL_ERROR "${LIBRARY} exports [${others}], which are no "
                        "functions named ${PREFIX}...")
  endif()
  return()
endif()
if(NOT symbols STREQUAL "FUNC allow_netmask")
  message(FATAL_ERROR "${LIBRARY} exports [${symbols}], expected only the "
                      "function allow_netmask")
endif()
