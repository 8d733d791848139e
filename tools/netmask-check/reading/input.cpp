/*
 * Hands on lines from a named file or the standard input, and keeps a message when the reading
 * stops for another reason than the end of the file.
 */
#include "input.h"

#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace netmask_check {
namespace {

std::FILE *standard_input() {
#ifdef _WIN32
  // In text mode, Windows would translate line ends and take a Ctrl-Z as the end of the input.
  _setmode(_fileno(stdin), _O_BINARY);
#endif
  return stdin;
}

}  // namespace

LineReader::LineReader(const std::string &name, LineKind kind)
    : kind_(kind),
      lines_(name == "-"
                 ? netmask::detail::lines::FileLines(standard_input(), kind)
                 : netmask::detail::lines::FileLines(name.c_str(), kind)) {
  // A failed opening is told at once, before next() is called.
  tell_error();
}

bool LineReader::next(Line *line) {
  if (lines_.next(line)) return true;
  tell_error();
  return false;
}

void LineReader::tell_error() {
  if (lines_.too_long()) {
    error_ = "line " + std::to_string(lines_.too_long_line()) +
             " goes on past " + std::to_string(longest_line >> 30) +
             " GiB, which no " +
             (kind_ == LineKind::rule ? "rule" : "address") + " file has";
  } else if (lines_.failed()) {
    error_ = std::strerror(lines_.error_number());
  }
}

}  // namespace netmask_check
