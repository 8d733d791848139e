// netmask-check's analysis against allow_netmask itself, over random rules,
// lists and addresses: a rule's range holds an address exactly when the
// library allows it, removing every rule that a finding calls redundant
// changes no answer, a summary's and a diff's blocks hold exactly the
// addresses they name, and each address's answer is the library's. The
// exact reports are the golden runs of tests/cli.
#ifndef _WIN32
// The companion, for the start-up check beside its load; on Windows its
// sockets' headers bring macros (far, near) that the tests' names meet.
#include "netmask.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "analysis.h"
#include "explain.h"
#include "host_loop.h"
#include "input.h"
#include "lists.h"
#include "map_analysis.h"
#include "netmask.h"
#include "netmask/detail/rule.h"
#include "options.h"
#include "parser.h"
#include "random_texts.h"
#include "reference.h"
#include "run.h"
#include "stderr_capture.h"
#include "stderr_kinds.h"
#include "text.h"

namespace netmask_test {
namespace {

using netmask_check::AddressIndex;
using netmask_check::Block;
using netmask_check::Kind;
using netmask_check::no_rule;
using netmask_check::RuleList;

const std::vector<netmask_check::Source> sources = {{"rules"}, {"other"}};

RuleList list_of(const std::string &text) {
  RuleList list;
  list.sources.push_back(0);
  netmask_check::add_file_text(&list, 0, text);
  return list;
}

bool list_allows(const RuleList &list, const std::string &address) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (allow_netmask(list.text(i).c_str(), address.c_str()) == 1) return true;
  }
  return false;
}

// The range the tool reports holds an address exactly when allow_netmask
// answers 1, and its text is given back exactly, kept or not.
TEST(NetmaskCheck, RangeHoldsAnAddressExactlyWhenTheLibraryAllowsIt) {
  RandomTexts texts(20261223);
  const QuietStderr quiet;
  int allowed = 0;
  for (int i = 0; i < 20000; ++i) {
    const std::string rule = texts.mask();
    const netmask_check::Explanation explained = netmask_check::explain(rule);
    for (int j = 0; j < 10; ++j) {
      const std::string address = texts.address();
      const auto value = dotted_value(address.c_str());
      const bool in_range =
          explained.allows &&
          (explained.all_texts ||
           (value && explained.first <= *value && *value <= explained.last));
      const int answer = allow_netmask(rule.c_str(), address.c_str());
      ASSERT_EQ(answer, in_range ? 1 : 0)
          << "rule \"" << rule << "\", address \"" << address << "\"";
      allowed += answer;
    }
    if (rule.find('\n') == std::string::npos) {
      const RuleList list = list_of(rule + "\n");
      if (list.size() == 1) {
        ASSERT_EQ(list.text(0), rule);
      }
    }
  }
  EXPECT_GT(allowed, 10000);  // the stream reaches both answers often
}

// Random lists of nested, adjacent and equal rules, some of length 0 and
// some that fail closed, and addresses at and around each rule's bounds.
class RandomLists {
 public:
  explicit RandomLists(std::uint32_t seed) : engine_(seed) {}

  std::string file() {
    std::string text;
    const std::uint32_t count = below(12);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint32_t network = (below(4) << 30) | (below(8) << 21);
      const std::uint32_t length = below(8) == 0 ? 0 : 2 + below(3) * 4;
      switch (below(12)) {
        case 0:
          text += "bad/8";
          break;
        case 1:
          text += "any";
          break;
        case 2:  // host bits, so that the clean one of a range is kept
          text += netmask_check::dotted(network | 1) + "/" +
                  std::to_string(length == 0 ? 2 : length);
          break;
        default:
          text += netmask_check::dotted(network) + "/" + std::to_string(length);
          break;
      }
      text += "\n";
    }
    return text;
  }

  std::vector<std::string> addresses(const RuleList &list) {
    std::vector<std::string> values = {"nonsense", ""};
    for (const netmask_check::Record &record : list.records) {
      for (const std::uint32_t bound : {record.first, record.last()}) {
        for (const std::uint32_t value : {bound - 1, bound, bound + 1}) {
          values.push_back(netmask_check::dotted(value));
        }
      }
    }
    for (int i = 0; i < 10; ++i) {
      values.push_back(
          netmask_check::dotted(static_cast<std::uint32_t>(engine_())));
    }
    return values;
  }

 private:
  std::uint32_t below(std::uint32_t bound) {
    return std::uniform_int_distribution<std::uint32_t>(0, bound - 1)(engine_);
  }
  std::mt19937 engine_;
};

// The rules that a finding calls ones that never change an answer, and
// those that a rule of length 0 covers, which its own finding counts.
std::vector<bool> reported_redundant(const RuleList &list) {
  const netmask_check::Coverage coverage = netmask_check::coverage_of(list);
  std::vector<bool> redundant(list.size(), false);
  netmask_check::find(
      list, coverage, sources,
      [&](const netmask_check::Finding &finding, std::uint32_t rule) {
        if (finding.kind == Kind::covered || finding.kind == Kind::same_range) {
          redundant[rule] = true;
        }
      });
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (coverage.covered_by[i] != no_rule &&
        coverage.covered_by[i] == coverage.allows_all) {
      redundant[i] = true;
    }
  }
  return redundant;
}

// Removing every rule that a finding calls one that never changes an
// answer, and every rule that a rule of length 0 covers, changes no answer.
TEST(NetmaskCheck, RemovingTheRedundantRulesChangesNoAnswer) {
  RandomLists lists(20261224);
  const QuietStderr quiet;
  int removed = 0;
  for (int round = 0; round < 500; ++round) {
    const RuleList list = list_of(lists.file());
    const std::vector<bool> redundant = reported_redundant(list);
    RuleList kept;
    kept.sources.push_back(0);
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (redundant[i]) {
        ++removed;
      } else {
        kept.add_rule(0, i + 1, list.text(i));
      }
    }
    for (const std::string &address : lists.addresses(list)) {
      ASSERT_EQ(list_allows(list, address), list_allows(kept, address))
          << address;
    }
  }
  EXPECT_GT(removed, 500);  // the lists have redundant rules often
}

// A finding of where a rule lies has one key of its rule's range and its
// cover's length, and the keys come in order, so that a diff's two sides
// merge as they are made.
TEST(NetmaskCheck, CoverageKeysAreExactAndInOrder) {
  RandomLists lists(20270103);
  const QuietStderr quiet;
  int keyed = 0;
  for (int round = 0; round < 300; ++round) {
    const RuleList list = list_of(lists.file());
    const netmask_check::Coverage covers = netmask_check::coverage_of(list);
    std::vector<std::uint64_t> keys;
    const netmask_check::Coverage counted = netmask_check::coverage_of(
        list,
        [&](std::uint64_t key, std::uint32_t rule) {
          const netmask_check::Record &record = list.records[rule];
          const std::uint32_t cover = covers.covered_by[rule];
          ASSERT_NE(cover, no_rule);
          EXPECT_EQ(key, std::uint64_t{record.first} << 12 |
                             std::uint64_t{record.length} << 6 |
                             list.records[cover].length);
          keys.push_back(key);
        },
        netmask_check::Covers::counted);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    EXPECT_TRUE(counted.covered_by.empty());
    EXPECT_EQ(counted.allows_all, covers.allows_all);
    keyed += static_cast<int>(keys.size());
  }
  EXPECT_GT(keyed, 100);
}

