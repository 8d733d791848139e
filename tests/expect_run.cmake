# Runs COMMAND (its words separated by |), with INPUT as its standard input if
# given and its standard output sent to OUTPUT if given, and fails unless it
# exits with EXIT and writes exactly STDOUT (unless sent to OUTPUT) and
# STDERR (each with | for a line end).
#   cmake -DCOMMAND=... -DEXIT=... -DSTDOUT=... -DSTDERR=... [-DINPUT=...]
#         [-DOUTPUT=...] [-DTEXT_MODE=ON] -P expect_run.cmake
string(REPLACE "|" ";" command "${COMMAND}")
string(REPLACE "|" "\n" expected_stdout "${STDOUT}")
string(REPLACE "|" "\n" expected_stderr "${STDERR}")
if(INPUT)
  set(input INPUT_FILE "${INPUT}")
endif()
set(output OUTPUT_VARIABLE actual_stdout)
if(OUTPUT)
  set(output OUTPUT_FILE "${OUTPUT}")
  set(actual_stdout "${expected_stdout}")
endif()
execute_process(
  COMMAND ${command} ${input} ${output}
  RESULT_VARIABLE exit_code
  ERROR_VARIABLE actual_stderr)
# A Windows program's streams are in text mode, \n written as \r\n.
if(TEXT_MODE)
  string(REPLACE "\r\n" "\n" actual_stdout "${actual_stdout}")
  string(REPLACE "\r\n" "\n" actual_stderr "${actual_stderr}")
endif()
if(NOT exit_code STREQUAL EXIT)
  message(FATAL_ERROR "exit code ${exit_code}, expected ${EXIT}")
endif()
if(NOT actual_stdout STREQUAL expected_stdout)
  message(FATAL_ERROR "stdout [${actual_stdout}], expected [${expected_stdout}]")
endif()
if(NOT actual_stderr STREQUAL expected_stderr)
  message(FATAL_ERROR "stderr [${actual_stderr}], expected [${expected_stderr}]")
endif()
