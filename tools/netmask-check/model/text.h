// How netmask-check writes the texts it shows: as the library quotes them,
// so that no rule, address or file name can break a line or forge one.
#ifndef NETMASK_TOOLS_TEXT_H
#define NETMASK_TOOLS_TEXT_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace netmask_check {

// TEXT's bytes as the library quotes them, a NUL byte as \x00 too, without
// the quotes; or added to OUT.
std::string escaped(std::string_view text);
void add_escaped(std::string *out, std::string_view text);

// TEXT as a report shows it: as the library quotes it, and a ':' that a
// digit follows as \x3a, so that no text can make a reader of FILE:LINE:
// places, from the first colon or the last, find one inside it. JSON
// strings hold the colon itself (json_plain). Or added to OUT.
std::string shown(std::string_view text);
void add_shown(std::string *out, std::string_view text);

// The same in OUT from FROM on, of a text already quoted.
void escape_place_colons(std::string *out, std::size_t from);

// TEXT between ` and ', as shown; or added to OUT.
std::string quoted(std::string_view text);
void add_quoted(std::string *out, std::string_view text);

// TEXT without the C locale's white space at either end.
std::string trimmed(std::string_view text);

// A file's name as a finding starts with it: as given where each byte is
// one that names of files are made of, else quoted, with ' escaped too.
std::string place_name(std::string_view name);

// An address as a dotted quad, or a block as one and its length, in a
// buffer of its own: a report of a million blocks makes several a line.
class DottedText {
 public:
  explicit DottedText(std::uint32_t address);
  DottedText(std::uint32_t network, int length);
  std::string_view view() const { return {text_, size_}; }

 private:
  char text_[sizeof "255.255.255.255/32"];
  std::size_t size_ = 0;
};

inline std::string dotted(std::uint32_t address) {
  return std::string(DottedText(address).view());
}

// COUNT as decimal digits, added to OUT.
void add_number(std::string *out, std::uint64_t count);

// "N address" or "N addresses"; or added to OUT.
std::string count_of(std::uint64_t count, const char *one, const char *many);
void add_count(std::string *out, std::uint64_t count, const char *one,
               const char *many);

// A JSON string of a text of the tool's own, printable ASCII already, or
// of one shown.
std::string json_plain(std::string_view text);

// A JSON string of an outside text: escaped, then quoted as JSON.
inline std::string json_string(std::string_view text) {
  return json_plain(escaped(text));
}

}  // namespace netmask_check

#endif  // NETMASK_TOOLS_TEXT_H
