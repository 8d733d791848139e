// The oracle of the library's reading is glibc's inet_aton: the notation's
// rules are its rules, and glibc applies them as the notation says. Where
// there is none (Windows), a plain reading of those rules stands in for it,
// one that the reader's tests hold to inet_aton on glibc.
#include "reference.h"

#ifndef _WIN32
#include <arpa/inet.h>
#endif

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

namespace netmask_test {
namespace {

// Printable ASCII passes through, a backslash is doubled and any other byte becomes a two-digit
// hex escape, so a newline comes out as \x0a and a quoted text stays on one line.
std::string quote(const std::string &text) {
  std::string quoted;
  for (const char c : text) {
    // Through unsigned char, as a plain char may be signed and a byte such as 0xff would then fall
    // below 0x20 as a negative number.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      quoted += "\\\\";
    } else if (byte < 0x20 || byte > 0x7e) {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      quoted += escape;
    } else {
      quoted += c;
    }
  }
  return quoted;
}

Answer refused(const std::string &line) {
  return {0, line};
}

// Quotes the mask exactly as the caller gave it, network part included, while bad_network is given
// the completed network.
Answer bad_prefix(const std::string &mask) {
  return refused("allow_netmask: can't interpret mask `" + quote(mask) +
                 "': prefix length is not a number from 0 to 32\n");
}

Answer bad_network(const std::string &network) {
  return refused("allow_netmask: can't interpret mask `" + quote(network) +
                 "' as an IPv4 address\n");
}

Answer bad_address(const std::string &address) {
  return refused("allow_netmask: can't interpret address `" + quote(address) +
                 "' as an IPv4 address\n");
}

// atoi's reading, refusing no digits and any value outside 0 to 32.
std::optional<int> prefix_length(const std::string &text) {
  std::size_t i = 0;
  const std::string white_space = " \t\n\v\f\r";
  while (i < text.size() && white_space.find(text[i]) != std::string::npos) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  std::string digits;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9')
    digits += text[i++];
  if (digits.empty()) return std::nullopt;
  // Leading zeros go before the length is judged, so "0032" is read as 32 and not refused for
  // having four digits.
  digits.erase(0, digits.find_first_not_of('0'));  // all zeros leaves ""
  // Three digits left mean at least 100; stopping here also keeps std::stoi from throwing on a
  // number too long for an int.
  if (digits.size() > 2) return std::nullopt;
  const int value = digits.empty() ? 0 : std::stoi(digits);
  // "-0" is still 0 and accepted, "-1" is not. Text after the digits was never looked at, so "24x"
  // gives 24.
  if (value > 32 || (negative && value != 0)) return std::nullopt;
  return value;
}

// Counts from the highest bit, so 0 is the top bit of the first part; from_the_top must be 0 to 31
// for the shift to be defined.
bool bit(std::uint32_t value, int from_the_top) {
  return ((value >> (31 - from_the_top)) & 1U) != 0;
}

}  // namespace

std::string completed_network(std::string network) {
  network = network.substr(0, 255);
  std::size_t dots = 0;
  for (const char c : network) dots += c == '.' ? 1 : 0;
  for (; dots < 3; ++dots) network += ".0";
  // Cut again, since the completion can add up to six characters to a text already 255 long.
  return network.substr(0, 255);
}

#ifndef _WIN32
std::optional<std::uint32_t> inet_aton_value(const char *text) {
  in_addr address{};
  if (inet_aton(text, &address) == 0) return std::nullopt;
  // s_addr is in network byte order, so putting it together byte by byte gives the same value on a
  // host of either endianness.
  const auto *bytes = reinterpret_cast<const unsigned char *>(&address.s_addr);
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
         std::uint32_t{bytes[2]} << 8 | std::uint32_t{bytes[3]};
}
#endif

