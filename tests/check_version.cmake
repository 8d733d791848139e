# Fails unless NEWS.md's latest entry and debian/changelog's name the version
# of the header, which project(VERSION) reads.
#   cmake -DVERSION=... -DSOURCE_DIR=... -P check_version.cmake
file(STRINGS "${SOURCE_DIR}/NEWS.md" changelog REGEX "^## ")
list(GET changelog 0 latest)
string(REGEX MATCH "^## ([0-9.]+)" match "${latest}")
set(changelog_version "${CMAKE_MATCH_1}")

file(STRINGS "${SOURCE_DIR}/debian/changelog" debian LIMIT_COUNT 1)
string(REGEX MATCH "^[a-z0-9.+-]+ \\(([0-9.]+)" match "${debian}")
set(debian_version "${CMAKE_MATCH_1}")

foreach(where changelog debian)
  if(NOT "${${where}_version}" STREQUAL "${VERSION}")
    message(FATAL_ERROR "the ${where} says version [${${where}_version}], "
                        "netmask.h says ${VERSION}")
  endif()
endforeach()
