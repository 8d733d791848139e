// netmask.hpp held to the library: every answer and refusal of a rule read
// once is what allow_netmask answers and writes for the same texts, on the
// table of cases, the reader's texts near every bound and random pairs;
// first_allowing is a host's loop over allow_netmask, on lists read from
// files with every byte that netmask-check handles; and nothing of it
// writes to stderr.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cases.h"
#include "host_loop.h"
#include "netmask.h"
#include "netmask.hpp"
#include "random_texts.h"
#include "reader_texts.h"
#include "reference.h"
#include "stderr_capture.h"
#include "stderr_kinds.h"

namespace netmask_test {
namespace {

// What allow_netmask answers and writes.
Answer library(const char *mask, const char *address) {
  static StderrCapture capture;
  int result = -1;
  const std::string line =
      capture.run([&] { result = allow_netmask(mask, address); });
  return {result, line};
}

// Whatever a rule's answer for a peer given as a text, the same peer as a
// value, an in_addr and the sockaddrs of both families answers the same.
void expect_every_form_agrees(const netmask::Rule &rule, std::uint32_t value,
                              netmask::Answer expected) {
  const netmask::Ipv4 address = netmask::Ipv4::from_host_order(value);
  const unsigned char bytes[4] = {static_cast<unsigned char>(value >> 24),
                                  static_cast<unsigned char>(value >> 16),
                                  static_cast<unsigned char>(value >> 8),
                                  static_cast<unsigned char>(value)};
  sockaddr_in ipv4{};
  ipv4.sin_family = AF_INET;
  std::memcpy(&ipv4.sin_addr, bytes, 4);
  sockaddr_in6 mapped{};
  mapped.sin6_family = AF_INET6;
  unsigned char v6[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  std::memcpy(v6 + 12, bytes, 4);
  std::memcpy(&mapped.sin6_addr, v6, 16);
  EXPECT_EQ(rule.allows(address), expected);
  EXPECT_EQ(rule.allows(ipv4.sin_addr), expected);
  EXPECT_EQ(rule.allows(ipv4), expected);
  EXPECT_EQ(rule.allows(reinterpret_cast<const sockaddr *>(&mapped)), expected);
}

// Holds the companion's reading of MASK, and its answer for ADDRESS, to
// what allow_netmask answers and writes; returns the library's answer.
Answer expect_agrees(const char *mask, const char *address) {
  const std::string where = std::string("mask ") +
                            (mask == nullptr ? "(null)" : mask) + ", address " +
                            (address == nullptr ? "(null)" : address);
  SCOPED_TRACE(where);
  const Answer expected = library(mask, address);
  static StderrCapture capture;
  std::string refusal_line;
  bool is_rule = false;
  netmask::Answer answer = netmask::Answer::not_ipv4;
  const std::string written = capture.run([&] {
    const netmask::RuleReading reading = netmask::read_rule(mask);
    is_rule = static_cast<bool>(reading);
    if (reading) {
      answer = reading.rule().allows(address);
    } else {
      refusal_line = reading.refusal().line;
    }
  });
  EXPECT_EQ(written, "");
  if (!is_rule) {
    EXPECT_EQ(expected.result, 0);
    EXPECT_EQ(refusal_line, expected.line);
    return expected;
  }
  // A rule's own line is a mask line; the library writes it whatever the
  // address, so a rule the companion read can't have one.
  EXPECT_EQ(expected.line.find("can't interpret mask"), std::string::npos);
  const netmask::Answer library_answer =
      expected.result == 1    ? netmask::Answer::allowed
      : expected.line.empty() ? netmask::Answer::denied
                              : netmask::Answer::not_ipv4;
  EXPECT_EQ(answer, library_answer);
  if (address != nullptr && answer != netmask::Answer::not_ipv4) {
    if (const auto value = dotted_value(address)) {
      expect_every_form_agrees(netmask::read_rule(mask).rule(), *value, answer);
    }
  }
  return expected;
}

TEST(Companion, AnswersAndRefusesAsTheLibraryOnTheTableOfCases) {
  for (const Case &c : cases) expect_agrees(c.mask, c.address);
}

// The reader's texts near every bound, as masks against a few addresses,
// and as addresses against a few rules.
TEST(Companion, AnswersAndRefusesAsTheLibraryOnTextsNearEveryBound) {
  std::vector<std::string> texts;
  for (const std::string &a : parts_near_every_bound()) {
    for (const std::string &end : ends_of_a_text()) {
      texts.push_back(a + end);
      for (const std::string &b : parts_near_every_bound()) {
        texts.push_back(a + "." + b + end);
      }
    }
  }
  ASSERT_GT(texts.size(), 10000U);
  for (const std::string &text : texts) {
    for (const char *address : {"10.0.0.1", "8.1.2.3", "nonsense"}) {
      expect_agrees(text.c_str(), address);
    }
    for (const char *mask : {"10/8", "0/0", "8.0.0.0/5", "255.255.255.255"}) {
      expect_agrees(mask, text.c_str());
    }
    if (testing::Test::HasFailure()) return;
  }
}

TEST(Companion, AnswersAndRefusesAsTheLibraryOnRandomPairs) {
  RandomTexts texts(20270103);
  int allowed = 0;
  int refused = 0;
  for (int i = 0; i < 100000 && !testing::Test::HasFailure(); ++i) {
    const std::string mask = texts.mask();
    const std::string address = texts.address();
    const Answer answer = expect_agrees(mask.c_str(), address.c_str());
    allowed += answer.result;
    refused += answer.line.empty() ? 0 : 1;
  }
  // A stream that never allows or never fails would prove little.
  EXPECT_GT(allowed, 5000);
  EXPECT_GT(refused, 5000);
}

TEST(Companion, TellsWhatARuleIs) {
  const struct {
    const char *text;
    const char *network;  // as written, dotted
    const char *masked;
    int length;
    bool accidental;
  } rows[] = {
      {"10.1.2.3/8", "10.1.2.3", "10.0.0.0", 8, false},  // host bits kept
      {"192.168/16", "192.168.0.0", "192.168.0.0", 16, false},  // completed
      {"010/8", "8.0.0.0", "8.0.0.0", 8, false},        // octal, as the library
      {"10.0.0.1", "10.0.0.1", "10.0.0.1", 32, false},  // no slash: a host
      {"none", "0.0.0.0", "0.0.0.0", 32, false},
      {"any", "0.0.0.0", "0.0.0.0", 0, false},
      {"all", "0.0.0.0", "0.0.0.0", 0, false},
      {"0/0", "0.0.0.0", "0.0.0.0", 0, false},
      {"0.0.0.0/0", "0.0.0.0", "0.0.0.0", 0, false},
      {"10/0x8", "0.0.0.0", "0.0.0.0", 0, true},  // the length reads as 0
      {"172.16/0junk", "0.0.0.0", "0.0.0.0", 0, true},
      {"bad/0", "0.0.0.0", "0.0.0.0", 0, true},  // never read
      {"0/0 ", "0.0.0.0", "0.0.0.0", 0, true},   // not as plainly written
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.text);
    const netmask::RuleReading reading = netmask::read_rule(row.text);
    ASSERT_TRUE(reading);
    const netmask::Rule &rule = reading.rule();
    EXPECT_EQ(rule.network().host_order(), *dotted_value(row.network));
    EXPECT_EQ(rule.masked_network().host_order(), *dotted_value(row.masked));
    EXPECT_EQ(rule.length(), row.length);
    EXPECT_EQ(rule.allows_all(), row.length == 0);
    EXPECT_EQ(rule.is_accidental_allow_all(), row.accidental);
  }
  EXPECT_EQ(netmask::read_rule("10/x").refusal().kind,
            netmask::Refusal::bad_length);
  EXPECT_EQ(netmask::read_rule("bad/8").refusal().kind,
            netmask::Refusal::bad_network);
  // A string is read as its C text: up to its first NUL byte.
  EXPECT_EQ(netmask::read_rule(std::string("10/8\0junk", 9)).rule().length(),
            8);
}

TEST(Companion, AnswersASockaddrOfEveryFamily) {
  const netmask::Rule rule = netmask::read_rule("127.0.0.0/8").rule();
  const netmask::Rule everyone = netmask::read_rule("any").rule();
  sockaddr_in6 loopback6{};
  loopback6.sin6_family = AF_INET6;
  loopback6.sin6_addr.s6_addr[15] = 1;  // ::1, no IPv4 address
  sockaddr_storage other{};
  other.ss_family = AF_UNIX;
  const auto *v6 = reinterpret_cast<const sockaddr *>(&loopback6);
  const auto *unix_socket = reinterpret_cast<const sockaddr *>(&other);
  const sockaddr *none = nullptr;
  for (const sockaddr *peer : {v6, unix_socket, none}) {
    EXPECT_EQ(rule.allows(peer), netmask::Answer::not_ipv4);
    EXPECT_FALSE(rule.allows(peer));
    // As allow_netmask lets any text in under a rule of length 0.
    EXPECT_EQ(everyone.allows(peer), netmask::Answer::allowed);
  }
  EXPECT_EQ(rule.allows(other), netmask::Answer::not_ipv4);
}

long companion(const netmask::List &list, const char *address) {
  const auto found = list.first_allowing(address);
  return found ? static_cast<long>(*found) : -1;
}

// Random lists, written to files with what hosts' files hold besides
// rules: blank lines and comments, CR LF ends, a byte order mark, NUL
// bytes, no newline at the end.
TEST(Companion, FirstAllowingIsAHostsLoopOverTheLibrary) {
  std::mt19937 engine(20270104);
  RandomTexts texts(20270105);
  const std::string path = temporary_path();
  const std::vector<std::string> extras = {"",
                                           "   ",
                                           "# a comment",
                                           "  #x",
                                           "\r",
                                           "10/8\r",
                                           "any\r",
                                           "\xef\xbb\xbf"
                                           "10/8",
                                           std::string("10/8\0x", 6)};
  for (int trial = 0; trial < 300 && !testing::Test::HasFailure(); ++trial) {
    std::string file;
    const int lines = 1 + static_cast<int>(engine() % 12);
    for (int i = 0; i < lines; ++i) {
      if (engine() % 4 == 0) {
        file += extras[engine() % extras.size()];
      } else {
        file += texts.mask();
      }
      if (i + 1 < lines || engine() % 2 == 0) file += '\n';
    }
    if (trial % 10 == 0) file = "\xef\xbb\xbf" + file;
    std::ofstream(path, std::ios::binary) << file;
    const netmask::ListReading reading = netmask::read_list_file(path);
    const std::vector<std::string> rules = host_rules(file);
    ASSERT_EQ(reading.list.size(), rules.size()) << file;
    for (int a = 0; a < 20; ++a) {
      const std::string address = a % 4 == 0 ? "10.1.2.3" : texts.address();
      EXPECT_EQ(companion(reading.list, address.c_str()),
                host_loop(rules, address.c_str()))
          << "address " << address << " in\n"
          << file;
    }
    // Each refusal and accidental allow-all is told, at its line.
    std::size_t told = 0;
    for (const netmask::ListedRule &rule : reading.list.rules()) {
      told += !rule.reading || rule.reading.rule().is_accidental_allow_all();
    }
    EXPECT_EQ(reading.problems.size(), told + (rules.empty() ? 1 : 0));
  }
  std::remove(path.c_str());
}

std::string dotted(std::uint32_t value) {
  return std::to_string(value >> 24) + "." + std::to_string(value >> 16 & 255) +
         "." + std::to_string(value >> 8 & 255) + "." +
         std::to_string(value & 255);
}

// The list's index answers every peer as a host's loop does: on random lists
// of nested, overlapping and equal networks, hosts and halves of the space,
// rules of length 0 at the start, in the middle and at the end, and rules
// that fail closed; at each block's first and last address and beside them,
// as texts and as socket addresses, and for texts that are no address.
TEST(Companion, FirstAllowingByItsIndexIsAHostsLoop) {
  const std::vector<std::string> pool = {"10/8",
                                         "10.1/16",
                                         "10.1.2/24",
                                         "10.1.2.128/25",
                                         "10.1.2.3",
                                         "10.1.2.3/31",
                                         "192.168/16",
                                         "192.168.4/22",
                                         "0/1",
                                         "128/1",
                                         "255.255.255.255",
                                         "none",
                                         "0.0.0.0/31",
                                         "172.16/12",
                                         "172.16.0.0/13",
                                         "10.200/16",
                                         "11/8",
                                         "10.0.0.0/7",
                                         "bad",
                                         "10/33",
                                         "any",
                                         "10/0x8",
                                         "127.0.0.1/8",
                                         "224/3"};
  std::mt19937 engine(20270107);
  QuietStderr quiet;
  for (int trial = 0; trial < 400 && !testing::Test::HasFailure(); ++trial) {
    std::vector<std::string> rules;
    const int count = 1 + static_cast<int>(engine() % 40);
    for (int i = 0; i < count; ++i) {
      std::string rule = pool[engine() % pool.size()];
      // Rules of length 0 are rare but for where a trial puts one.
      while (trial % 4 != 0 && (rule == "any" || rule == "10/0x8")) {
        rule = pool[engine() % pool.size()];
      }
      rules.push_back(rule);
    }
    if (trial % 4 == 1) rules.insert(rules.begin(), "all");
    if (trial % 4 == 2) rules.insert(rules.begin() + rules.size() / 2, "0/0");
    if (trial % 4 == 3) rules.push_back("any");
    std::string file;
    for (const std::string &rule : rules) file += rule + "\n";
    std::istringstream stream(file);
    const netmask::ListReading reading = netmask::read_list(stream, "list");
    std::vector<std::string> addresses = {"0.0.0.0", "255.255.255.255",
                                          "nonsense", "::1", ""};
    for (const std::string &rule : rules) {
      const netmask::RuleReading read = netmask::read_rule(rule);
      if (!read || read.rule().allows_all()) continue;
      const std::uint32_t first = read.rule().masked_network().host_order();
      const int length = read.rule().length();
      const std::uint32_t last =
          first |
          (length == 32 ? 0 : UINT32_MAX >> static_cast<unsigned>(length));
      for (const std::uint32_t at :
           {first - 1, first, first + 1, last - 1, last, last + 1}) {
        addresses.push_back(dotted(at));
      }
    }
    for (int a = 0; a < 20; ++a) {
      addresses.push_back(dotted(static_cast<std::uint32_t>(engine())));
    }
    for (const std::string &address : addresses) {
      const long expected = host_loop(rules, address.c_str());
      ASSERT_EQ(companion(reading.list, address.c_str()), expected)
          << "address " << address << " in\n"
          << file;
      const auto value = netmask::ipv4_of(address);
      if (!value) continue;
      sockaddr_in peer{};
      peer.sin_family = AF_INET;
      const std::uint32_t host = value->host_order();
      const unsigned char bytes[4] = {static_cast<unsigned char>(host >> 24),
                                      static_cast<unsigned char>(host >> 16),
                                      static_cast<unsigned char>(host >> 8),
                                      static_cast<unsigned char>(host)};
      std::memcpy(&peer.sin_addr, bytes, 4);
      const auto found = reading.list.first_allowing(peer);
      ASSERT_EQ(found ? static_cast<long>(*found) : -1, expected)
          << "peer " << address << " in\n"
          << file;
    }
  }
}

TEST(Companion, TellsWhereAListFailsAndWritesNothing) {
  StderrCapture capture;
  const std::string path = temporary_path();
  std::ofstream(path, std::ios::binary)
      << "10/8\n# netmask-check: allow covered\n127.0.0.l\n10/0x8\n";
  const std::string written = capture.run([&] {
    const netmask::ListReading reading = netmask::read_list_file(path);
    ASSERT_EQ(reading.problems.size(), 2U);
    EXPECT_EQ(reading.problems[0].text,
              path +
                  ":3: `127.0.0.l' fails closed, allowing nothing; the "
                  "library writes: allow_netmask: can't interpret mask "
                  "`127.0.0.l' as an IPv4 address");
    EXPECT_EQ(reading.problems[0].kind, netmask::Problem::refused);
    EXPECT_EQ(reading.problems[1].text,
              path + ":4: `10/0x8' has length 0: it allows every address");
    EXPECT_EQ(reading.list.first_allowing("10.1.2.3"), 0U);
    EXPECT_EQ(reading.list.first_allowing("11.1.2.3"), 2U);
    EXPECT_EQ(reading.list.rules()[2].line, 4U);
  });
  EXPECT_EQ(written, "");
  std::remove(path.c_str());
}

TEST(Companion, RefusesBadInputClearly) {
  StderrCapture capture;
  const std::string written = capture.run([] {
    // A null text, as allow_netmask quotes it.
    EXPECT_EQ(
        netmask::read_rule(static_cast<const char *>(nullptr)).refusal().line,
        "allow_netmask: can't interpret mask `(null)' as an IPv4 "
        "address\n");
    const std::string empty = temporary_path();
    const auto reading = netmask::read_list_file(empty);
    ASSERT_EQ(reading.problems.size(), 1U);
    EXPECT_EQ(reading.problems[0].kind, netmask::Problem::empty);
    std::remove(empty.c_str());
    const auto missing = netmask::read_list_file(empty + ".none");
    ASSERT_EQ(missing.problems.size(), 1U);
    EXPECT_EQ(missing.problems[0].text,
              empty + ".none: " + std::strerror(ENOENT));
#ifndef _WIN32
    const auto directory = netmask::read_list_file("/");
    ASSERT_FALSE(directory.problems.empty());
    EXPECT_EQ(directory.problems[0].kind, netmask::Problem::unreadable);
#endif
    // A line of several megabytes is read whole, as the library reads it.
    std::istringstream stream("10/8\n0/0" + std::string(5 << 20, ' ') + "\n");
    const auto long_line = netmask::read_list(stream, "long.rules");
    ASSERT_EQ(long_line.list.size(), 2U);
    EXPECT_TRUE(long_line.list.rules()[1].reading.rule().allows_all());
    ASSERT_EQ(long_line.problems.size(), 1U);
    EXPECT_EQ(long_line.problems[0].kind,
              netmask::Problem::accidental_allows_all);
  });
  EXPECT_EQ(written, "");
}

// A socket address is read by its type, or by the length that comes with
// it, and never past either.
TEST(Companion, ReadsASocketAddressByItsTypeOrItsLength) {
  const netmask::Rule rule = netmask::read_rule("10.0.0.0/8").rule();
  const netmask::Rule everyone = netmask::read_rule("any").rule();
  // A sockaddr_in zeroed and filled by hand whose family says AF_INET6,
  // followed by bytes that would finish an IPv4-mapped 10.1.2.3.
  struct {
    sockaddr_in ipv4;
    unsigned char after[12];
  } mislabelled{};
  static_assert(sizeof mislabelled.ipv4 == 16, "a sockaddr_in of 16 bytes");
  mislabelled.ipv4.sin_family = AF_INET6;
  const unsigned char rest[8] = {0, 0, 0xff, 0xff, 10, 1, 2, 3};
  std::memcpy(mislabelled.after, rest, sizeof rest);
  EXPECT_EQ(rule.allows(mislabelled.ipv4), netmask::Answer::not_ipv4);
  EXPECT_EQ(everyone.allows(mislabelled.ipv4), netmask::Answer::allowed);

  sockaddr_in ipv4{};
  ipv4.sin_family = AF_INET;
  const unsigned char ten[4] = {10, 1, 2, 3};
  std::memcpy(&ipv4.sin_addr, ten, 4);
  sockaddr_in6 mapped{};
  mapped.sin6_family = AF_INET6;
  unsigned char v6[16] = {0, 0, 0,    0,    0,  0, 0, 0,
                          0, 0, 0xff, 0xff, 10, 1, 2, 3};
  std::memcpy(&mapped.sin6_addr, v6, 16);
  const auto *as_ipv4 = reinterpret_cast<const sockaddr *>(&ipv4);
  const auto *as_ipv6 = reinterpret_cast<const sockaddr *>(&mapped);
  const auto *labelled_ipv6 =
      reinterpret_cast<const sockaddr *>(&mislabelled.ipv4);
  const socklen_t ipv4_size = sizeof ipv4;
  const socklen_t ipv6_size = sizeof mapped;
  const struct {
    const sockaddr *address;
    socklen_t length;
    netmask::Answer answer;
  } cases[] = {
      {as_ipv4, ipv4_size, netmask::Answer::allowed},
      {as_ipv4, ipv4_size - 1, netmask::Answer::not_ipv4},
      {as_ipv4, 0, netmask::Answer::not_ipv4},
      {as_ipv6, ipv6_size, netmask::Answer::allowed},
      {as_ipv6, ipv6_size - 1, netmask::Answer::not_ipv4},
      {as_ipv6, ipv4_size, netmask::Answer::not_ipv4},
      {labelled_ipv6, ipv4_size, netmask::Answer::not_ipv4},
      {nullptr, ipv4_size, netmask::Answer::not_ipv4},
  };
  std::istringstream file("192.168/16\n10/8\n");
  const netmask::ListReading reading = netmask::read_list(file, "two");
  for (const auto &each : cases) {
    EXPECT_EQ(rule.allows(each.address, each.length), each.answer)
        << each.length;
    EXPECT_EQ(everyone.allows(each.address, each.length),
              netmask::Answer::allowed);
    EXPECT_EQ(reading.list.first_allowing(each.address, each.length),
              each.answer ? std::optional<std::size_t>(1) : std::nullopt);
  }
}

// A view is read as a std::string is: its bytes up to the first NUL, none
// past its end, however long.
TEST(Companion, ReadsAViewAsItsText) {
  const netmask::Rule rule = netmask::read_rule("10.0.0.0/8").rule();
  const std::string_view address("10.1.2.3junk", 8);
  EXPECT_EQ(rule.allows(address), netmask::Answer::allowed);
  EXPECT_EQ(rule.allows(std::string_view("10.1.2.3\0x", 10)),
            netmask::Answer::allowed);
  EXPECT_EQ(netmask::read_rule(std::string_view("10/8junk", 4)).rule().length(),
            8);
  RandomTexts texts(20270106);
  for (int i = 0; i < 2000; ++i) {
    // Long views too: leading zeros, long parts, long tails.
    std::string text = texts.address();
    if (i % 3 == 0) {
      text = std::string(200 + static_cast<std::size_t>(i % 50), '0') + text;
    }
    if (i % 5 == 0) text += std::string(300, i % 2 == 0 ? ' ' : '7');
    const std::string padded = text + "9.9";
    EXPECT_EQ(rule.allows(std::string_view(padded.data(), text.size())),
              rule.allows(text))
        << text;
  }
}

// What a refused reading gives, asked for all the same, allows nothing.
TEST(Companion, TheRuleOfARefusedReadingAllowsNothing) {
  for (const char *text : {"10.0.0.0/33", "bad/8", "10/x", ""}) {
    const netmask::RuleReading reading = netmask::read_rule(text);
    ASSERT_FALSE(reading) << text;
    EXPECT_EQ(reading.rule().allows("8.8.8.8"), netmask::Answer::denied)
        << text;
    EXPECT_EQ(reading.rule().allows("nonsense"), netmask::Answer::denied)
        << text;
    EXPECT_FALSE(reading.rule().allows_all()) << text;
  }
}

// A stream that never opened can't be read, which is no empty list.
TEST(Companion, AStreamThatNeverOpenedCantBeRead) {
  std::ifstream missing(temporary_path() + ".none");
  const netmask::ListReading reading = netmask::read_list(missing, "missing");
  ASSERT_EQ(reading.problems.size(), 1U);
  EXPECT_EQ(reading.problems[0].kind, netmask::Problem::unreadable);
  EXPECT_EQ(reading.problems[0].text,
            "missing: it can't be read: the stream failed before its first "
            "byte");
}

// A line of megabytes keeps 64 KiB of its text and tells its problem in a
// few KiB, and is read as the library reads the whole of it.
TEST(Companion, AHostileLineCostsLittle) {
  const std::string huge(std::size_t{5} << 20, 'x');
  for (const std::string &line :
       {"10/" + huge, huge + "/8",
        "10/" + std::string(std::size_t{5} << 20, '0') + "8", "0/0" + huge}) {
    std::istringstream file(line + "\n");
    const netmask::ListReading reading = netmask::read_list(file, "hostile");
    ASSERT_EQ(reading.list.size(), 1U);
    const netmask::ListedRule &rule = reading.list.rules()[0];
    EXPECT_EQ(rule.text, line.substr(0, 64 * 1024));
    const Answer expected = library(line.c_str(), "10.1.2.3");
    EXPECT_EQ(static_cast<bool>(rule.reading), expected.line.empty());
    EXPECT_EQ(reading.list.first_allowing("10.1.2.3").has_value(),
              expected.result == 1);
    for (const netmask::Problem &problem : reading.problems) {
      EXPECT_LE(problem.text.size(), 4096U);
    }
  }
}

}  // namespace
}  // namespace netmask_test
