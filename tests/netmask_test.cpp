#include "netmask.h"

#include <gtest/gtest.h>

#include <string>

#include "cases.h"
#include "netmask/detail/canonical.h"
#include "random_texts.h"
#include "reference.h"
#include "stderr_capture.h"

namespace netmask_test {
namespace {

Answer check(const char *mask, const char *address) {
  static StderrCapture capture;
  int result = -1;
  std::string written =
      capture.run([&] { result = allow_netmask(mask, address); });
  return {result, written};
}

Answer check(const std::string &mask, const std::string &address) {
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

// The accelerator takes the texts that hosts write, rules and addresses,
// and declines every other, whatever its reading would be; the reader's
// tests hold each text it takes to the general reading's.
TEST(Accelerator, TakesTheCanonicalTextsAndDeclinesTheRest) {
  namespace canonical = netmask::detail::canonical;
  struct Row {
    const char *text;
    bool taken;
  };
  const Row rules[] = {
      {"10/8", true},
      {"192.168.1.0/24", true},
      {"172.16.5/24", true},
      {"127.0.0.1", true},
      {"0.0.0.0/32", true},
      {"10/08", true},          // atoi's reading of the length
      {"10/8\n", true},         // as fgets leaves a line
      {"10/8 junk", true},      // nothing after the length is read
      {"0/32", true},           // none's replacement
      {"0/0", true},            // length 0
      {"192.168.4.7\n", true},  // a host as fgets leaves a line
      {"192.168.4.7 \r\n", true},
      {"10.1 ", false},       // fewer parts with a blank: a whole text
      {"10.1.2.3 x", false},  // anything but white space after the blank
      {"10.1.2.3 /24", false},
      {"010/8", false},       // an octal part
      {"0x0a/8", false},      // a hexadecimal part
      {"10 /8", false},       // a blank ends the network part
      {"10.256/16", false},   // a part that is no byte
      {"10.1000/16", false},  // four digits
      {"1.2.3.4.5", false},   // a fifth part
      {"10/33", false},       // a length above 32
      {"10/123", false},      // a length of three digits
      {"10/ 8", false},       // a blank before the length
      {"10/x", false},        // no length
      {"any/8", false},       // no keyword
  };
  for (const Row &row : rules) {
    std::uint32_t network = 0;
    int length = 0;
    EXPECT_EQ(canonical::read_quad_rule(row.text, &network, &length), row.taken)
        << shown(row.text);
  }
  const Row addresses[] = {
      {"10.1.2.3", true},   {"192.168.1.255", true},
      {"0.0.0.0", true},    {"10.1.2.3 ", false},  // a blank after the address
      {"10.1.515", false},                         // a last part of two bytes
      {"167772161", false},                        // a lone number
      {"010.1.2.3", false},                        // an octal part
      {"10.1.2.3x", false},                        // text after it
      {"nonsense", false},
  };
  for (const Row &row : addresses) {
    std::uint32_t value = 0;
    EXPECT_EQ(canonical::read_quad_address(row.text, &value), row.taken)
        << shown(row.text);
  }
}

TEST(AllowNetmask, AnswersAndWritesAsTheTableSays) {
  for (const Case &c : cases) {
    SCOPED_TRACE("mask " + shown(c.mask) + ", address " + shown(c.address) +
                 ": " + c.why);
    const Answer outcome = check(c.mask, c.address);
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(outcome.line, expected_line(c.line, c.quoted));
  }
}

// The reference is only as good as its agreement with the table.
TEST(Reference, AnswersAndWritesAsTheTableSays) {
  for (const Case &c : cases) {
    SCOPED_TRACE("mask " + shown(c.mask) + ", address " + shown(c.address));
    const Answer answer = reference_allow_netmask(c.mask, c.address);
    EXPECT_EQ(answer.result, c.result);
    EXPECT_EQ(answer.line, expected_line(c.line, c.quoted));
  }
}

TEST(AllowNetmask, AgreesWithTheReferenceOnRandomTexts) {
  RandomTexts texts(20261222);
  int allowed = 0;
  int refused = 0;
  for (int i = 0; i < 200000; ++i) {
    const std::string mask = texts.mask();
    const std::string address = texts.address();
    const Answer expected =
        reference_allow_netmask(mask.c_str(), address.c_str());
    const Answer actual = check(mask, address);
    ASSERT_EQ(actual, expected)
        << "mask \"" << mask << "\", address \"" << address
        << "\"\nlibrary: " << actual.result << " " << actual.line
        << "reference: " << expected.result << " " << expected.line;
    allowed += expected.result;
    refused += expected.line.empty() ? 0 : 1;
  }
  // A stream that never allows or never fails would prove little.
  EXPECT_GT(allowed, 10000);
  EXPECT_GT(refused, 10000);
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
      // A blank ends the reading before the cut: 192.168 as a whole text,
      // 192.0.0.168, under a length after 300 more characters.
      {"192.168 " + std::string(300, 'x') + "/24", "192.0.0.1", 1, ""},
      {"192.168 " + std::string(300, 'x') + "/24", "192.168.0.1", 0, ""},
      // Four dots in the first 255 characters are completion enough.
      {"1.2.3.4." + std::string(300, '0'), "1.2.3.4", 0,
       mask_line("1.2.3.4." + std::string(247, '0'))},
  };
  for (const LongCase &c : long_cases) {
    SCOPED_TRACE("mask of " + std::to_string(c.mask.size()) + " characters");
    const Answer outcome = check(c.mask, c.address);
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(outcome.line, c.written);
  }
}

// Only the network part is cut; every quoted text is written in full.
TEST(AllowNetmask, QuotesLongTextsInFull) {
  const std::string megabyte(1 << 20, 'x');
  EXPECT_EQ(check("10/8", megabyte).line, address_line(megabyte));
  EXPECT_EQ(check("10/" + megabyte, "10.0.0.1").line,
            prefix_line("10/" + megabyte));

  const std::string controls(100000, '\n');
  std::string quoted;
  for (std::size_t i = 0; i < controls.size(); ++i) quoted += "\\x0a";
  EXPECT_EQ(check("10/8", controls).line, address_line(quoted));
}

TEST(AllowNetmask, ReadsALongAddressUpToItsFirstBlank) {
  const Answer outcome = check("10/8", "10.1.2.3 " + std::string(1 << 20, '?'));
  EXPECT_EQ(outcome.result, 1);
  EXPECT_EQ(outcome.line, "");
}

}  // namespace
}  // namespace netmask_test