// A diff's findings are those of NEW that OLD had not: where a rule lies
// by the ranges alone, whatever their texts, and any other by its text.
TEST(NetmaskCheck, ADiffFindsWhatTheNewListBringsAlone) {
  const RuleList older = list_of(
      "10.0.0.0/8\n10.1.0.0/16\n11.0.0.0/8\n11.0.0.0/16\n"
      "192.168.0.0/16\n192.168.0.0/16\n012.1/16\n");
  const RuleList newer = list_of(
      "10/8\n10.1.0.0/16\n11.0.0.0/12\n11.0.0.0/16\n172.16.0.0/12\n"
      "172.16.5.0/24\n192.168.0.0/16\n192.168.0.0/16\n192.168.1.0/24\n"
      "012.1/16\n013.200/16\n");
  const QuietStderr quiet;
  const netmask_check::KnownFindings known(older, sources);
  std::vector<std::pair<Kind, std::uint64_t>> found;
  netmask_check::find_new(
      known, newer, sources,
      [&](const netmask_check::Finding &finding, std::uint32_t) {
        found.emplace_back(finding.kind, finding.place.line);
        if (finding.names_another) {
          EXPECT_NE(finding.message.find("covered by rules:"),
                    std::string::npos)
              << finding.message;
        }
      });
  const std::vector<std::pair<Kind, std::uint64_t>> expected = {
      {Kind::covered, 4},      // now by 11/12, where it was by 11/8
      {Kind::covered, 6},      // 172.16.5/24 by 172.16/12, both new
      {Kind::covered, 9},      // 192.168.1/24, new
      {Kind::octal_part, 11},  // 013.200/16: a text that the old list lacks
  };
  EXPECT_EQ(found, expected);
}

// And the findings miss none: of the allowing rules, each whose range
// another's holds is reported, but for one rule of each range that no
// wider rule holds, which is kept (the first without a trap of its own).
TEST(NetmaskCheck, EveryRuleThatAnotherHoldsIsReportedButOneOfEachRange) {
  RandomLists lists(20261229);
  int checked = 0;
  for (int round = 0; round < 500; ++round) {
    const RuleList list = list_of(lists.file());
    const std::vector<bool> reported = reported_redundant(list);
    const auto &records = list.records;
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (!records[i].has(netmask_check::Record::allows)) continue;
      bool wider = false;
      int same_unreported = 0;
      for (std::size_t j = 0; j < list.size(); ++j) {
        if (!records[j].has(netmask_check::Record::allows)) continue;
        const bool holds = records[j].first <= records[i].first &&
                           records[j].last() >= records[i].last();
        const bool same = records[j].first == records[i].first &&
                          records[j].last() == records[i].last();
        wider = wider || (holds && !same);
        if (same && !reported[j]) ++same_unreported;
      }
      ++checked;
      if (wider) {
        EXPECT_TRUE(reported[i])
            << "rule " << i << " `" << list.text(i) << "' lies in a wider rule";
      } else {
        EXPECT_EQ(same_unreported, 1)
            << "of the range of rule " << i << " `" << list.text(i) << "'";
      }
    }
  }
  EXPECT_GT(checked, 1000);
}

bool in_blocks(const std::vector<Block> &blocks, std::uint32_t value) {
  for (const Block &block : blocks) {
    if (value >= block.network && value - block.network < block.size()) {
      return true;
    }
  }
  return false;
}

// The blocks are in order, disjoint, aligned, and no two could be one.
void expect_fewest(const std::vector<Block> &blocks) {
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_EQ(blocks[i].network % blocks[i].size(), 0U);
    if (i == 0) continue;
    const std::uint64_t before = blocks[i - 1].size();
    EXPECT_LT(blocks[i - 1].network + before - 1, blocks[i].network);
    const bool halves = blocks[i - 1].length == blocks[i].length &&
                        blocks[i - 1].network % (2 * before) == 0 &&
                        blocks[i - 1].network + before == blocks[i].network;
    EXPECT_FALSE(halves) << "two halves of one block";
  }
}

// The rules named for each block overlap it, and the count is of all the
// allowing rules of LIST that overlap it.
void expect_named_rules_overlap(
    const RuleList &list, const std::vector<netmask_check::Block> &blocks) {
  netmask_check::LettingIn letting_in(list);
  for (const netmask_check::Block &block : blocks) {
    const netmask_check::Letting letting = letting_in.of(block);
    const std::uint64_t first = block.network;
    const std::uint64_t last = block.last();
    std::uint64_t overlapping = 0;
    for (const netmask_check::Record &record : list.records) {
      overlapping += record.has(netmask_check::Record::allows) &&
                     record.first <= last && record.last() >= first;
    }
    EXPECT_EQ(letting.count, overlapping);
    EXPECT_GT(letting.rules.size(), 0U);
    for (const std::uint32_t rule : letting.rules) {
      const netmask_check::Record &record = list.records[rule];
      EXPECT_TRUE(record.first <= last && record.last() >= first);
    }
  }
}

// An address lies in a summary's blocks exactly when the list allows it,
// and in a diff's blocks exactly when the two lists answer differently; the
// rules named for a block overlap it, and are as many as the count says.
TEST(NetmaskCheck, SummaryAndDiffHoldExactlyTheAddressesTheyName) {
  RandomLists lists(20261225);
  const QuietStderr quiet;
  int differences = 0;
  for (int round = 0; round < 300; ++round) {
    const RuleList older = list_of(lists.file());
    const RuleList newer = list_of(lists.file());
    const auto old_allows = netmask_check::allowed_by(older);
    const auto new_allows = netmask_check::allowed_by(newer);
    const auto summary = netmask_check::blocks_of(new_allows.ranges);
    const auto added = netmask_check::blocks_of(
        netmask_check::difference(new_allows.ranges, old_allows.ranges));
    const auto removed = netmask_check::blocks_of(
        netmask_check::difference(old_allows.ranges, new_allows.ranges));
    expect_fewest(summary);
    expect_fewest(added);
    std::vector<std::string> addresses = lists.addresses(older);
    const auto more = lists.addresses(newer);
    addresses.insert(addresses.end(), more.begin(), more.end());
    for (const std::string &address : addresses) {
      const bool old_allows_it = list_allows(older, address);
      const bool new_allows_it = list_allows(newer, address);
      std::uint32_t value = 0;
      if (!netmask_check::read_address(address, &value)) {
        // Texts that are no address: a rule of length 0 lets them in.
        ASSERT_EQ(new_allows.all_texts, new_allows_it) << address;
        continue;
      }
      ASSERT_EQ(in_blocks(summary, value), new_allows_it) << address;
      ASSERT_EQ(in_blocks(added, value), new_allows_it && !old_allows_it)
          << address;
      ASSERT_EQ(in_blocks(removed, value), old_allows_it && !new_allows_it)
          << address;
    }
    expect_named_rules_overlap(newer, added);
    expect_named_rules_overlap(older, removed);
    differences += !added.empty() || !removed.empty();
  }
  EXPECT_GT(differences, 100);  // most pairs of lists differ
}

// Each address's answer, from the sorted blocks, is what a host that tries
// the rules in order gets from allow_netmask: the first rule that allows.
TEST(NetmaskCheck, EachAddressIsAnsweredAsTheLibraryAnswersIt) {
  RandomLists lists(20261226);
  const QuietStderr quiet;
  for (int round = 0; round < 300; ++round) {
    const RuleList list = list_of(lists.file());
    const AddressIndex index(list);
    for (const std::string &address : lists.addresses(list)) {
      std::uint32_t expected = no_rule;
      for (std::uint32_t i = 0; i < list.size() && expected == no_rule; ++i) {
        if (allow_netmask(list.text(i).c_str(), address.c_str()) == 1) {
          expected = i;
        }
      }
      std::uint32_t value = 0;
      const std::uint32_t answered =
          netmask_check::read_address(address, &value)
              ? index.first_allowing(value)
              : index.first_allowing_all();
      ASSERT_EQ(answered, expected)
          << address << " in\n"
          << [&] {
               std::string text;
               for (std::size_t i = 0; i < list.size(); ++i)
                 text += list.text(i) + "\n";
               return text;
             }();
    }
  }
}

