// A second, deliberately plain implementation of allow_netmask, written for
// clarity rather than speed. The tests and the fuzzer hold the library to it.
#ifndef NETMASK_TESTS_REFERENCE_H
#define NETMASK_TESTS_REFERENCE_H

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

}  // namespace netmask_test

#endif  // NETMASK_TESTS_REFERENCE_H
