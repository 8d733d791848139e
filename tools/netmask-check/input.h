// The lines of a rule or address file, read in fixed-size chunks through the
// C library's streams, so that no file is ever held whole, and memory stays
// bounded whatever the input.
#ifndef NETMASK_TOOLS_INPUT_H
#define NETMASK_TOOLS_INPUT_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "long_lines.h"

namespace netmask_check {

// A line longer than this keeps only its beginning to be shown, and what
// the library reads of it; one longer than longest_line ends the reading
// of its file.
constexpr std::size_t kept_line_size = 64 * 1024;
constexpr std::uint64_t longest_line = std::uint64_t{1} << 30;

struct Line {
  std::string_view text;  // without its newline, at most kept_line_size
  std::uint64_t number;   // from 1
  std::uint64_t cut;      // bytes beyond the text that were not kept
  // What reads as the whole line does: the text itself, unless it was cut.
  std::string_view reading;
  bool ends_in_cr;  // the whole line's last byte is \r
};

class LineReader {
 public:
  // Opens NAME, "-" for the standard input, whose lines are of KIND;
  // error() says why it can't be.
  LineReader(const std::string &name, LineKind kind);
  ~LineReader();
  LineReader(const LineReader &) = delete;
  LineReader &operator=(const LineReader &) = delete;

  // The next line, until the end of the file or an error.
  bool next(Line *line);

  // What ended the reading, when not the file's end: why it can't be read,
  // or that a line went on past longest_line.
  const std::string &error() const { return error_; }

 private:
  bool fill();

  LineKind kind_;
  std::FILE *file_ = nullptr;
  bool owned_ = false;
  char chunk_[64 * 1024] = {};
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool at_end_ = false;
  std::string carried_;  // a line that spans chunks, up to kept_line_size
  LongLine long_line_;   // what the library reads of it
  std::uint64_t number_ = 0;
  std::string error_;
};

}  // namespace netmask_check

#endif  // NETMASK_TOOLS_INPUT_H
