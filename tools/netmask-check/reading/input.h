// The lines of a rule or address file, read by the one reading of lines
// that the companion uses too (netmask/detail/lines.h), so that a file means
// the same to netmask-check as to a host that loads it.
#ifndef NETMASK_TOOLS_INPUT_H
#define NETMASK_TOOLS_INPUT_H

#include <string>

#include "netmask/detail/lines.h"

namespace netmask_check {

using netmask::detail::lines::kept_line_size;
using netmask::detail::lines::Line;
using netmask::detail::lines::LineKind;
using netmask::detail::lines::longest_line;
using netmask::detail::lines::LongLine;

class LineReader {
 public:
  // Opens NAME, "-" for the standard input, whose lines are of KIND;
  // error() says why it can't be.
  LineReader(const std::string &name, LineKind kind);

  // The next line, until the end of the file or an error.
  bool next(Line *line);

  // What ended the reading, when not the file's end: why it can't be read,
  // or that a line went on past longest_line.
  const std::string &error() const { return error_; }

 private:
  void tell_error();

  LineKind kind_;
  netmask::detail::lines::FileLines lines_;
  std::string error_;
};

}  // namespace netmask_check

#endif  // NETMASK_TOOLS_INPUT_H
