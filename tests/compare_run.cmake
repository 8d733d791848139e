# How expect_run.cmake runs a program and holds what it did to what it
# must do.

# run_command(COMMAND word... [DIRECTORY dir] [INPUT file] [OUTPUT file]
#             [TEXT_MODE on|off]): runs it, into status, out and err in the
# caller's scope. With OUTPUT, its standard output goes to that file, and
# out is empty. A Windows program's streams are in text mode, \n written as
# \r\n: with TEXT_MODE, out and err have \n again.
function(run_command)
  cmake_parse_arguments(PARSE_ARGV 0 run "" "DIRECTORY;INPUT;OUTPUT;TEXT_MODE"
                        "COMMAND")
  set(options)
  if(run_DIRECTORY)
    list(APPEND options WORKING_DIRECTORY "${run_DIRECTORY}")
  endif()
  if(run_INPUT)
    list(APPEND options INPUT_FILE "${run_INPUT}")
  endif()
  if(run_OUTPUT)
    list(APPEND options OUTPUT_FILE "${run_OUTPUT}")
  else()
    list(APPEND options OUTPUT_VARIABLE out)
  endif()
  set(out "")
  execute_process(
    COMMAND ${run_COMMAND} ${options}
    RESULT_VARIABLE status
    ERROR_VARIABLE err)
  if(run_TEXT_MODE)
    string(REPLACE "\r\n" "\n" out "${out}")
    string(REPLACE "\r\n" "\n" err "${err}")
  endif()
  set(status "${status}" PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

# Fails, naming every difference, unless status, out and err in the
# caller's scope are EXPECTED_STATUS, EXPECTED_OUT and EXPECTED_ERR.
function(compare_run expected_status expected_out expected_err)
  set(failures)
  if(NOT status STREQUAL expected_status)
    list(APPEND failures "exit status ${status}, expected ${expected_status}")
  endif()
  if(NOT out STREQUAL expected_out)
    list(APPEND failures "standard output:\n${out}\nexpected:\n${expected_out}")
  endif()
  if(NOT err STREQUAL expected_err)
    list(APPEND failures "standard error:\n${err}\nexpected:\n${expected_err}")
  endif()
  if(failures)
    string(REPLACE ";" "\n" failures "${failures}")
    message(FATAL_ERROR "${failures}")
  endif()
endfunction()
