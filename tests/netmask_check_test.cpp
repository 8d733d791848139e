// netmask-check on rule files in memory: the exact report and exit status for
// each trap and each kind of rule, and, over random rules and addresses, a
// range that holds an address exactly when allow_netmask allows it.
#include "check.h"

#include <gtest/gtest.h>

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
  *status = netmask_check::check(netmask_check::rules_of("rules", file_text),
                                 addresses, &report);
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
      {"keywords", "none\nany\n",
       "rules:1: `none' allows 0.0.0.0/32: 0.0.0.0 to 0.0.0.0 (1 address)\n"
       "rules:2: `any' allows 0.0.0.0/0: 0.0.0.0 to 255.255.255.255 "
       "(4294967296 addresses)\n",
       0},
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
       "whole texts in lower case\n",
       2},
      {"a covered rule never changes an answer", "10/8\n10.1/16\n",
       "rules:1: " + ten_slash_8 +
           "rules:2: `10.1/16' allows 10.1.0.0/16: 10.1.0.0 to 10.1.255.255 "
           "(65536 addresses)\n"
           "rules:2: warning: covered by rules:1: `10/8': this rule never "
           "changes an answer\n",
       1},
      {"but a wider one after a narrower one does", "10.1/16\n10/8\n",
       "rules:1: `10.1/16' allows 10.1.0.0/16: 10.1.0.0 to 10.1.255.255 "
       "(65536 addresses)\n"
       "rules:2: " +
           ten_slash_8,
       0},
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
  netmask_check::check(netmask_check::rules_of("a\nb:1: warning", "10/8\n"),
                       {"10.1.2.3"}, &report);
  EXPECT_EQ(report,
            "a\\x0ab:1: warning:1: " + ten_slash_8 +
                "address `10.1.2.3': allowed first by a\\x0ab:1: warning:1 "
                "`10/8'\n");
}

TEST(NetmaskCheck, SaysWhichRulesAllowAnAddressAndWhichFirst) {
  int status = -1;
  const std::string report = report_of("10/8\nbad/8\n10.1/16\n", &status,
                                       {"10.1.2.3", "11.0.0.1", "nonsense\n"});
  const std::string answers = report.substr(report.find("address "));
  EXPECT_EQ(answers,
            "address `10.1.2.3': allowed first by rules:1 `10/8', and by "
            "rules:3 `10.1/16'\n"
            "address `11.0.0.1': denied, no rule allows it\n"
            "address `nonsense\\x0a': denied, as no address; the library "
            "writes: allow_netmask: can't interpret address `nonsense\\x0a' "
            "as an IPv4 address\n");
  EXPECT_EQ(status, 2);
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

}  // namespace
}  // namespace netmask_test
