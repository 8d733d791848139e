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

// The steps it is made of that other checks need as well: a network part
// after the 255-byte cut and completion, and inet_aton's value of a text,
// first part highest.
std::string completed_network(std::string network);
std::optional<std::uint32_t> inet_aton_value(const std::string &text);

}  // namespace netmask_test

#endif  // NETMASK_TESTS_REFERENCE_H
