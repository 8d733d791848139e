// A second, deliberately plain implementation of allow_netmask, written for
// clarity rather than speed. The tests and the fuzzer hold the library to it.
#ifndef NETMASK_TESTS_REFERENCE_H
#define NETMASK_TESTS_REFERENCE_H

#include <cstdint>
#include <optional>
#include <string>

namespace netmask_test {

struct Answer {
  int result;
  std::string line;  // the bytes written to stderr, empty when none

  bool operator==(const Answer &other) const {
    return result == other.result && line == other.line;
  }
};

Answer reference_allow_netmask(const char *mask, const char *address);

// What it makes of a mask, before any address is read.
struct Reading {
  enum Kind { network, allows_all, bad_length, bad_network } kind;
  int length;             // 1 to 32 for a network
  std::uint32_t value;    // the network, first part highest
  std::string completed;  // the completed network part, when it was read
};
Reading reference_read_rule(const std::string &mask);

// The steps it is made of that other checks need as well: a network part
// after the 255-byte cut and completion, and the value of a dotted text,
// first part highest, by the oracle of every reading: glibc's inet_aton, or
// where the C library has none, the plain reading of its rules.
std::string completed_network(std::string network);
std::optional<std::uint32_t> dotted_value(const char *text);
std::optional<std::uint32_t> plain_dotted_value(const char *text);
#ifndef _WIN32
std::optional<std::uint32_t> inet_aton_value(const char *text);
inline std::optional<std::uint32_t> inet_aton_value(const std::string &text) {
  return inet_aton_value(text.c_str());
}
#endif

}  // namespace netmask_test

#endif  // NETMASK_TESTS_REFERENCE_H
