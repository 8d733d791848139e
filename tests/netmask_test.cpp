#include "netmask.h"

#include <gtest/gtest.h>

#include <string>

#include "cases.h"
#include "stderr_capture.h"

namespace netmask_test {
namespace {

struct Outcome {
  int result;
  std::string written;
};

Outcome check(const char *mask, const char *address) {
  int result = -1;
  std::string written =
      capture_stderr([&] { result = allow_netmask(mask, address); });
  return {result, written};
}

Outcome check(const std::string &mask, const std::string &address) {
  return check(mask.c_str(), address.c_str());
}

std::string prefix_line(const std::string &quoted) {
  return "allow_netmask: can't interpret mask `" + quoted +
         "': prefix length is not a number from 0 to 32\n";
}

std::string mask_line(const std::string &quoted) {
  return "allow_netmask: can't interpret mask `" + quoted +
         "' as an IPv4 address\n";
}

std::string address_line(const std::string &quoted) {
  return "allow_netmask: can't interpret address `" + quoted +
         "' as an IPv4 address\n";
}

std::string expected_line(Line line, const char *quoted) {
  switch (line) {
    case Line::none:
      return "";
    case Line::prefix:
      return prefix_line(quoted);
    case Line::mask:
      return mask_line(quoted);
    case Line::address:
      return address_line(quoted);
  }
  return "unreachable";
}

std::string shown(const char *text) {
  return text == nullptr ? "(null pointer)" : '"' + std::string(text) + '"';
}

TEST(AllowNetmask, AnswersAndWritesAsTheTableSays) {
  for (const Case &c : cases) {
    SCOPED_TRACE("mask " + shown(c.mask) + ", address " + shown(c.address) +
                 ": " + c.why);
    const Outcome outcome = check(c.mask, c.address);
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(outcome.written, expected_line(c.line, c.quoted));
  }
}

// Networks near the 255-character cut, where completion runs out of room: a
// network made long by leading zeros still reads as 010, that is 8.
TEST(AllowNetmask, CutsAndCompletesLongNetworksWithinTheBuffer) {
  const auto zeros_and_ten = [](std::size_t length) {
    return std::string(length - 2, '0') + "10";
  };
  struct LongCase {
    std::string mask;
    std::string address;
    int result;
    std::string written;
  } long_cases[] = {
      // 249 characters leave room for all three suffixes: 8.0.0.0.
      {zeros_and_ten(249) + "/8", "8.1.2.3", 1, ""},
      // 250: the third suffix is cut to its dot, and the dot fails.
      {zeros_and_ten(250) + "/8", "8.1.2.3", 0,
       mask_line(zeros_and_ten(250) + ".0.0.")},
      // 251: the third suffix finds no room; 8.0.0 still reads as 8.0.0.0.
      {zeros_and_ten(251) + "/8", "8.1.2.3", 1, ""},
      // One dot from 252 characters on, two from 254, leave too little room.
      {zeros_and_ten(250) + ".1/16", "8.1.0.0", 0,
       mask_line(zeros_and_ten(250) + ".1.0.")},
      {zeros_and_ten(250) + ".1.2/24", "8.1.2.0", 0,
       mask_line(zeros_and_ten(250) + ".1.2.")},
      {zeros_and_ten(249) + ".1.2/24", "8.1.2.9", 1, ""},
      // Beyond 255 the rest is cut without a word: 255 zeros are 0.0.0.0.
      {zeros_and_ten(300), "0.0.0.0", 1, ""},
      {zeros_and_ten(300), "8.0.0.0", 0, ""},
      {std::string(300, 'x') + "/8", "10.0.0.1", 0,
       mask_line(std::string(255, 'x'))},
      // Four dots in the first 255 characters are completion enough.
      {"1.2.3.4." + std::string(300, '0'), "1.2.3.4", 0,
       mask_line("1.2.3.4." + std::string(247, '0'))},
  };
  for (const LongCase &c : long_cases) {
    SCOPED_TRACE("mask of " + std::to_string(c.mask.size()) + " characters");
    const Outcome outcome = check(c.mask, c.address);
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(outcome.written, c.written);
  }
}

// Only the network part is cut; every quoted text is written in full.
TEST(AllowNetmask, QuotesLongTextsInFull) {
  const std::string megabyte(1 << 20, 'x');
  EXPECT_EQ(check("10/8", megabyte).written, address_line(megabyte));
  EXPECT_EQ(check("10/" + megabyte, "10.0.0.1").written,
            prefix_line("10/" + megabyte));

  const std::string controls(100000, '\n');
  std::string quoted;
  for (std::size_t i = 0; i < controls.size(); ++i) quoted += "\\x0a";
  EXPECT_EQ(check("10/8", controls).written, address_line(quoted));
}

TEST(AllowNetmask, ReadsALongAddressUpToItsFirstBlank) {
  const Outcome outcome =
      check("10/8", "10.1.2.3 " + std::string(1 << 20, '?'));
  EXPECT_EQ(outcome.result, 1);
  EXPECT_EQ(outcome.written, "");
}

}  // namespace
}  // namespace netmask_test