// Split first, then judged part by part: the text up to its first blank,
// cut at every dot, each piece a number in the base its prefix names.
std::optional<std::uint32_t> plain_dotted_value(const char *text) {
  struct Piece {
    const char *begin;
    const char *end;
  };
  // One slot more than an address has parts: a fifth piece is stored and refused after the loop, a
  // sixth is refused before it could be written past the array.
  Piece pieces[5];
  std::size_t count = 0;
  const char *begin = text;
  for (const char *c = text;; ++c) {
    const bool ends_text = *c == '\0' || std::strchr(" \t\n\v\f\r", *c);
    if (*c == '.' || ends_text) {
      if (count == 5) return std::nullopt;
      pieces[count++] = {begin, c};
      begin = c + 1;
    }
    if (ends_text) break;
  }
  if (count > 4) return std::nullopt;

  // 64 bits wide, so that a value still within 32 bits can be multiplied by 16 and added to
  // without wrapping before the check against UINT32_MAX.
  std::uint64_t values[4] = {};
  for (std::size_t i = 0; i < count; ++i) {
    const char *digit = pieces[i].begin;
    const char *end = pieces[i].end;
    unsigned base = 10;
    if (end - digit >= 2 && digit[0] == '0' &&
        (digit[1] == 'x' || digit[1] == 'X')) {
      base = 16;
      digit += 2;
    } else if (end - digit >= 1 && digit[0] == '0') {
      base = 8;
      digit += 1;
      if (digit == end) continue;  // "0" alone
    }
    if (digit == end) return std::nullopt;  // empty, or "0x" alone
    for (; digit != end; ++digit) {
      const char *digits = "0123456789abcdef";
      const char *found =
          std::strchr(digits, std::tolower(static_cast<unsigned char>(*digit)));
      // The position in the digit list is the digit's value, so the base alone decides: "08" fails
      // because 8 is not below 8.
      if (found == nullptr || static_cast<unsigned>(found - digits) >= base) {
        return std::nullopt;
      }
      values[i] = values[i] * base + static_cast<unsigned>(found - digits);
      if (values[i] > UINT32_MAX) return std::nullopt;
    }
  }
  std::uint32_t value = 0;
  // Every part but the last is one byte, placed from the top: shifts of 24, 16 and 8.
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (values[i] > 255) return std::nullopt;
    value |= static_cast<std::uint32_t>(values[i]) << (24 - 8 * i);
  }
  const std::uint64_t last = values[count - 1];
  // The last part fills all the bytes that are left: in "10.1" it may go up to 0xffffff and the
  // result is 0x0a000001; with four parts the limit is 255.
  if (last > (std::uint64_t{UINT32_MAX} >> (8 * (count - 1)))) {
    return std::nullopt;
  }
  return value | static_cast<std::uint32_t>(last);
}

std::optional<std::uint32_t> dotted_value(const char *text) {
#ifdef _WIN32
  return plain_dotted_value(text);
#else
  return inet_aton_value(text);
#endif
}

// The prefix length is judged before the network, so "bogus/99" is a bad length and "bogus/0"
// allows all with its network unread.
Reading reference_read_rule(const std::string &mask) {
  std::string rule = mask;
  if (rule == "any" || rule == "all") rule = "0/0";
  if (rule == "none") rule = "0/32";

  const std::size_t slash = rule.find('/');
  int length = 32;
  if (slash != std::string::npos) {
    const std::optional<int> read = prefix_length(rule.substr(slash + 1));
    if (!read) return {Reading::bad_length, 0, 0, ""};
    if (*read == 0) return {Reading::allows_all, 0, 0, ""};
    length = *read;
  }
  std::string network = completed_network(rule.substr(0, slash));
  const std::optional<std::uint32_t> value = dotted_value(network.c_str());
  if (!value) return {Reading::bad_network, 0, 0, network};
  return {Reading::network, length, *value, network};
}

Answer reference_allow_netmask(const char *mask, const char *address) {
  // Tested before the mask is turned into a std::string, which must not be built from a null
  // pointer.
  if (mask == nullptr) return bad_network("(null)");
  const Reading rule = reference_read_rule(mask);
  switch (rule.kind) {
    case Reading::allows_all:
      // The address is not looked at here, so even a null or unreadable one is allowed.
      return {1, ""};
    case Reading::bad_length:
      return bad_prefix(mask);
    case Reading::bad_network:
      return bad_network(rule.completed);
    case Reading::network:
      break;
  }
  if (address == nullptr) return bad_address("(null)");
  const std::optional<std::uint32_t> address_value = dotted_value(address);
  if (!address_value) return bad_address(address);

  for (int i = 0; i < rule.length; ++i) {
    if (bit(rule.value, i) != bit(*address_value, i)) return {0, ""};
  }
  return {1, ""};
}

}  // namespace netmask_test
