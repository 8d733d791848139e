#include "text.h"

#include <string>

#include "netmask/detail/diagnostics.h"
#include "netmask/detail/dotted.h"

namespace netmask_check {
namespace {

struct AppendTo {
  std::string *text;
  void put(const char *bytes, std::size_t count) const {
    text->append(bytes, count);
  }
};

}  // namespace

// A NUL byte ends a text for the library's quoting, so the pieces between
// them are quoted one by one.
void add_escaped(std::string *out, std::string_view text) {
  bool plain = true;
  for (const char c : text) {
    plain = plain && netmask::detail::diagnostics::stands_for_itself(c);
  }
  if (plain) {
    out->append(text);
    return;
  }
  AppendTo sink{out};
  for (std::size_t start = 0;;) {
    const std::size_t nul = text.find('\0', start);
    const std::string piece(text.substr(start, nul - start));
    netmask::detail::diagnostics::quote(piece.c_str(), sink);
    if (nul == std::string_view::npos) break;
    *out += "\\x00";
    start = nul + 1;
  }
}

std::string escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  add_escaped(&out, text);
  return out;
}

void escape_place_colons(std::string *out, std::size_t from) {
  std::size_t colon = out->find(':', from);
  if (colon == std::string::npos) return;
  std::string text = out->substr(0, colon);
  for (; colon < out->size(); ++colon) {
    const char c = (*out)[colon];
    const bool digit_follows =
        colon + 1 < out->size() &&
        netmask::detail::dotted::is_digit((*out)[colon + 1]);
    text +=
        c == ':' && digit_follows ? std::string("\\x3a") : std::string(1, c);
  }
  out->swap(text);
}

void add_shown(std::string *out, std::string_view text) {
  const std::size_t from = out->size();
  add_escaped(out, text);
  escape_place_colons(out, from);
}

std::string shown(std::string_view text) {
  std::string out;
  add_shown(&out, text);
  return out;
}

void add_quoted(std::string *out, std::string_view text) {
  *out += '`';
  add_shown(out, text);
  *out += '\'';
}

std::string quoted(std::string_view text) {
  std::string out;
  add_quoted(&out, text);
  return out;
}

std::string trimmed(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && netmask::detail::dotted::is_space(text[begin])) ++begin;
  while (end > begin && netmask::detail::dotted::is_space(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

std::string place_name(std::string_view name) {
  const auto is_plain = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-' ||
           c == '/' || c == '+' || c == '@' || c == ',' || c == '=' ||
           c == '~' || c == '<' || c == '>';
  };
  bool plain = !name.empty();
  for (const char c : name) plain = plain && is_plain(c);
  if (plain) return std::string(name);
  // A quote inside is escaped too, so that no name ends its quoting early
  // and forges a place after it: x':1: warning: y.
  std::string out = "`";
  for (std::size_t start = 0;;) {
    const std::size_t quote = name.find('\'', start);
    add_escaped(&out, name.substr(start, quote - start));
    if (quote == std::string_view::npos) break;
    out += "\\x27";
    start = quote + 1;
  }
  escape_place_colons(&out, 1);
  return out + '\'';
}

namespace {

// Writes VALUE's decimal digits at END, and returns their end.
char *put_digits(char *end, std::uint64_t value) {
  char digits[20];
  std::size_t size = 0;
  do {
    digits[size++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (size > 0) *end++ = digits[--size];
  return end;
}

// A byte's digits, with no loop: a report of a million blocks writes
// several quads a line.
char *put_byte(char *end, unsigned byte) {
  if (byte >= 100) *end++ = static_cast<char>('0' + byte / 100);
  if (byte >= 10) *end++ = static_cast<char>('0' + byte / 10 % 10);
  *end++ = static_cast<char>('0' + byte % 10);
  return end;
}

}  // namespace

DottedText::DottedText(std::uint32_t address) {
  char *end = put_byte(text_, address >> 24);
  *end++ = '.';
  end = put_byte(end, address >> 16 & 0xff);
  *end++ = '.';
  end = put_byte(end, address >> 8 & 0xff);
  *end++ = '.';
  end = put_byte(end, address & 0xff);
  size_ = static_cast<std::size_t>(end - text_);
}

DottedText::DottedText(std::uint32_t network, int length)
    : DottedText(network) {
  text_[size_] = '/';
  char *end = put_byte(text_ + size_ + 1, static_cast<unsigned>(length));
  size_ = static_cast<std::size_t>(end - text_);
}

void add_number(std::string *out, std::uint64_t count) {
  char digits[20];
  out->append(digits, put_digits(digits, count));
}

void add_count(std::string *out, std::uint64_t count, const char *one,
               const char *many) {
  add_number(out, count);
  *out += ' ';
  *out += count == 1 ? one : many;
}

std::string count_of(std::uint64_t count, const char *one, const char *many) {
  std::string out;
  add_count(&out, count, one, many);
  return out;
}

// A JSON string holds a text as it is: the \x3a that keeps the text
// format's places whole stands for its colon again.
std::string json_plain(std::string_view text) {
  std::string json = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\' && text.substr(i + 1, 3) == "x3a") {
      json += ':';
      i += 3;
      continue;
    }
    if (c == '\\' || c == '"') json += '\\';
    json += c;
    // An escaped backslash is two, neither of which starts an escape.
    if (c == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
      json += "\\\\";
      ++i;
    }
  }
  return json + "\"";
}

}  // namespace netmask_check
