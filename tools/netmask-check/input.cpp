/*
 * Cuts a stream into lines from one fixed chunk, of which begin_ to end_ is still unread. next()
 * hands out a line that lies within the chunk as a view of it, and gathers one that spans chunks
 * in carried_ and long_line_. Either way the line's views hold only until the following call of
 * next(), which may overwrite both.
 */
#include "input.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace netmask_check {

LineReader::LineReader(const std::string &name, LineKind kind)
    : kind_(kind), long_line_(kind) {
  // Cleared so that a failed open that sets no errno is reported as ENOENT, not with a stale
  // error.
  errno = 0;
  if (name == "-") {
    // owned_ stays false, so the destructor leaves the standard input open.
    file_ = stdin;
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
#endif
  } else {
    file_ = std::fopen(name.c_str(), "rb");
    owned_ = true;
  }
  if (file_ == nullptr) {
    error_ = std::strerror(errno != 0 ? errno : ENOENT);
  }
}

LineReader::~LineReader() {
  // A file only read: closing it loses nothing that could fail.
  if (owned_ && file_ != nullptr) (void)std::fclose(file_);
}

bool LineReader::fill() {
  // An end once met is final; reading a terminal again would wait for more input.
  if (at_end_ || !error_.empty()) return false;
  errno = 0;
  end_ = std::fread(chunk_, 1, sizeof chunk_, file_);
  begin_ = 0;
  // Bytes that came before an error are still handed out, as only an empty read looks for one.
  if (end_ == 0) {
    at_end_ = true;
    if (std::ferror(file_) != 0) {
      error_ = std::strerror(errno != 0 ? errno : EIO);
    }
    return false;
  }
  return true;
}

bool LineReader::next(Line *line) {
  if (file_ == nullptr || !error_.empty()) return false;
  carried_.clear();
  std::uint64_t length = 0;
  char last = '\0';
  for (;;) {
    // A file that ends in a newline gives no empty line after it, and a line broken off by a read
    // error is dropped.
    if (begin_ == end_ && !fill()) {
      // The end of the file ends its last line too, if it has one.
      if (!error_.empty() || length == 0) return false;
      break;
    }
    const char *start = chunk_ + begin_;
    const auto *newline =
        static_cast<const char *>(std::memchr(start, '\n', end_ - begin_));
    const std::size_t taken = newline != nullptr
                                  ? static_cast<std::size_t>(newline - start)
                                  : end_ - begin_;
    // The common line lies within the chunk, and needs no copy.
    if (newline != nullptr && length == 0 && taken <= kept_line_size) {
      begin_ += taken + 1;
      const std::string_view text(start, taken);
      *line = {text, ++number_, 0, text, !text.empty() && text.back() == '\r'};
      return true;
    }
    // The text stops growing at kept_line_size, while long_line_ and length still take in every
    // byte.
    const std::size_t room = kept_line_size - carried_.size();
    carried_.append(start, taken < room ? taken : room);
    if (length == 0) long_line_.clear();
    long_line_.add(std::string_view(start, taken));
    // carried_ may lack the line's final byte, so it is remembered here for ends_in_cr. A newline
    // that opens a chunk takes nothing and keeps the byte before it.
    if (taken > 0) last = start[taken - 1];
    length += taken;
    begin_ += taken;
    // Checked for each piece, so that a file without newlines ends too. A line of exactly 1 GiB
    // passes.
    if (length > longest_line) {
      ++number_;
      error_ = "line " + std::to_string(number_) + " goes on past " +
               std::to_string(longest_line >> 30) + " GiB, which no " +
               (kind_ == LineKind::rule ? "rule" : "address") + " file has";
      return false;
    }
    if (newline != nullptr) {
      ++begin_;
      break;
    }
  }
  long_line_.finish();
  // A line of 70,000 bytes keeps 65,536 and has 4,464 cut.
  const std::uint64_t cut = length - carried_.size();
  *line = {carried_, ++number_, cut,
           cut > 0 ? long_line_.reading() : std::string_view(carried_),
           last == '\r'};
  return true;
}

}  // namespace netmask_check
