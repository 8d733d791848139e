# Runs the C driver on a stream and fails unless what it prints and what the
# library writes to stderr are byte for byte what the reference said, once
# Windows' text mode (\r\n) is undone. Both are kept in OUTPUT, as
# stream.out and stream.err, for other platforms' runs to be compared with.
#   cmake -DCOMMAND=emulator|words|driver -DSTREAM=DIR -DOUTPUT=DIR
#         [-DTEXT_MODE=ON] -P run_stream.cmake
string(REPLACE "|" ";" command "${COMMAND}")
file(MAKE_DIRECTORY "${OUTPUT}")
execute_process(
  COMMAND ${command} "${STREAM}/pairs"
  RESULT_VARIABLE exit_code
  OUTPUT_FILE "${OUTPUT}/stream.out"
  ERROR_FILE "${OUTPUT}/stream.err")
if(NOT exit_code EQUAL 0)
  message(FATAL_ERROR "the driver exited with ${exit_code}")
endif()
foreach(kind out err)
  if(TEXT_MODE)
    file(READ "${OUTPUT}/stream.${kind}" text)
    string(REPLACE "\r\n" "\n" text "${text}")
    file(WRITE "${OUTPUT}/stream.${kind}" "${text}")
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E compare_files "${OUTPUT}/stream.${kind}"
            "${STREAM}/expected.${kind}" RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "${OUTPUT}/stream.${kind} differs from "
                        "${STREAM}/expected.${kind}")
  endif()
endforeach()
