// netmask-check on rule files in memory: the exact report and exit status for
// each trap and each kind of rule, and, over random rules and addresses, a
// range that holds an address exactly when allow_netmask allows it.
#include "check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "netmask.h"
#include "random_texts.h"
#include "reference.h"
#include "stderr_capture.h"

namespace netmask_test {
namespace {

std::string report_of(const std::string &file_text, int *status,
                      const std::vector<std::string> &addresses = {}) {
  std::string report;
  *status = netmask_check::check(
      "rules", netmask_check::rules_of("rules", file_text), addresses, &report);
  return report;
}

const std::string ten_slash_8 =
    "`10/8' allows 10.0.0.0/8: 10.0.0.0 to 10.255.255.255 (16777216 "
    "addresses)\n";

TEST(NetmaskCheck, ReportsEachKindOfRuleAndEachTrap) {
  const struct {
    const char *why;
    std::string file;
    std::string report;
    int status;
  } files[] = {
      {"a clean rule", "10/8\n", "rules:1: " + ten_slash_8, 0},
      {"blank lines and comments are skipped, lines still counted",
       "# office\n\n   # lab\n\t\n10/8", "rules:5: " + ten_slash_8, 0},
      {"a single host", "10.0.0.1\n",
       "rules:1: `10.0.0.1' allows 10.0.0.1/32: 10.0.0.1 to 10.0.0.1 (1 "
       "address)\n",
       0},
      {"keywords", "none\n",
       "rules:1: `none' allows 0.0.0.0/32: 0.0.0.0 to 0.0.0.0 (1 address)\n",
       0},
      {"any covers every other rule, earlier or later", "none\nany\n",
       "rules:1: `none' allows 0.0.0.0/32: 0.0.0.0 to 0.0.0.0 (1 address)\n"
       "rules:1: warning: covered by rules:2: `any': this rule never changes "
       "an answer\n"
       "rules:2: `any' allows 0.0.0.0/0: 0.0.0.0 to 255.255.255.255 "
       "(4294967296 addresses)\n",
       1},
      {"an octal part", "010/8\n",
       "rules:1: `010/8' allows 8.0.0.0/8: 8.0.0.0 to 8.255.255.255 "
       "(16777216 addresses)\n"
       "rules:1: warning: part `010' is octal: it reads as 8\n",
       1},
      {"a hexadecimal part", "0x0a.1/16\n",
       "rules:1: `0x0a.1/16' allows 10.1.0.0/16: 10.1.0.0 to 10.1.255.255 "
       "(65536 addresses)\n"
       "rules:1: warning: part `0x0a' is hexadecimal: it reads as 10\n",
       1},
      {"white space ends the reading", "10 /8\n",
       "rules:1: `10 /8' allows 0.0.0.10/8: 0.0.0.0 to 0.255.255.255 "
       "(16777216 addresses)\n"
       "rules:1: warning: white space ends the reading of the network: only "
       "`10' is read, as 0.0.0.10\n"
       "rules:1: warning: host bits are set: 0.0.0.10/8 is 0.0.0.0/8\n",
       1},
      {"length 0 under a network that is not 0", "bad/0\n",
       "rules:1: `bad/0' allows 0.0.0.0/0: 0.0.0.0 to 255.255.255.255 "
       "(4294967296 addresses)\n"
       "rules:1: warning: length 0 allows every address: the network `bad' "
       "is never read\n",
       1},
      {"length 0 under the network 0 is plain", "0.0.0.0/0\n",
       "rules:1: `0.0.0.0/0' allows 0.0.0.0/0: 0.0.0.0 to 255.255.255.255 "
       "(4294967296 addresses)\n",
       0},
      {"host bits set", "10.1.2.3/8\n",
       "rules:1: `10.1.2.3/8' allows 10.1.2.3/8: 10.0.0.0 to 10.255.255.255 "
       "(16777216 addresses)\n"
       "rules:1: warning: host bits are set: 10.1.2.3/8 is 10.0.0.0/8\n",
       1},
      {"text after the length", "10/8junk\n10/8/24\n",
       "rules:1: `10/8junk' allows 10.0.0.0/8: 10.0.0.0 to 10.255.255.255 "
       "(16777216 addresses)\n"
       "rules:1: warning: text after the length is ignored: `junk'\n"
       "rules:2: `10/8/24' allows 10.0.0.0/8: 10.0.0.0 to 10.255.255.255 "
       "(16777216 addresses)\n"
       "rules:2: warning: text after the length is ignored: `/24'\n"
       "rules:2: warning: covered by rules:1: `10/8junk': this rule never "
       "changes an answer\n",
       1},
      {"a sign, leading zeros or white space in the length", "10/+08\n",
       "rules:1: `10/+08' allows 10.0.0.0/8: 10.0.0.0 to 10.255.255.255 "
       "(16777216 addresses)\n"
       "rules:1: warning: the length `+08' has white space, a sign or leading "
       "zeros: it reads as 8\n",
       1},
      {"a keyword in another case fails closed", "ANY\n",
       "rules:1: error: `ANY' fails closed, allowing nothing; the library "
       "writes: allow_netmask: can't interpret mask `ANY.0.0.0' as an IPv4 "
       "address\n"
       "rules:1: warning: `ANY' is not the keyword `any': keywords are whole "
       "texts in lower case\n",
       2},
      {"so does one with white space", " none\n",
       "rules:1: error: ` none' fails closed, allowing nothing; the library "
       "writes: allow_netmask: can't interpret mask ` none.0.0.0' as an IPv4 "
       "address\n"
       "rules:1: warning: ` none' is not the keyword `none': keywords are "
       "whole texts, with no white space around them\n"
       "rules:1: warning: the rule starts with white space, which the "
       "library does not skip\n",
       2},
      {"or both", "Any \n",
       "rules:1: error: `Any ' fails closed, allowing nothing; the library "
       "writes: allow_netmask: can't interpret mask `Any .0.0.0' as an IPv4 "
       "address\n"
       "rules:1: warning: `Any ' is not the keyword `any': keywords are "
       "whole texts, in lower case and with no white space around them\n",
       2},
      {"a leading blank before a network", " 10/8\n",
       "rules:1: error: ` 10/8' fails closed, allowing nothing; the library "
       "writes: allow_netmask: can't interpret mask ` 10.0.0.0' as an IPv4 "
       "address\n"
       "rules:1: warning: the rule starts with white space, which the "
       "library does not skip\n",
       2},
      {"a covered rule never changes an answer", "10/8\n10.1/16\n",
       "rules:1: " + ten_slash_8 +
           "rules:2: `10.1/16' allows 10.1.0.0/16: 10.1.0.0 to 10.1.255.255 "
           "(65536 addresses)\n"
           "rules:2: warning: covered by rules:1: `10/8': this rule never "
           "changes an answer\n",
       1},
      {"and so does one before a wider one", "10.1/16\n10/8\n",
       "rules:1: `10.1/16' allows 10.1.0.0/16: 10.1.0.0 to 10.1.255.255 "
       "(65536 addresses)\n"
       "rules:1: warning: covered by rules:2: `10/8': this rule never "
       "changes an answer\n"
       "rules:2: " +
           ten_slash_8,
       1},
      {"both halves of a wider rule, and the later of two the same",
       "10.0.0.0/9\n10.128.0.0/9\n10/8\n10.0.0.0/8\n",
       "rules:1: `10.0.0.0/9' allows 10.0.0.0/9: 10.0.0.0 to 10.127.255.255 "
       "(8388608 addresses)\n"
       "rules:1: warning: covered by rules:3: `10/8': this rule never "
       "changes an answer\n"
       "rules:2: `10.128.0.0/9' allows 10.128.0.0/9: 10.128.0.0 to "
       "10.255.255.255 (8388608 addresses)\n"
       "rules:2: warning: covered by rules:3: `10/8': this rule never "
       "changes an answer\n"
       "rules:3: " +
           ten_slash_8 +
           "rules:4: `10.0.0.0/8' allows 10.0.0.0/8: 10.0.0.0 to "
           "10.255.255.255 (16777216 addresses)\n"
           "rules:4: warning: covered by rules:3: `10/8': this rule never "
           "changes an answer\n",
       1},
      {"a NUL byte hides the rest of a line",
       std::string("any\0.example/32\n", 16),
       "rules:1: `any\\x00.example/32' allows 0.0.0.0/0: 0.0.0.0 to "
       "255.255.255.255 (4294967296 addresses)\n"
       "rules:1: warning: a NUL byte ends the rule for a host that reads it "
       "as a C string: only `any' is read\n",
       1},
      {"CRLF line ends, named once for the file", "10/8\r\n11/8\r\n",
       "rules: warning: 2 of 2 rules end in a carriage return (CRLF line "
       "ends): a host that strips only the newline passes it on as part of "
       "the rule\n"
       "rules:1: `10/8\\x0d' allows 10.0.0.0/8: 10.0.0.0 to 10.255.255.255 "
       "(16777216 addresses)\n"
       "rules:1: warning: text after the length is ignored: `\\x0d'\n"
       "rules:2: `11/8\\x0d' allows 11.0.0.0/8: 11.0.0.0 to 11.255.255.255 "
       "(16777216 addresses)\n"
       "rules:2: warning: text after the length is ignored: `\\x0d'\n",
       1},
      {"an abbreviated network without a length is one host", "192.168.1\n",
       "rules:1: `192.168.1' allows 192.168.1.0/32: 192.168.1.0 to "
       "192.168.1.0 (1 address)\n"
       "rules:1: warning: `192.168.1' has no length, so it names the one "
       "host 192.168.1.0, not a network\n",
       1},
      {"length 0 under the network 0, in any base, is plain", "00/0\n",
       "rules:1: `00/0' allows 0.0.0.0/0: 0.0.0.0 to 255.255.255.255 "
       "(4294967296 addresses)\n",
       0},
      {"nor in hexadecimal", "0x0/0\n",
       "rules:1: `0x0/0' allows 0.0.0.0/0: 0.0.0.0 to 255.255.255.255 "
       "(4294967296 addresses)\n",
       0},
      {"and a length-0 rule is shown one way", "010/0\n",
       "rules:1: `010/0' allows 0.0.0.0/0: 0.0.0.0 to 255.255.255.255 "
       "(4294967296 addresses)\n"
       "rules:1: warning: length 0 allows every address: the network `010' "
       "is never read\n",
       1},
      {"no room to complete a long network part",
       std::string(252, '0') + "1.2/16\n",
       "rules:1: `" + std::string(252, '0') +
           "1.2/16' allows 1.0.0.2/16: 1.0.0.0 to 1.0.255.255 (65536 "
           "addresses)\n"
           "rules:1: warning: the network part has 255 characters, too many "
           "for its .0 parts: it is completed as `" +
           std::string(252, '0') +
           "1.2'\n"
           "rules:1: warning: part `" +
           std::string(252, '0') +
           "1' is octal: it reads as 1\n"
           "rules:1: warning: host bits are set: 1.0.0.2/16 is 1.0.0.0/16\n",
       1},
      {"a network that can't be read fails closed", "bad/8\n",
       "rules:1: error: `bad/8' fails closed, allowing nothing; the library "
       "writes: allow_netmask: can't interpret mask `bad.0.0.0' as an IPv4 "
       "address\n",
       2},
      {"so does a length that is no number from 0 to 32", "10/x\n10/33\n",
       "rules:1: error: `10/x' fails closed, allowing nothing; the library "
       "writes: allow_netmask: can't interpret mask `10/x': prefix length is "
       "not a number from 0 to 32\n"
       "rules:2: error: `10/33' fails closed, allowing nothing; the library "
       "writes: allow_netmask: can't interpret mask `10/33': prefix length "
       "is not a number from 0 to 32\n",
       2},
      {"a rule can't break or forge the report", "10/8\x1b[2K\rok\n",
       "rules:1: `10/8\\x1b[2K\\x0dok' allows 10.0.0.0/8: 10.0.0.0 to "
       "10.255.255.255 (16777216 addresses)\n"
       "rules:1: warning: text after the length is ignored: "
       "`\\x1b[2K\\x0dok'\n",
       1},
      {"a network part cut at 255 characters", std::string(300, '0') + "10/8\n",
       "rules:1: `" + std::string(300, '0') +
           "10/8' allows 0.0.0.0/8: 0.0.0.0 to 0.255.255.255 (16777216 "
           "addresses)\n"
           "rules:1: warning: the network part has 302 characters: only its "
           "first 255 are read\n"
           "rules:1: warning: part `" +
           std::string(255, '0') + "' is octal: it reads as 0\n",
       1},
  };
  for (const auto &file : files) {
    SCOPED_TRACE(file.why);
    int status = -1;
    EXPECT_EQ(report_of(file.file, &status), file.report);
    EXPECT_EQ(status, file.status);
  }
}

TEST(NetmaskCheck, NoFileNameCanBreakTheReport) {
  std::string report;
  netmask_check::check("a\nb:1: warning",
                       netmask_check::rules_of("a\nb:1: warning", "10/8\n"),
                       {"10.1.2.3"}, &report);
  EXPECT_EQ(report,
            "a\\x0ab:1: warning:1: " + ten_slash_8 +
                "address `10.1.2.3': allowed first by a\\x0ab:1: warning:1 "
                "`10/8'\n");
}

TEST(NetmaskCheck, SaysWhichRulesAllowAnAddressAndWhichFirst) {
  int status = -1;
  const std::string report =
      report_of("10/8\nbad/8\n10.1/16\n", &status,
                {"10.1.2.3", "11.0.0.1", "nonsense\n", "10", "012.1.2.3"});
  const std::string answers = report.substr(report.find("address "));
  EXPECT_EQ(answers,
            "address `10.1.2.3': allowed first by rules:1 `10/8', and by "
            "rules:3 `10.1/16'\n"
            "address `11.0.0.1': denied, no rule allows it\n"
            "address `nonsense\\x0a': denied, as no address; the library "
            "writes: allow_netmask: can't interpret address `nonsense\\x0a' "
            "as an IPv4 address\n"
            "address `10' (read as 0.0.0.10): denied, no rule allows it\n"
            "address `012.1.2.3' (read as 10.1.2.3): allowed first by "
            "rules:1 `10/8', and by rules:3 `10.1/16'\n");
  EXPECT_EQ(status, 2);

  // When no rule reads, the address is never read either.
  const std::string only_bad = report_of("ANY\n", &status, {"nonsense"});
  EXPECT_EQ(only_bad.substr(only_bad.find("address ")),
            "address `nonsense': denied, as no rule reads; the library writes "
            "each rule's own line, and none for the address\n");
}

// The range the tool reports holds an address exactly when allow_netmask
// answers 1, and so does its answer for --address: the tool's reading is the
// library's.
TEST(NetmaskCheck, RangeHoldsAnAddressExactlyWhenTheLibraryAllowsIt) {
  RandomTexts texts(20261223);
  const QuietStderr quiet;
  int allowed = 0;
  for (int i = 0; i < 20000; ++i) {
    const std::string rule = texts.mask();
    const netmask_check::Explanation explained = netmask_check::explain(rule);
    for (int j = 0; j < 10; ++j) {
      const std::string address = texts.address();
      const auto value = inet_aton_value(address);
      const bool in_range =
          explained.kind == netmask_check::Explanation::allows_range &&
          (explained.length == 0 ||
           (value && explained.first <= *value && *value <= explained.last));
      const int answer = allow_netmask(rule.c_str(), address.c_str());
      ASSERT_EQ(answer, in_range ? 1 : 0)
          << "rule \"" << rule << "\", address \"" << address << "\"";
      ASSERT_EQ(netmask_check::allows(explained, address), answer == 1)
          << "--address on rule \"" << rule << "\", address \"" << address
          << "\"";
      allowed += answer;
    }
  }
  EXPECT_GT(allowed, 10000);  // the stream reaches both answers often
}

// Removing every rule that the check says is covered changes no answer, for
// random lists of nested and disjoint rules, equal ones among them, and
// addresses at and around each rule's bounds.
TEST(NetmaskCheck, RemovingTheCoveredRulesChangesNoAnswer) {
  std::mt19937 engine(20261224);
  const auto below = [&](std::uint32_t bound) {
    return std::uniform_int_distribution<std::uint32_t>(0, bound - 1)(engine);
  };
  const QuietStderr quiet;
  int covered = 0;
  for (int round = 0; round < 300; ++round) {
    std::vector<std::string> texts;
    std::string file;
    const std::uint32_t count = 1 + below(12);
    for (std::uint32_t i = 0; i < count; ++i) {
      // Few networks and lengths, so that rules nest and repeat.
      const std::uint32_t network = (below(4) << 30) | (below(4) << 22);
      const std::uint32_t length = below(5) == 0 ? 0 : 1 + below(3) * 4;
      std::string text =
          netmask_check::dotted(network) + "/" + std::to_string(length);
      if (below(10) == 0) text = "bad/8";
      texts.push_back(text);
      file += text + "\n";
    }
    std::string report;
    netmask_check::check("rules", netmask_check::rules_of("rules", file), {},
                         &report);
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      const std::string warned =
          "rules:" + std::to_string(i + 1) + ": warning: covered by";
      if (report.find(warned) == std::string::npos) {
        kept.push_back(texts[i]);
      } else {
        ++covered;
      }
    }
    const auto allowed_by = [](const std::vector<std::string> &rules,
                               const std::string &address) {
      for (const std::string &rule : rules) {
        if (allow_netmask(rule.c_str(), address.c_str()) == 1) return true;
      }
      return false;
    };
    std::vector<std::uint32_t> addresses;
    for (const std::string &text : texts) {
      const netmask_check::Explanation explained = netmask_check::explain(text);
      for (const std::uint32_t bound : {explained.first, explained.last}) {
        addresses.insert(addresses.end(), {bound - 1, bound, bound + 1});
      }
    }
    for (int i = 0; i < 20; ++i)
      addresses.push_back(static_cast<std::uint32_t>(engine()));
    for (const std::uint32_t value : addresses) {
      const std::string address = netmask_check::dotted(value);
      ASSERT_EQ(allowed_by(texts, address), allowed_by(kept, address))
          << "address " << address << ", list:\n"
          << file << report;
    }
  }
  EXPECT_GT(covered, 300);  // the lists have covered rules often
}

// Random allow lists of nested, adjacent and equal rules, with some that fail
// closed, and addresses at and around each rule's bounds.
class RandomLists {
 public:
  explicit RandomLists(std::uint32_t seed) : engine_(seed) {}

