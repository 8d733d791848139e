# Fails unless the version is the same in the header's macros, in
# project(VERSION), in NEWS.md's latest entry and in debian/changelog's.
#   cmake -DVERSION=... -DSOURCE_DIR=... -P check_version.cmake
file(STRINGS "${SOURCE_DIR}/include/netmask.h" defines
     REGEX "^#define NETMASK_VERSION_(MAJOR|MINOR|PATCH) [0-9]+$")
set(header_version "")
foreach(part MAJOR MINOR PATCH)
  string(REGEX MATCH "NETMASK_VERSION_${part} ([0-9]+)" match "${defines}")
  list(APPEND header_version "${CMAKE_MATCH_1}")
endforeach()
list(JOIN header_version "." header_version)

file(STRINGS "${SOURCE_DIR}/NEWS.md" changelog REGEX "^## ")
list(GET changelog 0 latest)
string(REGEX MATCH "^## ([0-9.]+)" match "${latest}")
set(changelog_version "${CMAKE_MATCH_1}")

file(STRINGS "${SOURCE_DIR}/debian/changelog" debian LIMIT_COUNT 1)
string(REGEX MATCH "^[a-z0-9.+-]+ \\(([0-9.]+)" match "${debian}")
set(debian_version "${CMAKE_MATCH_1}")

foreach(where header changelog debian)
  if(NOT "${${where}_version}" STREQUAL "${VERSION}")
    message(FATAL_ERROR "the ${where} says version [${${where}_version}], "
                        "project(VERSION) says ${VERSION}")
  endif()
endforeach()
