# Runs COMMAND (its words separated by |), with INPUT as its standard input if
# given and its standard output sent to OUTPUT if given, and fails unless it
# exits with EXIT and writes exactly STDOUT (nothing, when sent to OUTPUT)
# and STDERR (each with | for a line end).
#   cmake -DCOMMAND=... -DEXIT=... -DSTDOUT=... -DSTDERR=... [-DINPUT=...]
#         [-DOUTPUT=...] [-DTEXT_MODE=ON] -P expect_run.cmake
include(${CMAKE_CURRENT_LIST_DIR}/compare_run.cmake)
string(REPLACE "|" ";" command "${COMMAND}")
string(REPLACE "|" "\n" expected_stdout "${STDOUT}")
string(REPLACE "|" "\n" expected_stderr "${STDERR}")
run_command(COMMAND ${command} INPUT "${INPUT}" OUTPUT "${OUTPUT}"
            TEXT_MODE "${TEXT_MODE}")
compare_run("${EXIT}" "${expected_stdout}" "${expected_stderr}")
