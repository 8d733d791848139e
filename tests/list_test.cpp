// libnetmask_list, the C face, held to the library and the companion: every
// answer to a host's loop over allow_netmask, of sockaddr_in and IPv4-mapped
// sockaddr_in6 peers and of texts, on random lists read from a file and from
// memory; every problem and rule to the companion's reading of the same
// file; and misuse answered quietly. Under AddressSanitizer this runs with
// its leak check.
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "host_loop.h"
#include "netmask.h"
#include "netmask.hpp"
#include "netmask_list.h"
#include "random_texts.h"
#include "stderr_capture.h"
#include "stderr_kinds.h"

namespace netmask_test {
namespace {

// Holds the lists of the C interface to two independent answers: a loop over rule texts for which
// rule lets an address in, and the companion's reader for rules and problems. Each random trial
// builds one file text, loads it from disk and from memory, compares both lists with the companion
// entry by entry, and then asks about addresses. Lists are owned by List, whose deleter hands them
// back through netmask_list_free, so a failed assertion that returns early still frees them.
// Answers are rule indexes counted from 0, with -1 where no rule lets the peer in.
struct Freed {
  void operator()(netmask_list *list) const { netmask_list_free(list); }
};
using List = std::unique_ptr<netmask_list, Freed>;

// Takes the address as a number with its first octet highest and stores the octets by shifts, so
// the result is in network order whatever the machine's byte order: 0x0A010203 becomes 10, 1, 2,
// 3.
sockaddr_in ipv4_peer(std::uint32_t value) {
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  const unsigned char bytes[4] = {static_cast<unsigned char>(value >> 24),
                                  static_cast<unsigned char>(value >> 16),
                                  static_cast<unsigned char>(value >> 8),
                                  static_cast<unsigned char>(value)};
  std::memcpy(&peer.sin_addr, bytes, sizeof bytes);
  return peer;
}

// Bytes 10 and 11 are 0xff and the ten before them zero, which is the ::ffff:0:0/96 prefix; the
// address fills bytes 12 to 15, highest octet first. 0x0A010203 gives ::ffff:10.1.2.3.
sockaddr_in6 mapped_peer(std::uint32_t value) {
  sockaddr_in6 peer{};
  peer.sin6_family = AF_INET6;
  unsigned char bytes[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  for (int i = 0; i < 4; ++i) {
    bytes[12 + i] = static_cast<unsigned char>(value >> (24 - 8 * i));
  }
  std::memcpy(&peer.sin6_addr, bytes, sizeof bytes);
  return peer;
}

// The two overloads differ in sizeof peer, so each family is passed with its own full length.
long answer(const netmask_list *list, const sockaddr_in &peer) {
  return netmask_list_first_allowing(
      list, reinterpret_cast<const sockaddr *>(&peer), sizeof peer);
}
long answer(const netmask_list *list, const sockaddr_in6 &peer) {
  return netmask_list_first_allowing(
      list, reinterpret_cast<const sockaddr *>(&peer), sizeof peer);
}

TEST(NetmaskList, AnswersAsAHostsLoopAndReadsAsTheCompanion) {
  RandomTexts texts(20270108);
  std::mt19937 engine(20270109);
  // The byte order mark is a literal of its own because a hex escape would swallow the digits of
  // 10/8 after it. The last entry needs its explicit length of 6, or the string would end at the
  // NUL and lose the x.
  const std::vector<std::string> extras = {"",
                                           "# a comment",
                                           "10/8",
                                           "10.1.2.0/24",
                                           "any",
                                           "10/0x8",
                                           "bad",
                                           "192.168/16\r",
                                           "\xef\xbb\xbf"
                                           "10/8",
                                           std::string("10/8\0x", 6)};
  const std::string path = temporary_path();
  StderrCapture capture;
  const std::string written = capture.run([&] {
    // An ASSERT in this lambda leaves only the lambda, so the stderr check and the removal of the
    // file still run. The loop also stops after the first trial with a failure.
    for (int trial = 0; trial < 200 && !testing::Test::HasFailure(); ++trial) {
      std::string file;
      const int lines = static_cast<int>(engine() % 12);
      for (int i = 0; i < lines; ++i) {
        file +=
            engine() % 3 == 0 ? extras[engine() % extras.size()] : texts.mask();
        // Every line but the last gets its newline; the last gets one about half the time, so
        // files with an unterminated last line are read too.
        if (i + 1 < lines || engine() % 2 == 0) file += '\n';
      }
      // The temporary stream is closed at the end of this statement, so the whole text is in the
      // file before it is read back.
      std::ofstream(path, std::ios::binary) << file;
      const List from_file(netmask_list_read_file(path.c_str()));
      // Given the path as its name, so that its problem texts can be held to the same companion
      // texts as those of the list read from the file.
      const List from_memory(
          netmask_list_read_memory(file.data(), file.size(), path.c_str()));
      ASSERT_TRUE(from_file && from_memory);
      const netmask::ListReading companion = netmask::read_list_file(path);
      for (const netmask_list *list : {from_file.get(), from_memory.get()}) {
        // The counts must agree before the loop below, since an index past the last yields a null
        // pointer, which can't be compared with a std::string.
        ASSERT_EQ(netmask_list_problem_count(list), companion.problems.size())
            << file;
        for (std::size_t i = 0; i < companion.problems.size(); ++i) {
          EXPECT_EQ(netmask_list_problem(list, i), companion.problems[i].text);
        }
        ASSERT_EQ(netmask_list_rule_count(list), companion.list.size());
        for (std::size_t i = 0; i < companion.list.size(); ++i) {
          EXPECT_EQ(netmask_list_rule_line(list, i),
                    companion.list.rules()[i].line);
          // A C text, which ends at the line's first NUL byte.
          EXPECT_STREQ(netmask_list_rule_text(list, i),
                       companion.list.rules()[i].text.c_str());
        }
      }
      const std::vector<std::string> rules = host_rules(file);
      for (int a = 0; a < 20; ++a) {
        const std::string address = a % 5 == 0 ? "10.1.2.3" : texts.address();
        const long expected = host_loop(rules, address.c_str());
        EXPECT_EQ(
            netmask_list_first_allowing_text(from_file.get(), address.c_str()),
            expected)
            << address << " in\n"
            << file;
        // A text that does not read as an IPv4 address has no number to put in a sockaddr, so only
        // the text call is checked for it.
        const auto value = netmask::ipv4_of(address);
        if (!value) continue;
        EXPECT_EQ(answer(from_file.get(), ipv4_peer(value->host_order())),
                  expected)
            << address << " in\n"
            << file;
        EXPECT_EQ(answer(from_memory.get(), mapped_peer(value->host_order())),
                  expected)
            << address << " in\n"
            << file;
      }
    }
  });
  EXPECT_EQ(written, "") << "a call wrote to stderr";
  std::remove(path.c_str());
}

// Misuse is answered quietly, and fails closed: no list, an index past the
// last, a peer that is no IPv4 address or whose length is short.
TEST(NetmaskList, AnswersMisuseQuietly) {
  EXPECT_EQ(netmask_list_problem_count(nullptr), 0U);
  EXPECT_EQ(netmask_list_problem(nullptr, 0), nullptr);
  EXPECT_EQ(netmask_list_rule_count(nullptr), 0U);
  EXPECT_EQ(netmask_list_rule_line(nullptr, 0), 0U);
  EXPECT_EQ(netmask_list_rule_text(nullptr, 0), nullptr);
  EXPECT_EQ(netmask_list_first_allowing_text(nullptr, "10.1.2.3"), -1);
  netmask_list_free(nullptr);

  const std::string rules = "10/8\n";
  const List list(netmask_list_read_memory(rules.data(), rules.size(), "a"));
  const List everyone(netmask_list_read_memory("any\n", 4, "b"));
  ASSERT_TRUE(list && everyone);
  // The one line is a good rule, so there are no problems and index 0 is already past the last;
  // for rules, index 1 is.
  EXPECT_EQ(netmask_list_problem(list.get(), 0), nullptr);
  EXPECT_EQ(netmask_list_rule_text(list.get(), 1), nullptr);
  const sockaddr_in peer = ipv4_peer(0x0A010203);
  const auto *address = reinterpret_cast<const sockaddr *>(&peer);
  // 0 is the index of the first rule, so this peer is let in.
  EXPECT_EQ(netmask_list_first_allowing(list.get(), address, sizeof peer), 0);
  // One byte short cuts only padding after the address, and the peer is still refused.
  EXPECT_EQ(netmask_list_first_allowing(list.get(), address, sizeof peer - 1),
            -1);
  EXPECT_EQ(netmask_list_first_allowing(list.get(), nullptr, sizeof peer), -1);
  EXPECT_EQ(netmask_list_first_allowing_text(list.get(), nullptr), -1);
  sockaddr_in6 loopback{};
  loopback.sin6_family = AF_INET6;
  // This makes ::1, whose bytes 10 and 11 are zero, so it is not an IPv4-mapped address and 10/8
  // can't match it.
  loopback.sin6_addr.s6_addr[15] = 1;
  EXPECT_EQ(answer(list.get(), loopback), -1);
  // As allow_netmask lets any text in under a rule of length 0.
  EXPECT_EQ(answer(everyone.get(), loopback), 0);
  EXPECT_EQ(netmask_list_first_allowing(everyone.get(), nullptr, 0), 0);

  // A file that can't be read, and none named, are lists with a problem.
  const std::string missing = temporary_path() + ".none";
  const List unread(netmask_list_read_file(missing.c_str()));
  const List unnamed(netmask_list_read_file(nullptr));
  // Failure to read shows as a problem in the list, not as a null list.
  ASSERT_TRUE(unread && unnamed);
  ASSERT_EQ(netmask_list_problem_count(unread.get()), 1U);
  EXPECT_EQ(netmask_list_problem(unread.get(), 0),
            missing + ": " + std::strerror(ENOENT));
  EXPECT_EQ(netmask_list_problem_count(unnamed.get()), 1U);
  // The macros come from the header this test was compiled with and the string from the library it
  // runs with, so a mismatched pair fails here.
  const std::string version = std::to_string(NETMASK_VERSION_MAJOR) + "." +
                              std::to_string(NETMASK_VERSION_MINOR) + "." +
                              std::to_string(NETMASK_VERSION_PATCH);
  EXPECT_EQ(netmask_list_version(), version);
}

}  // namespace
}  // namespace netmask_test