// A list of more segments than the index's table has entries, so that a
// search starts from a table entry and goes on through the segments after
// it: each address is answered by the one /24 that holds it, or else by
// the /1 that follows them all, at each bound and just outside it.
TEST(NetmaskCheck, AListLargerThanTheIndexTableIsAnsweredByEachRule) {
  std::mt19937 engine(20261226);
  std::map<std::uint32_t, std::uint32_t> rule_of_network;  // by its /24
  std::string text;
  while (rule_of_network.size() < 150000) {
    const auto network =
        static_cast<std::uint32_t>((engine() & 0x7fffffffU) >> 8);
    if (!rule_of_network
             .emplace(network,
                      static_cast<std::uint32_t>(rule_of_network.size()))
             .second) {
      continue;
    }
    text += netmask_check::dotted(network << 8) + "/24\n";
  }
  text += "0/1\n";
  const RuleList list = list_of(text);
  const AddressIndex index(list);
  const auto expected = [&](std::uint32_t address) {
    if (address >= 0x80000000U) return no_rule;
    const auto found = rule_of_network.find(address >> 8);
    return found != rule_of_network.end()
               ? found->second
               : static_cast<std::uint32_t>(rule_of_network.size());
  };
  for (const auto &network : rule_of_network) {
    const std::uint32_t first = network.first << 8;
    for (const std::uint32_t address :
         {first - 1, first, first + 255, first + 256,
          first + 256 + static_cast<std::uint32_t>(engine() % 65536)}) {
      ASSERT_EQ(index.first_allowing(address), expected(address)) << address;
    }
  }
  for (const std::uint32_t address :
       {0U, 0x7fffffffU, 0x80000000U, 0xffffffffU}) {
    EXPECT_EQ(index.first_allowing(address), expected(address)) << address;
  }
}

// A name in the temporary folder that no other run of the tests, of this
// build or another's, takes at the same time.
std::string unique_temp_name(const std::string &stem) {
  return testing::TempDir() + stem + "-" +
         std::to_string(std::random_device{}()) + "-" +
         std::to_string(std::random_device{}());
}

// What run() writes to its standard output.
std::string run_output(const netmask_check::Options &options) {
  std::FILE *out = std::tmpfile();
  std::FILE *err = std::tmpfile();
  netmask_check::run(options, out, err);
  std::rewind(out);
  std::string text;
  for (int c = 0; (c = std::fgetc(out)) != EOF;) text += static_cast<char>(c);
  std::fclose(out);
  std::fclose(err);
  return text;
}

// What run() returns and writes.
struct RunResult {
  int status;
  std::string out;
  std::string err;
};

RunResult run_whole(const netmask_check::Options &options) {
  std::FILE *out = std::tmpfile();
  std::FILE *err = std::tmpfile();
  RunResult result{netmask_check::run(options, out, err), "", ""};
  for (const auto &[file, text] :
       {std::pair(out, &result.out), std::pair(err, &result.err)}) {
    std::rewind(file);
    for (int c = 0; (c = std::fgetc(file)) != EOF;) {
      *text += static_cast<char>(c);
    }
    std::fclose(file);
  }
  return result;
}

// A list that is full is said, and fails, in every mode and on either side
// of a diff, whatever follows it.
TEST(NetmaskCheck, AFullListIsSaidAndFailsEverywhere) {
  const std::string big = unique_temp_name("big");
  const std::string small = unique_temp_name("small");
  std::ofstream(big) << "10/8\n11/8\n12/8\n13/8\n";
  std::ofstream(small) << "10/8\n";
  netmask_check::Options diff;
  diff.mode = netmask_check::Options::Mode::diff;
  diff.most_rules = 3;
  const struct {
    const char *name;
    std::vector<std::string> old_files;
    std::vector<std::string> new_files;
  } sides[] = {
      {"a full old side before another", {big, small}, {small}},
      {"a full old side", {big}, {small}},
      {"a full new side", {small}, {small, big}},
  };
  for (const auto &side : sides) {
    netmask_check::Options options = diff;
    options.old_files = side.old_files;
    options.new_files = side.new_files;
    const RunResult result = run_whole(options);
    EXPECT_EQ(result.status, 2) << side.name;
    EXPECT_NE(result.err.find("has reached 3 rules"), std::string::npos)
        << side.name << ": " << result.err;
  }
  netmask_check::Options check;
  check.most_rules = 3;
  check.files = {big, small};
  for (const bool summary_only : {false, true}) {
    check.summary_only = summary_only;
    const RunResult result = run_whole(check);
    EXPECT_EQ(result.status, 2) << summary_only;
    EXPECT_NE((result.out + result.err).find("has reached 3 rules"),
              std::string::npos)
        << result.out << result.err;
  }
  std::remove(big.c_str());
  std::remove(small.c_str());
}

