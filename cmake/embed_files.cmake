# Writes a header that holds text files as C++ strings, for what a program
# writes whole, such as a page's script and style:
#   cmake -DOUTPUT=FILE.h -DFILES=NAME=PATH;NAME=PATH... -P embed_files.cmake
# Each NAME becomes an array of its file's bytes, ended by a zero: bytes and
# not a string literal, so that no text of the file ends the literal and no
# compiler's limit on a literal's length applies. The file's leading lines
# of comment, its own, are left out.
set(header "// Written by cmake/embed_files.cmake; edit the files it names.\n")
string(APPEND header "#pragma once\n\n")
foreach(pair IN LISTS FILES)
  string(REGEX MATCH "^([A-Za-z_][A-Za-z0-9_]*)=(.*)$" matched "${pair}")
  if(NOT matched)
    message(FATAL_ERROR "embed_files: ${pair} is no NAME=PATH")
  endif()
  set(name ${CMAKE_MATCH_1})
  set(path ${CMAKE_MATCH_2})
  file(READ ${path} text)
  # Leading comment lines: "// ..." for a script, "/* ... */" for a style.
  string(REGEX REPLACE "^(//[^\n]*\n|/\\*[^\n]*\\*/\n)+" "" text "${text}")
  string(HEX "${text}" hex)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(APPEND header "// ${path}\ninline constexpr char ${name}[] = {${bytes}'\\0'};\n")
endforeach()
file(WRITE ${OUTPUT}.new "${header}")
# Rewritten only when it changes, so that what includes it is built again
# only then.
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${OUTPUT}.new
                        ${OUTPUT})
file(REMOVE ${OUTPUT}.new)