  std::string file() {
    std::string text;
    const std::uint32_t count = below(10);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint32_t network = (below(4) << 30) | (below(8) << 21);
      const std::uint32_t length = below(6) == 0 ? 0 : 2 + below(3) * 4;
      text += below(12) == 0 ? std::string("bad/8")
                             : netmask_check::dotted(network) + "/" +
                                   std::to_string(length);
      text += "\n";
    }
    return text;
  }

  std::vector<std::uint32_t> addresses(
      const std::vector<netmask_check::Rule> &rules) {
    std::vector<std::uint32_t> values;
    for (const netmask_check::Rule &rule : rules) {
      const auto explained = netmask_check::explain(rule.text);
      for (const std::uint32_t bound : {explained.first, explained.last}) {
        values.insert(values.end(), {bound - 1, bound, bound + 1});
      }
    }
    for (int i = 0; i < 10; ++i) {
      values.push_back(static_cast<std::uint32_t>(engine_()));
    }
    return values;
  }

 private:
  std::uint32_t below(std::uint32_t bound) {
    return std::uniform_int_distribution<std::uint32_t>(0, bound - 1)(engine_);
  }
  std::mt19937 engine_;
};

bool list_allows(const std::vector<netmask_check::Rule> &rules,
                 std::uint32_t value) {
  const std::string address = netmask_check::dotted(value);
  for (const netmask_check::Rule &rule : rules) {
    if (allow_netmask(rule.text.c_str(), address.c_str()) == 1) return true;
  }
  return false;
}