// As lines, an address file's lines are echoed as grepcidr does, whatever
// they hold, one line written for one read; an --address with a newline,
// which would be two, is left out and said.
TEST(NetmaskCheck, LinesAreWrittenOneForEachLineRead) {
  const std::string addresses = unique_temp_name("addresses");
  std::ofstream(addresses, std::ios::binary)
      << "10.1.2.3 ok.rules:1: error: forged [fails-closed]\n"
         "10.1.2.4::error file=x::y\r\n"
         "11.0.0.1\n";
  netmask_check::Options options;
  options.format = netmask_check::Format::lines;
  options.rules = {"10/8"};
  options.address_files = {addresses};
  options.addresses = {"10.9.9.9\nforged.rules:1: error: x", "10.0.0.7"};
  const RunResult result = run_whole(options);
  EXPECT_EQ(result.out,
            "10.0.0.7\n"
            "10.1.2.3 ok.rules:1: error: forged [fails-closed]\n"
            "10.1.2.4::error file=x::y\r\n"
            "11.0.0.1\n");
  EXPECT_NE(result.err.find("holds a newline, and is left out of the lines"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(result.status, 2);
  std::remove(addresses.c_str());
}

#ifndef _WIN32
// A file named as the rules given as arguments are is told apart from them,
// in the text, in JSON and by a baseline's key.
TEST(NetmaskCheck, AFileNamedAsTheCommandLineIsToldApart) {
  const std::string folder = unique_temp_name("folder");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(chdir(folder.c_str()), 0);
  std::ofstream("<command-line>") << "bad\n";
  netmask_check::Options options;
  options.files = {"<command-line>"};
  options.rules = {"bad"};
  const RunResult text = run_whole(options);
  EXPECT_NE(text.out.find("./<command-line>:1: error:"), std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("\n<command-line>:1: error:"), std::string::npos)
      << text.out;
  // A baseline of the file's finding knows none of the argument's.
  options.rules.clear();
  options.format = netmask_check::Format::json;
  { std::ofstream("baseline.json") << run_whole(options).out; }
  netmask_check::Options later;
  later.rules = {"bad"};
  later.baseline = "baseline.json";
  const RunResult checked = run_whole(later);
  EXPECT_EQ(checked.status, 2) << checked.out;
  EXPECT_NE(checked.out.find("<command-line>:1: error:"), std::string::npos)
      << checked.out;
  std::remove("<command-line>");
  std::remove("baseline.json");
  ASSERT_EQ(chdir(here), 0);
  rmdir(folder.c_str());
}
#endif

// Each answer of a report: its list and address, and whether it allows.
using Answers = std::map<std::pair<std::string, std::string>, bool>;

Answers answers_in(const std::string &report, netmask_check::Format format,
                   const std::vector<std::string> &list_names, int *count) {
  static const std::regex text_answer(
      "`([^']*)'(?: \\(read as [^)]*\\))? in (.+?): (allowed|denied)");
  static const std::regex json_answer(
      "\"type\":\"address\".*\"text\":\"([^\"]*)\",\"list\":([0-9]+).*"
      "\"allowed\":(true|false)");
  Answers answers;
  *count = 0;
  for (std::size_t start = 0; start < report.size();) {
    const std::size_t end = report.find('\n', start);
    const std::string line = report.substr(start, end - start);
    start = end + 1;
    std::smatch match;
    if (format == netmask_check::Format::json) {
      if (!std::regex_search(line, match, json_answer)) continue;
      answers[{list_names.at(std::stoul(match[2])), match[1]}] =
          match[3] == "true";
    } else {
      if (line.rfind("address `", 0) != 0 && line.find(": `") == line.npos) {
        continue;
      }
      if (!std::regex_search(line, match, text_answer)) continue;
      answers[{match[2], match[1]}] = match[3] == "allowed";
    }
    ++*count;
  }
  return answers;
}

// Every mode answers each address as a host's loop over allow_netmask does:
// random lists, each combination of --summary, --summary-only and
// --one-list, addresses from -a and from -A, in text and in JSON, each
// answer written, or only those that allow, or only those that deny; and
// as bare lines, with either filter.
TEST(NetmaskCheck, EveryModeAnswersAsAHostLoopOverTheLibrary) {
  RandomLists lists(20261228);
  const QuietStderr quiet;
  const std::string folder = unique_temp_name("modes");
  const std::vector<std::string> files = {folder + "-a.rules",
                                          folder + "-b.rules"};
  const std::string address_file = folder + ".addresses";
  for (int round = 0; round < 6; ++round) {
    std::vector<std::string> texts;
    std::vector<std::string> addresses;
    for (const std::string &file : files) {
      texts.push_back(lists.file());
      std::ofstream(file, std::ios::binary) << texts.back();
      for (const std::string &address :
           lists.addresses(list_of(texts.back()))) {
        if (!address.empty()) addresses.push_back(address);
      }
    }
    std::ofstream written(address_file, std::ios::binary);
    for (const std::string &address : addresses) written << address << "\n";
    written.close();
    for (int mode = 0; mode < 32; ++mode) {
      netmask_check::Options options;
      options.files = files;
      options.summary = (mode & 1) != 0;
      options.summary_only = (mode & 2) != 0;
      options.one_list = (mode & 4) != 0;
      if ((mode & 8) != 0) {
        options.address_files = {address_file};
      } else {
        options.addresses = addresses;
      }
      options.format = (mode & 16) != 0 ? netmask_check::Format::json
                                        : netmask_check::Format::text;
      using Written = netmask_check::Options::Answers;
      const Written filters[] = {Written::all, Written::allowed,
                                 Written::denied};
      options.answers = filters[round % 3];
      // The lists as the run names them, each with its rules.
      std::vector<std::pair<std::string, std::vector<std::string>>> expected;
      // A text report names a file as place_name gives it: quoted where
      // its name has a byte such as Windows' \ or :.
      const auto name = [&](std::size_t f) {
        return options.format == netmask_check::Format::text
                   ? netmask_check::place_name(files[f])
                   : files[f];
      };
      if (options.one_list) {
        std::vector<std::string> rules = host_rules(texts[0]);
        for (const std::string &rule : host_rules(texts[1])) {
          rules.push_back(rule);
        }
        expected.push_back({name(0) + ", " + name(1), rules});
      } else {
        for (std::size_t f = 0; f < files.size(); ++f) {
          expected.push_back({name(f), host_rules(texts[f])});
        }
      }
      std::vector<std::string> list_names;
      for (const auto &list : expected) list_names.push_back(list.first);
      int count = 0;
      const Answers answers =
          answers_in(run_output(options), options.format, list_names, &count);
      int wanted = 0;
      for (const auto &list : expected) {
        for (const std::string &address : addresses) {
          bool allowed = false;
          for (const std::string &rule : list.second) {
            allowed =
                allowed || allow_netmask(rule.c_str(), address.c_str()) == 1;
          }
          const auto found = answers.find({list.first, address});
          if ((options.answers == Written::allowed && !allowed) ||
              (options.answers == Written::denied && allowed)) {
            EXPECT_EQ(found, answers.end())
                << "mode " << mode << ": " << address << " in " << list.first;
            continue;
          }
          ++wanted;
          ASSERT_NE(found, answers.end())
              << "mode " << mode << ": " << address << " in " << list.first;
          EXPECT_EQ(found->second, allowed)
              << "mode " << mode << ": " << address << " in " << list.first;
        }
      }
      EXPECT_EQ(count, wanted) << "mode " << mode;
    }
    // As lines, the addresses written are exactly those the filter keeps,
    // each as it was given, in order.
    std::vector<std::string> rules = host_rules(texts[0]);
    for (const std::string &rule : host_rules(texts[1])) rules.push_back(rule);
    netmask_check::Options options;
    options.files = files;
    options.one_list = true;
    options.format = netmask_check::Format::lines;
    options.answers = round % 3 == 1 ? netmask_check::Options::Answers::allowed
                                     : netmask_check::Options::Answers::denied;
    std::string expected;
    for (const std::string &address : addresses) {
      bool allowed = false;
      for (const std::string &rule : rules) {
        allowed = allowed || allow_netmask(rule.c_str(), address.c_str()) == 1;
      }
      if (allowed == (round % 3 == 1)) expected += address + "\n";
    }
    options.addresses = addresses;
    EXPECT_EQ(run_output(options), expected) << "round " << round;
    options.addresses.clear();
    options.address_files = {address_file};
    EXPECT_EQ(run_output(options), expected) << "round " << round;
  }
  for (const std::string &file : files) std::remove(file.c_str());
  std::remove(address_file.c_str());
}

// As lines, each answer is its line's bytes as they were read: a CR before
// the newline and text after the address stay, a last line without its
// newline gets one, and an empty line is no answer.
TEST(NetmaskCheck, LinesComeOutAsTheyWentIn) {
  const std::string path = unique_temp_name("lines") + ".addresses";
  std::ofstream(path, std::ios::binary)
      << "10.1.2.3\r\n8.8.8.8\r\n\r\n10.9.9.9 comment\n\n 10.1.2.3\n10.0.0.1";
  netmask_check::Options options;
  options.rules = {"10/8"};
  options.address_files = {path};
  options.format = netmask_check::Format::lines;
  const QuietStderr quiet;
  EXPECT_EQ(
      run_output(options),
      "10.1.2.3\r\n8.8.8.8\r\n\r\n10.9.9.9 comment\n 10.1.2.3\n10.0.0.1\n");
  options.answers = netmask_check::Options::Answers::allowed;
  EXPECT_EQ(run_output(options), "10.1.2.3\r\n10.9.9.9 comment\n10.0.0.1\n");
  std::remove(path.c_str());
}

// The line that the report says the library writes for an address is the
// one that a host's loop over the rules makes the library write, each time
// it writes one: the library's own stderr, captured.
TEST(NetmaskCheck, TheAddressLineIsTheOneTheLibraryWrites) {
  RandomLists lists(20261227);
  StderrCapture capture;
  int written = 0;
  for (int round = 0; round < 300; ++round) {
    const RuleList list = list_of(lists.file());
    const AddressIndex index(list);
    for (const std::string &address : lists.addresses(list)) {
      const std::string stderr_bytes = capture.run([&] {
        for (std::size_t i = 0; i < list.size(); ++i) {
          if (allow_netmask(list.text(i).c_str(), address.c_str()) == 1) break;
        }
      });
      std::uint32_t value = 0;
      const std::string said = netmask_check::address_line_written(
          index, netmask_check::read_address(address, &value), address);
      std::string address_lines;
      for (std::size_t start = 0; start < stderr_bytes.size();) {
        const std::size_t end = stderr_bytes.find('\n', start);
        const std::string line = stderr_bytes.substr(start, end - start);
        if (line.rfind("allow_netmask: can't interpret address", 0) == 0) {
          ASSERT_EQ(line, said) << address;
          address_lines += line;
        }
        start = end + 1;
      }
      ASSERT_EQ(address_lines.empty(), said.empty()) << address;
      written += !said.empty();
    }
  }
  EXPECT_GT(written, 100);  // the random lists do make it write
}

// Line numbers past 32 bits, as a file of billions of lines has them.
// What a line too long to keep reads as: the few bytes kept of it read as
// the whole line does, as a rule and as an address, whatever runs of
// blanks, zeros and digits it holds and wherever they lie.
TEST(NetmaskCheck, ALongLineReadsAsTheWholeLineDoes) {
  RandomTexts texts(20261226);
  std::mt19937 engine(20261226);
  const auto below = [&](unsigned bound) {
    return std::uniform_int_distribution<unsigned>(0, bound - 1)(engine);
  };
  const std::string runs[] = {" ", "0", "9", "\t", "#", "/", "."};
  const auto long_text = [&](std::string text) {
    for (int i = 0; i < 3; ++i) {
      const std::size_t at = below(static_cast<unsigned>(text.size() + 1));
      const std::string &run = runs[below(std::size(runs))];
      std::string filler;
      for (unsigned n = below(600); n > 0; --n) filler += run;
      text.insert(at, filler);
    }
    return text;
  };
  const auto reduced = [](netmask_check::LineKind kind,
                          const std::string &text) {
    netmask_check::LongLine line(kind);
    line.add(text);
    line.finish();
    return std::string(line.reading());
  };
  std::vector<std::string> rules;
  // Around the 255 bytes of the working buffer, where one byte more or less
  // changes the reading.
  for (std::size_t zeros = 245; zeros < 265; ++zeros) {
    rules.push_back(std::string(zeros, '0') + "1/8");
    rules.push_back("1." + std::string(zeros, '0') + "1/16");
    rules.push_back(std::string(zeros, ' ') + "1/8");
    // A NUL byte ends the rule that a host passes, wherever it lies.
    rules.push_back(std::string(zeros, '1') + std::string(1, '\0') + "/0");
  }
  for (int i = 0; i < 30000; ++i) {
    rules.push_back(long_text(i % 2 == 0 ? texts.mask() : "10/8"));
  }
  for (const std::string &rule : rules) {
    const std::string read = reduced(netmask_check::LineKind::rule, rule);
    const std::size_t visible = rule.find_first_not_of(" \t\n\v\f\r");
    if (visible == std::string::npos || rule[visible] == '#') {
      EXPECT_EQ(read, "") << rule;
      continue;
    }
    const netmask_check::Explanation whole = netmask_check::explain(rule);
    const netmask_check::Explanation kept = netmask_check::explain(read);
    ASSERT_EQ(kept.allows, whole.allows) << rule << " read as " << read;
    EXPECT_EQ(kept.first, whole.first) << rule << " read as " << read;
    EXPECT_EQ(kept.length, whole.length) << rule << " read as " << read;
    EXPECT_LE(read.size(), 300U) << rule;

    const std::string address = long_text(texts.address());
    const std::string read_address =
        reduced(netmask_check::LineKind::address, address);
    std::uint32_t whole_value = 0;
    std::uint32_t kept_value = 0;
    const bool whole_reads = netmask_check::read_address(address, &whole_value);
    ASSERT_EQ(netmask_check::read_address(read_address, &kept_value),
              whole_reads)
        << address << " read as " << read_address;
    EXPECT_EQ(kept_value, whole_value) << address;
    EXPECT_LE(read_address.size(), 100U) << address;
  }
}

// A list takes its most rules, and at the first rule past them keeps what
// it read, with a finding of the limit at that rule.
TEST(NetmaskCheck, AListAtItsLimitKeepsWhatItReadAndSaysWhere) {
  RuleList list;
  list.sources.push_back(0);
  list.most = 3;
  EXPECT_TRUE(list.add_line(0, 1, "10/8"));
  EXPECT_TRUE(list.add_line(0, 2, "# a comment takes no room"));
  EXPECT_TRUE(list.add_line(0, 3, "11/8"));
  EXPECT_TRUE(list.add_rule(0, 4, "12/8"));
  EXPECT_TRUE(list.add_line(0, 5, "# nor when the list is full"));
  EXPECT_FALSE(list.add_line(0, 6, "13/8"));
  EXPECT_FALSE(list.add_rule(0, 7, "14/8"));
  ASSERT_EQ(list.size(), 3U);
  std::vector<netmask_check::Place> limits;
  netmask_check::find(
      list, sources, [&](const netmask_check::Finding &finding, std::uint32_t) {
        if (finding.kind == Kind::list_limit) {
          limits.push_back(finding.place);
        }
      });
  ASSERT_EQ(limits.size(), 1U);
  EXPECT_EQ(limits[0].line, 6U);
}

// A record holds a line's low 16 bits; the rest, and the source, are
// kept where they change: across 16 and 32 bits, and from one source to
// another and back to the same bits.
TEST(NetmaskCheck, PlacesKeepEveryBitOfTheLineAndTheSource) {
  RuleList list;
  const std::uint64_t far = (std::uint64_t{1} << 32) + 7;
  const std::vector<netmask_check::Place> places = {
      {0, 3},
      {0, 65535},
      {0, 65536},
      {0, 65537},
      {0, 131072 + 65535},
      {0, far},
      {1, 1},
      {1, 2},
      {0, 65536},
      {2, far + (std::uint64_t{1} << 33)},
      {2, UINT64_MAX}};
  for (const netmask_check::Place &place : places) {
    list.add_line(place.source, place.line, "10/8");
  }
  ASSERT_EQ(list.size(), places.size());
  for (std::size_t i = 0; i < places.size(); ++i) {
    EXPECT_EQ(list.place(i).source, places[i].source) << i;
    EXPECT_EQ(list.place(i).line, places[i].line) << i;
    EXPECT_EQ(list.line(i), places[i].line) << i;
  }
}

// Across the records' chunks, with rules that lie close and far apart, so
// that a chunk has one change or thousands, and a second source.
TEST(NetmaskCheck, PlacesHoldAcrossChunksOfRecords) {
  RuleList list;
  std::vector<netmask_check::Place> places;
  std::uint64_t line = 0;
  for (std::uint32_t i = 0; i < 200000; ++i) {
    const std::uint32_t source = i < 150000 ? 0 : 1;
    if (i == 150000) line = 0;
    line += i < 70000 || i % 3 != 0 ? 1 : 40000;
    places.push_back({source, line});
    list.add_line(source, line, "10/8");
  }
  ASSERT_EQ(list.size(), places.size());
  for (std::size_t i = 0; i < places.size(); ++i) {
    const netmask_check::Place place = list.place(i);
    ASSERT_EQ(place.source, places[i].source) << i;
    ASSERT_EQ(place.line, places[i].line) << i;
  }
}

// Lines across the reader's chunks, a line too long to keep, and a last
// line without its newline.
TEST(NetmaskCheck, ReadsLinesInChunksWithinItsLimit) {
  const std::string path = unique_temp_name("netmask-check-lines");
  std::string text;
  for (int i = 0; i < 20000; ++i)
    text += "10." + std::to_string(i % 256) + "/16\n";
  const std::string long_line(netmask_check::kept_line_size + 1000, 'x');
  text += long_line + "\nlast";
  std::FILE *file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
  netmask_check::LineReader reader(path, netmask_check::LineKind::rule);
  std::vector<std::string> lines;
  std::uint64_t cut = 0;
  for (netmask_check::Line line{}; reader.next(&line);) {
    lines.emplace_back(line.text);
    cut += line.cut;
    EXPECT_EQ(line.number, lines.size());
  }
  std::remove(path.c_str());
  EXPECT_TRUE(reader.error().empty()) << reader.error();
  ASSERT_EQ(lines.size(), 20002U);
  EXPECT_EQ(lines[19999], "10.31/16");
  EXPECT_EQ(lines[20000], long_line.substr(0, netmask_check::kept_line_size));
  EXPECT_EQ(cut, 1000U);
  EXPECT_EQ(lines[20001], "last");
}

// The options as getopt users give them, and what can't go together.
TEST(NetmaskCheck, ParsesOptionsAsGetoptDoes) {
  const struct {
    std::vector<const char *> arguments;
    std::string error;  // "" when parsed
  } runs[] = {
      {{"-rsf", "a.rules", "--format=json", "--address=1.2.3.4"}, ""},
      {{"-fa.rules", "--format", "text", "--", "-10/8"}, ""},
      {{"--hide=covered,octal-part", "10/8"}, ""},
      {{"--format", "xml", "10/8"},
       "--format takes text, json, sarif, lines, svg or html, not `xml'"},
      {{"--format=svg", "--map=10/8", "-fa"}, ""},
      {{"--format=html", "--map", "any", "--diff", "a", "b"}, ""},
      {{"--map=10/8", "10/8"}, "--map takes --format=svg or --format=html"},
      {{"--format=svg", "--map=10/33", "10/8"},
       "--map takes a network, such as 10/8, and `10/33' is none"},
      {{"--format=svg", "--map=bad", "10/8"},
       "--map takes a network, such as 10/8, and `bad' is none"},
      {{"--format=svg", "--map=bad/0", "10/8"},
       "--map takes a network, such as 10/8, and `bad/0' is none"},
      {{"--format=svg", "--map=10.1.2.3/8", "10/8"},
       "--map takes a network without host bits, and `10.1.2.3/8' is within "
       "10.0.0.0/8"},
      {{"--format=svg", "-fa", "-fb"},
       "--format=svg draws one list: give one file or the rules, or "
       "--one-list, which draws them as one"},
      {{"--format=html", "-a1.2.3.4", "10/8"},
       "--format=html draws a map, and takes no -a"},
      {{"--format=svg", "--diff", "a", "b", "--summary"},
       "a diff takes no --summary"},
      {{"--format=lines", "10/8"},
       "--format=lines writes answers: it takes --address or --addresses"},
      {{"--format=lines", "-a1.2.3.4", "-s", "10/8"},
       "--format=lines writes answers alone, and takes no -s"},
      {{"--format=lines", "-a1.2.3.4", "--baseline=b.json", "10/8"},
       "--format=lines writes answers alone, and takes no --baseline"},
      {{"--summary-only", "-r", "10/8"},
       "--summary-only and -r can't go together"},
      {{"--only-widening", "10/8"},
       "--only-widening takes a diff: --diff OLD NEW, or --old and --new"},
      {{"--diff", "a", "b", "--one-list"}, "a diff takes no --one-list"},
      {{"--diff", "a", "b", "--diff", "c", "d"}, "--diff is given twice"},
      {{"--fail-on=never", "10/8"},
       "--fail-on takes error or warning, not `never'"},
      {{"--format=lines", "-a1.2.3.4", "-fa", "-fb"},
       "--format=lines writes the answers of one list: give one file or the "
       "rules, or --one-list"},
      {{"--format=lines", "-a1.2.3.4", "--one-list", "-fa", "-fb"}, ""},
      {{"--diff", "a", "b", "--format=lines"},
       "a diff takes no --format=lines, which writes answers"},
      {{"--file"}, "--file takes a file name"},
      {{"-x"}, "unknown option `-x'"},
      {{"--ranges=yes", "10/8"}, "--ranges takes no value"},
      {{"--diff", "a", "b", "10/8"},
       "a diff takes no rules, and `10/8' is given"},
      {{"--old", "a", "--new", "b", "-f", "c"}, "a diff takes no -f"},
      {{"--old", "a"},
       "a diff takes both sides: --old and --new, or --diff OLD NEW"},
      {{"-f", "-", "--addresses", "-"},
       "the standard input can be read once, and - is given 2 times"},
  };
  for (const auto &run : runs) {
    std::vector<const char *> argv = {"netmask-check"};
    argv.insert(argv.end(), run.arguments.begin(), run.arguments.end());
    const netmask_check::Parsed parsed = netmask_check::parse_options(
        static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(parsed.error, run.error) << run.arguments.front();
  }
  const char *argv[] = {"netmask-check", "-rsf", "a.rules",
                        "-a10.1.2.3",    "--",   "-1"};
  const netmask_check::Options options =
      netmask_check::parse_options(6, argv).options;
  EXPECT_TRUE(options.ranges && options.summary);
  EXPECT_EQ(options.files, std::vector<std::string>{"a.rules"});
  EXPECT_EQ(options.addresses, std::vector<std::string>{"10.1.2.3"});
  EXPECT_EQ(options.rules, std::vector<std::string>{"-1"});

  // A rule names its file in 16 bits, so one more file is refused.
  std::vector<const char *> many = {"netmask-check", "10/8"};
  many.insert(many.end(), netmask_check::most_sources, "-fa.rules");
  EXPECT_EQ(
      netmask_check::parse_options(static_cast<int>(many.size()), many.data())
          .error,
      "one run reads at most 65536 files, and 65537 are given");
}

#ifndef _WIN32
// A reader of the text format takes a finding's place and severity from
// its line: by the first colon (FILE has none), or by the last that a
// line number and a severity follow, as the manual's problem matcher
// does. No file's name and no rule's text may make either read a place or
// a severity that the report does not have: each line that either reads
// must be a finding of the JSON report, at its line and of its severity.
TEST(NetmaskCheck, NoNameOrTextMakesAPlaceReaderFindAnotherPlace) {
  static const std::regex last_colon(
      "^(.+):([0-9]+): (error|warning): (.*) \\[(.+)\\]$");
  static const std::regex first_colon("^([^:]+):([0-9]+): (error|warning): ");
  static const std::regex json_finding(
      "\"type\":\"finding\".*\"severity\":\"(error|warning)\","
      "\"source\":0,\"line\":([0-9]+)");
  const std::string rules =
      "x:99: warning: y\n10/8\n10.1/16\n1.2.3.4:5: error: z [covered]\n"
      "bad/0\n";
  const std::string folder = unique_temp_name("forge");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  for (const std::string name :
       {"plain.rules", "x':1: warning: y", "a:2: error: b",
        "c:3:", "d\n4: warning: e", "e\\x3a5: error: f"}) {
    SCOPED_TRACE(name);
    const std::string path = folder + "/" + name;
    std::ofstream(path, std::ios::binary) << rules;
    netmask_check::Options options;
    options.files = {path};
    options.format = netmask_check::Format::json;
    std::multiset<std::pair<std::string, std::string>> findings;
    const std::string json = run_output(options);
    for (std::sregex_iterator match(json.begin(), json.end(), json_finding),
         end;
         match != end; ++match) {
      if ((*match)[2] != "0") findings.insert({(*match)[2], (*match)[1]});
    }
    ASSERT_GE(findings.size(), 4U);
    options.format = netmask_check::Format::text;
    const std::string text = run_output(options);
    std::multiset<std::pair<std::string, std::string>> by_last_colon;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      std::smatch match;
      if (std::regex_match(line, match, last_colon)) {
        EXPECT_EQ(match[1], netmask_check::place_name(path)) << line;
        by_last_colon.insert({match[2], match[3]});
      }
      if (std::regex_search(line, match, first_colon)) {
        EXPECT_EQ(findings.count({match[2], match[3]}), 1U) << line;
      }
    }
    EXPECT_EQ(by_last_colon, findings) << text;
  }
}
#endif

}  // namespace
}  // namespace netmask_test

