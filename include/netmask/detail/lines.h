// Copyright (c) 2026 The netmask authors. ISC License, see LICENSE.
//
// The lines of a rule or address file, as the companion and netmask-check
// both read them, so that a file means the same to a host and to its check:
// split at each newline, which is left out, nothing else trimmed; memory
// bounded whatever a line holds, a long line keeping its beginning and what
// the library reads of it; a line past 1 GiB ending the reading. A detail
// of the companion and its tools: no host calls it.
#ifndef NETMASK_DETAIL_LINES_H
#define NETMASK_DETAIL_LINES_H

#include "dotted.h"
#include "namespace.h"
#include "rule.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace netmask {
inline namespace NETMASK_INLINE_NAMESPACE {
namespace detail {
namespace lines {

// A line longer than this keeps only its beginning, and what the library
// reads of it; one longer than longest_line ends the reading of its file.
constexpr std::size_t kept_line_size = std::size_t{64} * 1024;
constexpr std::uint64_t longest_line = std::uint64_t{1} << 30;

enum class LineKind { rule, address };

// What the library reads of a line too long to keep: a few bytes that read
// exactly as the whole line reads, made as the line streams past, so that a
// rule or address of any length is answered as allow_netmask answers it in
// bounded memory. A rule needs only the first 255 bytes of its network part
// and the length after its first slash as atoi reads it; an address, its
// parts up to the byte that ends them, with leading zeros that add nothing
// and digits beyond 32 bits left out.
class LongLine {
 public:
  explicit LongLine(LineKind kind)
      : kind_(kind),
        step_(kind == LineKind::rule ? Step::network : Step::part_start) {}

  void clear() { *this = LongLine(kind_); }

  void add(std::string_view bytes) {
    for (const char byte : bytes) {
      if (step_ == Step::done) return;
      if (kind_ == LineKind::rule) {
        add_to_rule(byte);
      } else {
        add_to_address(byte);
      }
    }
  }

  // Ends the line; then reading() is the text that reads as the whole line
  // does. A rule line that is blank or a comment reads as "", which is one
  // too.
  void finish() {
    if (step_ == Step::part_zeros || step_ == Step::part_digits) end_part();
    step_ = Step::done;
  }

  std::string_view reading() const {
    if (kind_ == LineKind::rule && (!any_visible_ || comment_)) return {};
    return std::string_view(reading_, size_);
  }
  // The reading as a C text, which ends where the whole line's does.
  const char *c_text() const { return reading().empty() ? "" : reading_; }

 private:
  // Three significant digits make a length above 32, and 17 a part beyond
  // 32 bits in any base: more tell the reading nothing.
  static constexpr int length_digits_read = 3;
  static constexpr int part_digits_read = 17;

  enum class Step {
    network,
    length_blank,
    length_sign,
    length_zeros,
    length_digits,
    part_start,
    after_zero,
    part_zeros,
    part_digits,
    done
  };

  void add_to_rule(char byte) {
    if (!any_visible_ && !dotted::is_space(byte)) {
      any_visible_ = true;
      comment_ = byte == '#';
    }
    // A NUL byte ends the text that a host passes; a comment is never read.
    if (comment_ || byte == '\0') {
      keep(byte);
      step_ = Step::done;
      return;
    }
    switch (step_) {
      case Step::network:
        if (byte == '/') {
          keep(byte);
          step_ = Step::length_blank;
        } else if (network_bytes_++ < rule::network_buffer_size - 1) {
          // The working buffer holds the first 255 bytes; no more are read.
          keep(byte);
        }
        return;
      case Step::length_blank:
        if (dotted::is_space(byte)) {
          if (!blank_kept_) keep(' ');
          blank_kept_ = true;
          return;
        }
        // The first byte after the white space may be a sign.
        [[fallthrough]];
      case Step::length_sign:
        step_ = Step::length_zeros;
        if (byte == '+' || byte == '-') {
          keep(byte);
          return;
        }
        [[fallthrough]];
      case Step::length_zeros:
        if (byte == '0') {
          if (!zero_kept_) keep(byte);
          zero_kept_ = true;
          return;
        }
        step_ = Step::length_digits;
        [[fallthrough]];
      case Step::length_digits:
        if (dotted::is_digit(byte)) {
          if (significant_++ < length_digits_read) keep(byte);
          return;
        }
        // The byte after the digits ends the length; nothing more is read.
        keep(byte);
        step_ = Step::done;
        return;
      default:
        return;
    }
  }

  void add_to_address(char byte) {
    switch (step_) {
      case Step::part_start:
        // A part starts with a digit; any other byte refuses the address.
        keep(byte);
        if (byte == '0') {
          step_ = Step::after_zero;
        } else if (dotted::is_digit(byte)) {
          radix_ = 10;
          significant_ = 1;
          step_ = Step::part_digits;
        } else {
          step_ = Step::done;
        }
        return;
      case Step::after_zero:
        radix_ = 8;
        step_ = Step::part_zeros;
        if (byte == 'x' || byte == 'X') {
          keep(byte);
          radix_ = 16;
          return;
        }
        [[fallthrough]];
      case Step::part_zeros:
        // Leading zeros add nothing, however many there are.
        if (byte == '0') {
          zero_kept_ = true;
          return;
        }
        step_ = Step::part_digits;
        [[fallthrough]];
      case Step::part_digits:
        if (dotted::digit_value<16>(byte) < radix_) {
          if (significant_++ < part_digits_read) keep(byte);
          return;
        }
        end_part();
        keep(byte);
        // After a dot comes the next part, unless it is a fifth, which the
        // reading refuses; any other byte ends the reading.
        if (byte == '.' && dots_++ < 3) {
          step_ = Step::part_start;
        } else {
          step_ = Step::done;
        }
        return;
      default:
        return;
    }
  }

  // The reading never needs the room it has: 255 bytes of a network part,
  // a slash, a blank, a sign, a zero, three digits and the byte after them;
  // or four parts of an address of at most 21 bytes each. Nothing is ever
  // allocated.
  void keep(char byte) {
    if (size_ + 1 < sizeof reading_) {
      reading_[size_++] = byte;
      reading_[size_] = '\0';
    }
  }

  // A part of zeros alone keeps one: "0x000" is 0, and "0x" alone no number.
  void end_part() {
    if (significant_ == 0 && zero_kept_) keep('0');
    significant_ = 0;
    zero_kept_ = false;
  }

  LineKind kind_;
  Step step_;
  char reading_[320] = {};
  std::size_t size_ = 0;
  std::size_t network_bytes_ = 0;
  bool any_visible_ = false;  // a rule's first byte that is no white space
  bool comment_ = false;      // that byte is #
  bool blank_kept_ = false;
  bool zero_kept_ = false;
  int significant_ = 0;  // digits of the part or length past leading zeros
  int dots_ = 0;
  unsigned radix_ = 10;
};

struct Line {
  std::string_view text;  // without its newline, at most kept_line_size
  std::uint64_t number;   // from 1
  std::uint64_t cut;      // bytes beyond the text that were not kept
  // What reads as the whole line does: the text itself, unless it was cut.
  std::string_view reading;
  bool ends_in_cr;  // the whole line's last byte is \r
};

// Splits the bytes it is fed into lines. A line's views hold until the
// next call.
class LineSplitter {
 public:
  explicit LineSplitter(LineKind kind) : long_line_(kind) {}

  // The next bytes of the input, which may end within a line; they must
  // stay until next() has given every line of them.
  void feed(const char *bytes, std::size_t count) {
    begin_ = bytes;
    end_ = bytes + count;
  }

  // The next line that the bytes fed end. False once they are used up, the
  // rest of a line kept for the next bytes, or once a line went on past
  // longest_line.
  bool next(Line *line) {
    while (begin_ != end_ && !too_long_) {
      const auto *newline = static_cast<const char *>(
          std::memchr(begin_, '\n', static_cast<std::size_t>(end_ - begin_)));
      const std::size_t taken = static_cast<std::size_t>(
          (newline != nullptr ? newline : end_) - begin_);
      // The common line lies within the bytes fed, and needs no copy.
      if (newline != nullptr && length_ == 0 && taken <= kept_line_size) {
        const std::string_view text(begin_, taken);
        begin_ = newline + 1;
        *line = {text, ++number_, 0, text,
                 !text.empty() && text.back() == '\r'};
        return true;
      }
      carry(std::string_view(begin_, taken));
      begin_ += taken;
      if (newline != nullptr && !too_long_) {
        ++begin_;
        *line = end_carried();
        return true;
      }
    }
    return false;
  }

  // Ends the line under way as a newline would; false where a line went
  // on past longest_line.
  bool end_line(Line *line) {
    if (too_long_) return false;
    *line = end_carried();
    return true;
  }

  // Bytes of a line that no newline has ended yet: the input's end ends it.
  bool line_under_way() const { return length_ > 0; }

  // A line went on past longest_line, and ended the reading; it is line
  // number().
  bool too_long() const { return too_long_; }
  std::uint64_t number() const { return number_; }

 private:
  void carry(std::string_view bytes) {
    if (length_ == 0) {
      carried_.clear();
      long_line_.clear();
      last_ = '\0';
    }
    const std::size_t room = kept_line_size - carried_.size();
    carried_.append(bytes.data(), bytes.size() < room ? bytes.size() : room);
    long_line_.add(bytes);
    if (!bytes.empty()) last_ = bytes.back();
    length_ += bytes.size();
    if (length_ > longest_line) {
      too_long_ = true;
      ++number_;
    }
  }

  Line end_carried() {
    if (length_ == 0) {
      carried_.clear();
      long_line_.clear();
      last_ = '\0';
    }
    long_line_.finish();
    const std::uint64_t cut = length_ - carried_.size();
    length_ = 0;
    return {carried_, ++number_, cut,
            cut > 0 ? long_line_.reading() : std::string_view(carried_),
            last_ == '\r'};
  }

  const char *begin_ = nullptr;
  const char *end_ = nullptr;
  std::string carried_;  // a line that spans the bytes fed, as kept
  LongLine long_line_;   // what the library reads of it
  std::uint64_t length_ = 0;
  char last_ = '\0';
  std::uint64_t number_ = 0;
  bool too_long_ = false;
};

// The lines of a file, read once, in chunks, through the C library's
// stream: a path opened for reading, or a stream of the caller's, such as
// stdin, which is not closed.
class FileLines {
 public:
  FileLines(const char *path, LineKind kind)
      : FileLines(open(path), kind, true) {}
  FileLines(std::FILE *stream, LineKind kind)
      : FileLines(stream, kind, false) {}
  ~FileLines() {
    // A file only read: closing it loses nothing that could fail.
    if (owned_ && file_ != nullptr) (void)std::fclose(file_);
  }
  FileLines(const FileLines &) = delete;
  FileLines &operator=(const FileLines &) = delete;

  // The next line, until the end of the file or an error.
  bool next(Line *line) {
    if (file_ == nullptr || failed_) return false;
    for (;;) {
      if (lines_.next(line)) return true;
      if (lines_.too_long()) return false;
      if (!fill())
        return !failed_ && lines_.line_under_way() && lines_.end_line(line);
    }
  }

  // What ended the reading, when not the file's end: it can't be opened
  // or read, with the errno that says why; or a line went on past
  // longest_line, which is line too_long_line().
  bool opened() const { return file_ != nullptr; }
  bool failed() const { return failed_ || file_ == nullptr; }
  int error_number() const { return error_; }
  bool too_long() const { return lines_.too_long(); }
  std::uint64_t too_long_line() const { return lines_.number(); }

 private:
  static std::FILE *open(const char *path) {
    errno = 0;
    std::FILE *file = std::fopen(path, "rb");
    if (file == nullptr && errno == 0) errno = ENOENT;
    return file;
  }

  FileLines(std::FILE *stream, LineKind kind, bool owned)
      : file_(stream),
        owned_(owned),
        error_(stream == nullptr ? errno : 0),
        lines_(kind) {}

  bool fill() {
    if (at_end_) return false;
    errno = 0;
    const std::size_t count = std::fread(chunk_.get(), 1, chunk_size, file_);
    if (count == 0) {
      at_end_ = true;
      if (std::ferror(file_) != 0) {
        failed_ = true;
        error_ = errno != 0 ? errno : EIO;
      }
      return false;
    }
    lines_.feed(chunk_.get(), count);
    return true;
  }

  static constexpr std::size_t chunk_size = std::size_t{64} * 1024;
  std::FILE *file_;
  bool owned_;
  int error_;
  bool at_end_ = false;
  bool failed_ = false;
  // On the heap: a thread of musl has 128 KiB of stack in all.
  std::unique_ptr<char[]> chunk_{new char[chunk_size]};
  LineSplitter lines_;
};

}  // namespace lines
}  // namespace detail
}  // namespace NETMASK_INLINE_NAMESPACE
}  // namespace netmask

#endif  // NETMASK_DETAIL_LINES_H