bool in_blocks(const std::vector<netmask_check::Block> &blocks,
               std::uint32_t value) {
  for (const netmask_check::Block &block : blocks) {
    const std::uint64_t size = std::uint64_t{1} << (32 - block.length);
    if (value >= block.network && value - block.network < size) return true;
  }
  return false;
}

// The blocks are in order, disjoint, aligned, and no two could be one.
void expect_fewest(const std::vector<netmask_check::Block> &blocks) {
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const std::uint64_t size = std::uint64_t{1} << (32 - blocks[i].length);
    EXPECT_EQ(blocks[i].network % size, 0U);
    if (i == 0) continue;
    const std::uint64_t before = std::uint64_t{1}
                                 << (32 - blocks[i - 1].length);
    EXPECT_LT(blocks[i - 1].network + before - 1, blocks[i].network);
    const bool halves = blocks[i - 1].length == blocks[i].length &&
                        blocks[i - 1].network % (2 * before) == 0 &&
                        blocks[i - 1].network + before == blocks[i].network;
    EXPECT_FALSE(halves) << "two halves of one block";
  }
}

// An address lies in a summary's blocks exactly when the list allows it, and
// in a diff's blocks exactly when the two lists answer differently.
TEST(NetmaskCheck, SummaryAndDiffHoldExactlyTheAddressesTheyName) {
  RandomLists lists(20261225);
  const QuietStderr quiet;
  int differences = 0;
  for (int round = 0; round < 300; ++round) {
    const auto older = netmask_check::rules_of("old", lists.file());
    const auto newer = netmask_check::rules_of("new", lists.file());
    const auto summary = netmask_check::allowed_blocks(newer);
    const auto added = netmask_check::added_blocks(older, newer);
    const auto removed = netmask_check::added_blocks(newer, older);
    expect_fewest(summary);
    expect_fewest(added);
    std::vector<std::uint32_t> values = lists.addresses(older);
    const auto more = lists.addresses(newer);
    values.insert(values.end(), more.begin(), more.end());
    for (const std::uint32_t value : values) {
      const bool old_allows = list_allows(older, value);
      const bool new_allows = list_allows(newer, value);
      ASSERT_EQ(in_blocks(summary, value), new_allows)
          << netmask_check::dotted(value);
      ASSERT_EQ(in_blocks(added, value), new_allows && !old_allows)
          << netmask_check::dotted(value);
      ASSERT_EQ(in_blocks(removed, value), old_allows && !new_allows)
          << netmask_check::dotted(value);
    }
    std::string report;
    const int status =
        netmask_check::diff("old", older, "new", newer,
                            [&](const std::string &text) { report += text; });
    EXPECT_EQ(status, added.empty() && removed.empty() ? 0 : 1);
    differences += status;
  }
  EXPECT_GT(differences, 100);  // most pairs of lists differ
}

TEST(NetmaskCheck, SummarizesAndDiffsInTheDocumentedForm) {
  const auto older = netmask_check::rules_of(
      "old", "10/8\n192.168.0.0/24\n192.168.1.0/24\nbad\n");
  const auto newer =
      netmask_check::rules_of("new", "10.0.0.0/9\n192.168/23\n172.16/12\n");
  std::string report;
  const netmask_check::Output out = [&](const std::string &text) {
    report += text;
  };
  netmask_check::summarize("old", older, out);
  EXPECT_EQ(netmask_check::diff("old", older, "new", newer, out), 1);
  EXPECT_EQ(report,
            "old: summary: the list allows 2 blocks, 16777728 addresses\n"
            "old: summary: 10.0.0.0/8 (16777216 addresses)\n"
            "old: summary: 192.168.0.0/23 (512 addresses)\n"
            "old:4: error: `bad' fails closed, allowing nothing\n"
            "diff: new allows and old does not: 1 block, 1048576 addresses\n"
            "diff: + 172.16.0.0/12 (1048576 addresses)\n"
            "diff: old allows and new does not: 1 block, 8388608 addresses\n"
            "diff: - 10.128.0.0/9 (8388608 addresses)\n");
}

}  // namespace
}  // namespace netmask_test
