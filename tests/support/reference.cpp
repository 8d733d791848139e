// The oracle of the library's reading is glibc's inet_aton: the notation's
// rules are its rules, and glibc applies them as the notation says.
#include "reference.h"

#include <arpa/inet.h>

#include <cstdint>
#include <cstdio>
#include <optional>

namespace netmask_test {
namespace {

std::string quote(const std::string &text) {
  std::string quoted;
  for (const char c : text) {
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
  digits.erase(0, digits.find_first_not_of('0'));  // all zeros leaves ""
  if (digits.size() > 2) return std::nullopt;
  const int value = digits.empty() ? 0 : std::stoi(digits);
  if (value > 32 || (negative && value != 0)) return std::nullopt;
  return value;
}

bool bit(std::uint32_t value, int from_the_top) {
  return ((value >> (31 - from_the_top)) & 1U) != 0;
}

}  // namespace

std::string completed_network(std::string network) {
  network = network.substr(0, 255);
  std::size_t dots = 0;
  for (const char c : network) dots += c == '.' ? 1 : 0;
  for (; dots < 3; ++dots) network += ".0";
  return network.substr(0, 255);
}

std::optional<std::uint32_t> inet_aton_value(const char *text) {
  in_addr address{};
  if (inet_aton(text, &address) == 0) return std::nullopt;
  const auto *bytes = reinterpret_cast<const unsigned char *>(&address.s_addr);
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
         std::uint32_t{bytes[2]} << 8 | std::uint32_t{bytes[3]};
}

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
  const std::optional<std::uint32_t> value = inet_aton_value(network);
  if (!value) return {Reading::bad_network, 0, 0, network};
  return {Reading::network, length, *value, network};
}

Answer reference_allow_netmask(const char *mask, const char *address) {
  if (mask == nullptr) return bad_network("(null)");
  const Reading rule = reference_read_rule(mask);
  switch (rule.kind) {
    case Reading::allows_all:
      return {1, ""};
    case Reading::bad_length:
      return bad_prefix(mask);
    case Reading::bad_network:
      return bad_network(rule.completed);
    case Reading::network:
      break;
  }
  if (address == nullptr) return bad_address("(null)");
  const std::optional<std::uint32_t> address_value = inet_aton_value(address);
  if (!address_value) return bad_address(address);

  for (int i = 0; i < rule.length; ++i) {
    if (bit(rule.value, i) != bit(*address_value, i)) return {0, ""};
  }
  return {1, ""};
}

}  // namespace netmask_test
