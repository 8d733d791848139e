// The texts that the reader's tests hold to inet_aton, shared with the
// companion's, which hold netmask.hpp to allow_netmask on the same texts.
#ifndef NETMASK_TESTS_READER_TEXTS_H
#define NETMASK_TESTS_READER_TEXTS_H

#include <string>
#include <vector>

namespace netmask_test {

// Parts at and around every bound, in every base, and what is no part.
inline const std::vector<std::string> &parts_near_every_bound() {
  static const std::vector<std::string> parts = {
      "0",
      "00",
      "07",
      "08",
      "010",
      "0377",
      "0400",
      "0x",
      "0x0",
      "0xff",
      "0x100",
      "0XfF",
      "0xg",
      "1",
      "9",
      "255",
      "256",
      "65535",
      "65536",
      "16777215",
      "16777216",
      "4294967295",
      "4294967296",
      "037777777777",
      "040000000000",
      "0xffffffff",
      "0x100000000",
      "0x0ffffffff",
      "00000000000000000000000000000001",
      "0x000000000000000000ff",
      "99999999999999999999",
      "",
      " ",
      "-1",
      "+1",
      "1a",
      "1 2"};
  return parts;
}

// What may end a text or a network part after its parts.
inline const std::vector<std::string> &ends_of_a_text() {
  static const std::vector<std::string> ends = {
      "", " ", "\t", "\n", "x", " x", ".", "/8", " /8", "/0", "/x"};
  return ends;
}

}  // namespace netmask_test

#endif  // NETMASK_TESTS_READER_TEXTS_H