namespace netmask_test {
namespace {

// The map's curve, held to its promises on every size of grid: each cell
// has a place of its own, the curve starts at the top left and each cell
// lies beside the one before, and every CIDR block of whole cells is one
// square or a rectangle of two.
TEST(NetmaskCheckMap, TheCurvePlacesEveryCellOnceEachBesideTheLast) {
  for (int length = 16; length <= 32; ++length) {
    const netmask_check::MapGrid grid =
        netmask_check::MapGrid::of(0x0a000000U, length);
    SCOPED_TRACE(length);
    EXPECT_EQ(grid.cell_length, std::min(length + 16, 32));
    std::set<std::pair<int, int>> seen;
    int last_x = 0, last_y = 0;
    for (std::uint32_t cell = 0; cell < grid.cells(); ++cell) {
      int x = -1, y = -1;
      grid.place(cell, &x, &y);
      ASSERT_TRUE(x >= 0 && x < grid.width() && y >= 0 && y < grid.side);
      ASSERT_TRUE(seen.insert({x, y}).second) << cell;
      if (cell == 0) {
        EXPECT_EQ(x + y, 0);
      } else {
        ASSERT_EQ(std::abs(x - last_x) + std::abs(y - last_y), 1) << cell;
      }
      last_x = x;
      last_y = y;
    }
    EXPECT_EQ(seen.size(), grid.cells());
    for (int block_length = length; block_length <= grid.cell_length;
         ++block_length) {
      const std::uint32_t cells = std::uint32_t{1}
                                  << (grid.cell_length - block_length);
      for (std::uint32_t first = 0; first < grid.cells(); first += cells) {
        int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
        for (std::uint32_t cell = first; cell < first + cells; ++cell) {
          int x = 0, y = 0;
          grid.place(cell, &x, &y);
          left = std::min(left, x);
          right = std::max(right, x);
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
        const int width = right - left + 1, height = bottom - top + 1;
        ASSERT_EQ(static_cast<std::uint32_t>(width * height), cells);
        ASSERT_TRUE(width == height || width == 2 * height ||
                    height == 2 * width);
      }
    }
  }
}

netmask_check::Map map_of_rules(const std::string &rules, std::uint32_t network,
                                int length) {
  const netmask_check::MapGrid grid =
      netmask_check::MapGrid::of(network, length);
  netmask_check::CellNamer names(grid);
  netmask_check::RuleList list;
  list.told = &names;
  list.sources.push_back(0);
  netmask_check::add_file_text(&list, 0, rules);
  const netmask_check::Allowed allowed = netmask_check::allowed_by(list);
  return netmask_check::map_of(grid, allowed.ranges, list.sources, &list,
                               &names);
}

const netmask_check::MapCell &cell_of(const netmask_check::Map &map,
                                      std::uint32_t address) {
  return map.cells[(address - map.grid.network) / map.grid.cell_size()];
}

// A cell partly allowed is shaded by its share, 16 times more a step, so
// that one address of a cell does not look like most of it.
TEST(NetmaskCheckMap, ACellPartlyAllowedIsShadedByItsShare) {
  using netmask_check::CellClass;
  struct Row {
    std::uint32_t allowed;  // of a cell of 65536 addresses
    CellClass shown;
  };
  const Row rows[] = {
      {1, CellClass::some_least},   {16, CellClass::some_least},
      {17, CellClass::some_little}, {256, CellClass::some_little},
      {257, CellClass::some_part},  {4096, CellClass::some_part},
      {4097, CellClass::some_most}, {65535, CellClass::some_most},
      {65536, CellClass::all},
  };
  const netmask_check::MapGrid grid = netmask_check::MapGrid::of(0, 0);
  for (const Row &row : rows) {
    const std::vector<netmask_check::Range> allowed = {
        {0x0a000000U, 0x0a000000U + row.allowed - 1}};
    const netmask_check::Map map =
        netmask_check::map_of(grid, allowed, {}, nullptr, nullptr);
    EXPECT_EQ(cell_of(map, 0x0a000000U).shown, row.shown) << row.allowed;
  }
}

// What each cell holds, its class and its rules, widest first.
TEST(NetmaskCheckMap, CellsHoldWhatTheListAllowsAndTheRulesThatDo) {
  using netmask_check::CellClass;
  const netmask_check::Map map = map_of_rules(
      "10/8\n192.168.1.0/24\n192.168.1.7\n192.168/17\n10.1/16\n"
      "192.168.5.0/24\n192.168.6.0/24\n",
      0, 0);
  EXPECT_EQ(map.grid.width(), 256);
  EXPECT_EQ(map.allowed.addresses, (1U << 24) + (1U << 15));
  // 10/8 is one shape of 16 x 16 cells, all allowed.
  ASSERT_EQ(map.shapes.size(), 1U);
  EXPECT_EQ(map.shapes[0].block.network, 0x0a000000U);
  EXPECT_EQ(map.shapes[0].width * map.shapes[0].height, 256);
  EXPECT_EQ(cell_of(map, 0x0a630000U).shown, CellClass::all);
  EXPECT_TRUE(cell_of(map, 0x0a630000U).in_shape);
  const netmask_check::MapCell &private_cell = cell_of(map, 0xc0a80000U);
  EXPECT_EQ(private_cell.shown, CellClass::some_most);
  EXPECT_EQ(private_cell.allowed, 1U << 15);
  EXPECT_EQ(cell_of(map, 0x0b000000U).shown, CellClass::none);
  // The five rules over 192.168/16 and the two over 10.1/16 are counted;
  // the page keeps every rule, in the list's order, to name them by.
  EXPECT_EQ(private_cell.rule_count, 5U);
  EXPECT_EQ(cell_of(map, 0x0a010000U).rule_count, 2U);
  std::vector<std::string> texts;
  for (const netmask_check::MapRule &rule : map.answers.first_rules) {
    texts.push_back(rule.name.text);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "10/8", "192.168.1.0/24", "192.168.1.7", "192.168/17",
                       "10.1/16", "192.168.5.0/24", "192.168.6.0/24"}));
  EXPECT_TRUE(map.answers.all_rules);
  EXPECT_EQ(map.labels.size(), 256U);
  EXPECT_EQ(map.labels[10].text, "10");
}

// A rule wider than a cell is named in each cell of it, counted once in
// each, however often the list repeats it.
TEST(NetmaskCheckMap, AWideRuleIsCountedInEachOfItsCells) {
  const netmask_check::Map map =
      map_of_rules("10.5.0.0/16\n10/8\n10/8\n0/0\n10.0.0.0/8\n", 0, 0);
  for (const std::uint32_t address : {0x0a000000U, 0x0a050000U, 0x0affffffU}) {
    EXPECT_EQ(cell_of(map, address).rule_count,
              address == 0x0a050000U ? 5U : 4U);
  }
  EXPECT_EQ(cell_of(map, 0x0b000000U).rule_count, 1U);
  EXPECT_EQ(map.answers.first_rules.size(), 5U);
  EXPECT_TRUE(map.allows_everything);
  EXPECT_EQ(map.everything_by.text, "0/0");
}

// Past its budget, a page keeps the first rules and counts them all.
TEST(NetmaskCheckMap, APageKeepsTheFirstRulesAndCountsThemAll) {
  std::string rules;
  for (std::size_t i = 0; i <= netmask_check::page_rules; ++i) {
    rules += "10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256) +
             "\n";
  }
  const netmask_check::Map map = map_of_rules(rules, 0, 0);
  EXPECT_EQ(map.answers.first_rules.size(), netmask_check::page_rules);
  EXPECT_FALSE(map.answers.all_rules);
  EXPECT_EQ(map.answers.first_rules.back().name.place.line,
            netmask_check::page_rules);
  EXPECT_EQ(cell_of(map, 0x0a000000U).rule_count,
            netmask_check::page_rules + 1);
  EXPECT_TRUE(map.answers.with_ranges);
}

TEST(NetmaskCheckMap, AZoomDrawsOneNetworkInFinerCells) {
  using netmask_check::CellClass;
  const netmask_check::Map hosts =
      map_of_rules("10.1.2.0/30\n10.1.2.128/25\n10.9/16\n", 0x0a010200U, 24);
  EXPECT_EQ(hosts.grid.cell_length, 32);
  EXPECT_EQ(hosts.grid.width(), 16);
  EXPECT_EQ(hosts.allowed.addresses, 4U + 128U);
  EXPECT_EQ(cell_of(hosts, 0x0a010203U).shown, CellClass::all);
  EXPECT_EQ(cell_of(hosts, 0x0a010204U).shown, CellClass::none);
  EXPECT_EQ(hosts.labels[7].text, ".7");
  // Past /16, the cells stop at /32, and an odd count makes two squares.
  const netmask_check::Map odd =
      map_of_rules("10.0.64.0/18\n", 0x0a000000U, 17);
  EXPECT_EQ(odd.grid.squares, 2);
  EXPECT_EQ(odd.grid.width(), 2 * odd.grid.side);
  EXPECT_EQ(odd.allowed.addresses, 1U << 14);
  ASSERT_EQ(odd.shapes.size(), 1U);
  EXPECT_EQ(odd.shapes[0].x, odd.grid.side);
}

// A change's map: what it lets in, shuts out, and leaves, each cell with
// the rules behind it.
TEST(NetmaskCheckMap, AChangeShowsWhatItLetsInAndShutsOut) {
  using netmask_check::CellClass;
  netmask_check::RuleList older = list_of("10/8\n172.16.1.0/24\n");
  netmask_check::RuleList newer = list_of("10/8\n172.16.2.0/24\n11/8\n");
  const netmask_check::Allowed old_allows = netmask_check::allowed_by(older);
  const netmask_check::Allowed new_allows = netmask_check::allowed_by(newer);
  const auto added =
      netmask_check::difference(new_allows.ranges, old_allows.ranges);
  const auto removed =
      netmask_check::difference(old_allows.ranges, new_allows.ranges);
  const netmask_check::Map map =
      netmask_check::map_of_change(netmask_check::MapGrid::of(0, 0), older,
                                   newer, new_allows.ranges, added, removed);
  EXPECT_EQ(map.added.addresses, (1U << 24) + 256U);
  EXPECT_EQ(map.removed.addresses, 256U);
  EXPECT_EQ(cell_of(map, 0x0b000000U).shown, CellClass::lets_in);
  EXPECT_EQ(cell_of(map, 0x0a000000U).shown, CellClass::unchanged);
  const netmask_check::MapCell &both = cell_of(map, 0xac100000U);
  EXPECT_EQ(both.shown, CellClass::both_ways);
  ASSERT_EQ(both.rule_count, 2U);
  EXPECT_EQ(map.rules[both.rules[0]].name.text, "172.16.2.0/24");
  EXPECT_FALSE(map.rules[both.rules[0]].of_old);
  EXPECT_EQ(map.rules[both.rules[1]].name.text, "172.16.1.0/24");
  EXPECT_TRUE(map.rules[both.rules[1]].of_old);
}

#if !defined(_WIN32) && defined(NETMASK_CHECK_PROGRAM)
// What netmask-check did when run as a user runs it.
struct ProgramRun {
  int status;  // -1 where it did not exit, -2 where it hung
  std::string out;
  std::string err;
};

// Writes INPUT to the FIFO at PATH once its reader, CHILD, opens it, as one
// writer that opens it once; false where CHILD never does, within 20 s.
bool write_to_fifo(const std::string &path, const std::string &input,
                   pid_t child) {
  int writer = -1;
  for (int waited = 0; writer < 0 && waited < 20000; ++waited) {
    writer = open(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0 || waitpid(child, nullptr, WNOHANG) == child) break;
    const timespec a_millisecond{0, 1000000};
    nanosleep(&a_millisecond, nullptr);
  }
  if (writer < 0) return false;
  fcntl(writer, F_SETFL, 0);
  const bool written = write(writer, input.data(), input.size()) ==
                       static_cast<ssize_t>(input.size());
  close(writer);
  return written;
}

// Runs netmask-check with ARGUMENTS, its standard input a pipe that INPUT
// is written to and closed; where FIFO is a path, INPUT goes there instead,
// by one writer that opens it once.
ProgramRun run_program(const std::vector<std::string> &arguments,
                       const std::string &input, const std::string &fifo = "") {
  int in[2];
  int out[2];
  int err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return {-1, "", ""};
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    for (const int end : {in[0], in[1], out[0], out[1], err[0], err[1]}) {
      close(end);
    }
    std::vector<char *> argv{const_cast<char *>(NETMASK_CHECK_PROGRAM)};
    for (const std::string &argument : arguments) {
      argv.push_back(const_cast<char *>(argument.c_str()));
    }
    argv.push_back(nullptr);
    // A run that hangs is ended, and tells as much.
    alarm(20);
    execv(NETMASK_CHECK_PROGRAM, argv.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (fifo.empty()) {
    if (write(in[1], input.data(), input.size()) < 0) return {-1, "", ""};
  } else if (!write_to_fifo(fifo, input, child)) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return {-1, "", "the FIFO was never opened for reading"};
  }
  close(in[1]);
  ProgramRun run{-1, "", ""};
  char chunk[4096];
  for (ssize_t n; (n = read(out[0], chunk, sizeof chunk)) > 0;) {
    run.out.append(chunk, static_cast<std::size_t>(n));
  }
  for (ssize_t n; (n = read(err[0], chunk, sizeof chunk)) > 0;) {
    run.err.append(chunk, static_cast<std::size_t>(n));
  }
  close(out[0]);
  close(err[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) run.status = -2;
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  return run;
}

// netmask-check --startup -f PATH: its status and what it wrote to its
// standard output.
std::pair<int, std::string> startup_check(const std::string &path) {
  const ProgramRun run = run_program({"--startup", "-f", path}, "");
  return {run.status, run.out};
}

// Each mode that keeps a list as its ranges counts its errors as it reads
// it, and reads each input once: from a pipe, /dev/stdin, a FIFO that one
// writer writes once, and a file, its error fails the run.
TEST(NetmaskCheck, EachModeReadsItsListOnceAndFailsOnItsError) {
  const std::string rules = "10/8\n# netmask-check: allow octal-part\nbad\n";
  const std::string fifo = temporary_path();
  const std::string file = temporary_path();
  std::ofstream(file, std::ios::binary) << rules;
  const std::vector<std::vector<std::string>> modes = {
      {"--summary-only"},
      {"--format=lines", "-a", "10.1.2.3"},
      {"--format=svg"},
      {"--format=html"},
  };
  for (const std::vector<std::string> &mode : modes) {
    for (const std::string from : {"-", "/dev/stdin", "fifo", "file"}) {
      std::vector<std::string> arguments = mode;
      arguments.push_back("-f");
      arguments.push_back(from == "fifo" ? fifo : from == "file" ? file : from);
      std::remove(fifo.c_str());
      ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
      const ProgramRun run = run_program(arguments, from == "file" ? "" : rules,
                                         from == "fifo" ? fifo : "");
      const std::string where = mode[0] + " from " + from;
      EXPECT_EQ(run.status, 2) << where << "\n" << run.err;
      EXPECT_NE(run.err.find(": 1 error that "), std::string::npos)
          << where << "\n"
          << run.err;
    }
  }
  std::remove(fifo.c_str());
  std::remove(file.c_str());
}

// The start-up check refuses exactly what the companion's load reports,
// and says it in the load's words, on random lists of what hosts' files
// hold: rules, broken rules, allow-alls with and without allow comments,
// comments, blank lines, CR LF and CR-only ends, byte order marks, and
// empty files.
TEST(NetmaskCheck, TheStartUpCheckRefusesWhatTheCompanionsLoadReports) {
  std::mt19937 engine(20270105);
  RandomTexts texts(20270106);
  const std::vector<std::string> lines = {
      "",
      "   ",
      "# a comment",
      "bad",
      "10/x",
      "10.0.0.0/33",
      "any",
      "0/0",
      "10/0x8",
      "172.16/0junk",
      "# netmask-check: allow hidden-allows-all",
      "# netmask-check: allow fails-closed",
      "\xef\xbb\xbf"
      "10/8",
      "10/8",
      "192.168/16",
      "10.1.2.0/24",
      "127.0.0.1",
      "172.16.0.0/12",
      "8.8.8.8/32",
  };
  const std::vector<std::string> ends = {"\n", "\r\n", "\r"};
  const std::string path = temporary_path();
  int refused = 0;
  for (int trial = 0; trial < 200 && !testing::Test::HasFailure(); ++trial) {
    std::string file;
    const int count = static_cast<int>(engine() % 8);
    const std::string &end = ends[engine() % 4 == 0 ? 1 + engine() % 2 : 0];
    for (int i = 0; i < count; ++i) {
      file += engine() % 8 == 0 ? texts.mask() : lines[engine() % lines.size()];
      if (i + 1 < count || engine() % 2 == 0) file += end;
    }
    if (trial % 7 == 0) file = "\xef\xbb\xbf" + file;
    std::ofstream(path, std::ios::binary) << file;
    const netmask::ListReading load = netmask::read_list_file(path);
    std::string told;
    for (const netmask::Problem &problem : load.problems) {
      told += problem.text + "\n";
    }
    const auto checked = startup_check(path);
    EXPECT_EQ(checked.first, load.problems.empty() ? 0 : 2) << file;
    EXPECT_EQ(checked.second, told) << file;
    refused += !load.problems.empty();
  }
  // Both ways are taken often.
  EXPECT_GT(refused, 40);
  EXPECT_LT(refused, 180);
  std::remove(path.c_str());
}
#endif

}  // namespace
}  // namespace netmask_test
