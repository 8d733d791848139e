// netmask-check's work, apart from its command line, so that the tests and
// the fuzzer run it on texts in memory.
#ifndef NETMASK_TOOLS_CHECK_H
#define NETMASK_TOOLS_CHECK_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace netmask_check {

// What the library makes of one rule.
struct Explanation {
  enum Kind { allows_range, fails_closed } kind;
  std::uint32_t network;  // as read, host bits included
  int length;             // 0 to 32
  std::uint32_t first;    // the range allowed, when kind is allows_range
  std::uint32_t last;
  std::string line;                // what the library writes, for fails_closed
  std::vector<std::string> traps;  // one warning each
};

Explanation explain(const std::string &rule);

// Whether a rule so explained allows ADDRESS: what allow_netmask answers.
bool allows(const Explanation &explained, const std::string &address);

// A rule as the tool met it: where, and its text.
struct Rule {
  std::string file;
  int line;
  std::string text;
};

// The rules of a rule file's text: one a line, skipping blank lines and lines
// whose first non-blank byte is '#'. A rule's text is the whole line, NUL
// bytes and a carriage return included.
std::vector<Rule> rules_of(const std::string &file, const std::string &text);

// Explains RULES, the allow list named LIST, into REPORT, in order, with
// the addresses' answers last. Returns the exit status: 0 when every rule
// reads cleanly, 1 when there are warnings (an empty list among them), 2
// when a rule fails closed.
int check(const std::string &list, const std::vector<Rule> &rules,
          const std::vector<std::string> &addresses, std::string *report);

// The same, handing the report to OUT a rule's lines at a time, so that it
// is never held whole, as text lines or as JSON objects, one a line (see
// netmask-check(1) for their schema).
using Output = std::function<void(const std::string &)>;
enum class Format { text, json };
int check(const std::string &list, const std::vector<Rule> &rules,
          const std::vector<std::string> &addresses, const Output &out,
          Format format = Format::text);

// A CIDR block: NETWORK, with its host bits clear, and LENGTH from 0 to 32.
struct Block {
  std::uint32_t network;
  int length;
};

// The fewest CIDR blocks that cover the addresses that RULES allow, as one
// allow list, in order: nested and adjacent ranges are merged.
std::vector<Block> allowed_blocks(const std::vector<Rule> &rules);

// The fewest CIDR blocks that cover the addresses that NEWER allows and
// OLDER does not, in order.
std::vector<Block> added_blocks(const std::vector<Rule> &older,
                                const std::vector<Rule> &newer);

// What RULES allow as a whole, as lines "LIST: summary: ...".
void summarize(const std::string &list, const std::vector<Rule> &rules,
               const Output &out, Format format = Format::text);

// What changes from the allow list OLDER to NEWER: the blocks that each
// allows and the other does not, and the rules of either that fail closed.
// Returns 0 when the two allow the same addresses, 1 when they differ.
int diff(const std::string &older_name, const std::vector<Rule> &older,
         const std::string &newer_name, const std::vector<Rule> &newer,
         const Output &out, Format format = Format::text);

// TEXT as the library quotes texts in its lines.
std::string quoted(const std::string &text);

std::string dotted(std::uint32_t address);

}  // namespace netmask_check

#endif  // NETMASK_TOOLS_CHECK_H
