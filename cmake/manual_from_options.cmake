# Compares netmask-check(1) with what the table of options makes of it, or,
# with -DUPDATE=ON, writes that into it.
#   cmake -DGENERATOR=netmask-check-manual -DPAGE=doc/netmask-check.1
#         [-DUPDATE=ON] -P manual_from_options.cmake
execute_process(
  COMMAND "${GENERATOR}" "${PAGE}"
  RESULT_VARIABLE status
  OUTPUT_VARIABLE made
  ERROR_VARIABLE error)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${GENERATOR} failed (${status}): ${error}")
endif()
file(READ "${PAGE}" committed)
if(made STREQUAL committed)
  return()
endif()
if(UPDATE)
  file(WRITE "${PAGE}" "${made}")
  message(STATUS "wrote the table of options into ${PAGE}")
else()
  message(FATAL_ERROR "${PAGE} is not what the table of options makes of it:"
                      " run cmake --build BUILD --target update_manual")
endif()
