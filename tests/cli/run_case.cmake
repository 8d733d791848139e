# Runs one golden case of netmask-check: NAME.args holds its arguments, one
# a line (@BINARY_DIR@ stands for a folder of the test's own, @VERSION@ in
# what it writes for the project's version, and
# @LONG_LINE@ for a rule file, made there, whose first line is 100000 bytes,
# and each @LONG_*@ of long_lines below for a file of lines of 70000 blanks
# and more);
# NAME.files, if there, names files to copy into that folder first, one a
# line as FROM|TO, or FROM|TO|configured to put that folder for each
# @BINARY_DIR@ in it; NAME.stdin, if there, is its standard input; and it must
# exit with the
# status in NAME.status and write exactly NAME.out and NAME.err. It runs in
# this folder, so that the cases name their rule files plainly.
#   cmake -DTOOL=... -DCASE=... -DWORK=... -DVERSION=... [-DEMULATOR=a|b]
#         [-DTEXT_MODE=ON] [-DSARIF=FILE] -P run_case.cmake
# With NETMASK_UPDATE_GOLDEN=1 in the environment, it writes what the tool
# did as the expected files instead, for a review of their diff:
#   NETMASK_UPDATE_GOLDEN=1 ctest --preset gcc -R '^netmask-check[.]cli[.]' 
cmake_minimum_required(VERSION 3.16)  # so that "@VERSION@" is a plain text
include(${CMAKE_CURRENT_LIST_DIR}/../compare_run.cmake)
get_filename_component(folder "${CASE}" DIRECTORY)
file(MAKE_DIRECTORY "${WORK}")
if(EXISTS "${CASE}.files")
  file(STRINGS "${CASE}.files" copies)
  foreach(copy IN LISTS copies)
    string(REPLACE "|" ";" copy "${copy}")
    list(GET copy 0 from)
    list(GET copy 1 to)
    list(LENGTH copy fields)
    if(fields GREATER 2)
      # FROM|TO|configured: @BINARY_DIR@ in it is the test's folder.
      file(READ "${folder}/${from}" content)
      string(REPLACE "@BINARY_DIR@" "${WORK}" content "${content}")
      file(WRITE "${WORK}/${to}" "${content}")
    else()
      configure_file("${folder}/${from}" "${WORK}/${to}" COPYONLY)
    endif()
  endforeach()
endif()
file(STRINGS "${CASE}.args" arguments ENCODING UTF-8)
set(command)
string(REPLACE "|" ";" emulator "${EMULATOR}")
# Lines past what netmask-check keeps, each read as the library reads it.
string(REPEAT " " 70000 blanks)
set(long_allow_all "10/8\n0/0${blanks}\n")
set(long_blank_network "1.2.3.4${blanks}/8\n")
set(long_length "10/${blanks}16\n")
string(REPEAT "0" 70000 zeros)
set(long_zeros "0x${zeros}a010203\n10.${zeros}1.2.3\n10.1.2.3${blanks}x\n")
foreach(argument IN LISTS arguments)
  if(argument STREQUAL "@LONG_LINE@")
    string(REPEAT "x" 99989 filler)
    file(WRITE "${WORK}/long.rules" "10.0.0.0/8 ${filler}\n10/8\n")
    set(argument "${WORK}/long.rules")
  endif()
  foreach(name allow_all blank_network length zeros)
    string(TOUPPER "@LONG_${name}@" placeholder)
    if(argument STREQUAL placeholder)
      file(WRITE "${WORK}/long_${name}.txt" "${long_${name}}")
      set(argument "${WORK}/long_${name}.txt")
    endif()
  endforeach()
  # One long host rule, and the same file once its line has a length too,
  # which starts as the first did.
  if(argument STREQUAL "@LONG_HOST@" OR argument STREQUAL "@LONG_WIDENED@")
    set(rule "192.168.1.1${blanks}")
    if(argument STREQUAL "@LONG_WIDENED@")
      string(APPEND rule "/1")
    endif()
    file(WRITE "${WORK}/long_rule.txt" "${rule}\n")
    set(argument "${WORK}/long_rule.txt")
  endif()
  string(REPLACE "@BINARY_DIR@" "${WORK}" argument "${argument}")
  # An empty line is an empty argument.
  if(argument STREQUAL "")
    set(argument "\"\"")
  endif()
  list(APPEND command "${argument}")
endforeach()
set(stdin "")
set(input)
if(EXISTS "${CASE}.stdin")
  set(stdin "${CASE}.stdin")
  set(input INPUT_FILE "${stdin}")
endif()
# With -DSARIF=FILE, the case's report as SARIF goes to FILE, for the
# validator, and is compared with nothing: its --format is replaced.
if(SARIF)
  set(sarif_command --format=sarif)
  set(skip_value OFF)
  foreach(argument IN LISTS command)
    if(skip_value)
      set(skip_value OFF)
    elseif(argument STREQUAL "--format")
      set(skip_value ON)
    elseif(NOT argument MATCHES "^--format=")
      list(APPEND sarif_command "${argument}")
    endif()
  endforeach()
  execute_process(
    COMMAND ${emulator} "${TOOL}" ${sarif_command} ${input}
    WORKING_DIRECTORY "${folder}"
    OUTPUT_FILE "${SARIF}"
    ERROR_QUIET)
  return()
endif()
run_command(COMMAND ${emulator} "${TOOL}" ${command} DIRECTORY "${folder}"
            INPUT "${stdin}" TEXT_MODE "${TEXT_MODE}")
if("$ENV{NETMASK_UPDATE_GOLDEN}" STREQUAL "1")
  string(REPLACE "${WORK}" "@BINARY_DIR@" out "${out}")
  string(REPLACE "${WORK}" "@BINARY_DIR@" err "${err}")
  string(REPLACE "netmask-check ${VERSION}\n" "netmask-check @VERSION@\n"
                 out "${out}")
  string(REPLACE "\"netmask-check\",\"version\":\"${VERSION}\""
                 "\"netmask-check\",\"version\":\"@VERSION@\"" out "${out}")
  file(WRITE "${CASE}.status" "${status}\n")
  foreach(stream IN ITEMS out err)
    if("${${stream}}" STREQUAL "")
      file(REMOVE "${CASE}.${stream}")
    else()
      file(WRITE "${CASE}.${stream}" "${${stream}}")
    endif()
  endforeach()
  return()
endif()
file(READ "${CASE}.status" expected_status)
string(STRIP "${expected_status}" expected_status)
set(expected_out "")
set(expected_err "")
if(EXISTS "${CASE}.out")
  file(READ "${CASE}.out" expected_out)
endif()
if(EXISTS "${CASE}.err")
  file(READ "${CASE}.err" expected_err)
endif()
string(REPLACE "@BINARY_DIR@" "${WORK}" expected_out "${expected_out}")
string(REPLACE "@VERSION@" "${VERSION}" expected_out "${expected_out}")
string(REPLACE "@BINARY_DIR@" "${WORK}" expected_err "${expected_err}")
compare_run("${expected_status}" "${expected_out}" "${expected_err}")
