# Fails unless NEWS.md's latest release (below its Unreleased heading, if
# it has one), debian/changelog's and the manual pages' .Os lines name the
# version of the header, which project(VERSION) reads.
#   cmake -DVERSION=... -DSOURCE_DIR=... -P check_version.cmake
file(STRINGS "${SOURCE_DIR}/NEWS.md" changelog REGEX "^## [0-9]")
list(GET changelog 0 latest)
string(REGEX MATCH "^## ([0-9.]+)" match "${latest}")
set(changelog_version "${CMAKE_MATCH_1}")

file(STRINGS "${SOURCE_DIR}/debian/changelog" debian LIMIT_COUNT 1)
string(REGEX MATCH "^[a-z0-9.+-]+ \\(([0-9.]+)" match "${debian}")
set(debian_version "${CMAKE_MATCH_1}")

foreach(page allow_netmask.3 netmask_cpp.3 netmask_list.3 netmask-check.1)
  file(STRINGS "${SOURCE_DIR}/doc/${page}" os REGEX "^[.]Os")
  string(REGEX MATCH "^[.]Os netmask ([0-9.]+)$" match "${os}")
  string(MAKE_C_IDENTIFIER "${page}" where)
  set(${where}_version "${CMAKE_MATCH_1}")
  list(APPEND pages ${where})
endforeach()

foreach(where changelog debian ${pages})
  if(NOT "${${where}_version}" STREQUAL "${VERSION}")
    message(FATAL_ERROR "the ${where} says version [${${where}_version}], "
                        "netmask.h says ${VERSION}")
  endif()
endforeach()
