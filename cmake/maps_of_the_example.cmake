# Draws the README's maps of doc/example.rules and of a change to it, and
# fails unless the committed SVG files are what netmask-check draws and the
# README shows the command that drew each; with -DUPDATE=ON, writes them.
#   cmake -DTOOL=netmask-check -DSOURCE_DIR=... [-DUPDATE=ON]
#         -P maps_of_the_example.cmake
set(maps
    "doc/example.svg|-f|doc/example.rules"
    "doc/example-change.svg|--diff|doc/example.rules|doc/example-new.rules")
file(READ "${SOURCE_DIR}/README.md" readme)
set(stale)
foreach(map IN LISTS maps)
  string(REPLACE "|" ";" words "${map}")
  list(POP_FRONT words out)
  execute_process(
    COMMAND "${TOOL}" --format=svg ${words}
    WORKING_DIRECTORY "${SOURCE_DIR}"
    RESULT_VARIABLE status
    OUTPUT_VARIABLE drawn
    ERROR_QUIET)
  if(NOT status MATCHES "^[012]$")
    message(FATAL_ERROR "netmask-check --format=svg ${words}: status ${status}")
  endif()
  string(REPLACE ";" " " command "netmask-check --format=svg ${words} > ${out}")
  string(FIND "${readme}" "    ${command}\n" shown)
  if(shown EQUAL -1)
    message(FATAL_ERROR "README.md does not show the command: ${command}")
  endif()
  set(committed "")
  if(EXISTS "${SOURCE_DIR}/${out}")
    file(READ "${SOURCE_DIR}/${out}" committed)
  endif()
  if(drawn STREQUAL committed)
    continue()
  endif()
  if(UPDATE)
    file(WRITE "${SOURCE_DIR}/${out}" "${drawn}")
    message(STATUS "drew ${out}")
  else()
    list(APPEND stale "${out}")
  endif()
endforeach()
if(stale)
  message(FATAL_ERROR "not what netmask-check draws: ${stale}; run cmake "
                      "--build BUILD --target update_maps")
endif()
