// The facts of netmask-check's report, made by the analysis and rendered
// by the printers, which decide nothing of them.
#ifndef NETMASK_TOOLS_REPORT_H
#define NETMASK_TOOLS_REPORT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "explanation.h"
#include "findings.h"
#include "ranges.h"

namespace netmask_check {

// How many rules name a block of a change, or a cell of a map, where more
// let it in: the outermost, or the widest.
constexpr std::size_t rules_named_a_block = 3;

// A rule as another rule or a block names it.
struct RuleName {
  Place place;
  std::string text;
};

// A rule's range, for --ranges.
struct RuleRange {
  Place place;
  std::string text;
  Explanation explained;
};

// A list's closing line.
struct Tally {
  std::uint32_t list;
  std::vector<std::uint32_t> sources;
  std::uint64_t rules = 0;
  std::uint64_t errors = 0;
  std::uint64_t warnings = 0;
  std::uint64_t allowed_by_comments = 0;  // findings that they keep out
  std::uint64_t hidden_errors = 0;        // errors that --hide keeps out
  // A rule of length 0 lets every address in, whatever kept its finding out.
  bool allows_everything = false;
};

// What a list answers for one address text, and why.
struct Answer {
  bool from_file = false;  // an --addresses line, else an --address
  Place at;                // the address's own place, from_file
  std::string text;
  std::uint64_t line_bytes = 0;  // of a line too long to keep: text is cut
  bool reads = false;            // it is an address, read as value
  bool plain = false;            // and text is value's dotted quad
  std::uint32_t value = 0;
  std::uint32_t list = 0;
  std::vector<std::uint32_t> list_sources;
  bool allowed = false;
  RuleName allowed_by;         // where allowed, but for lines as read
  bool no_rule_reads = false;  // every rule of the list fails closed
  // The line that allow_netmask writes for the address with the list's
  // first rule that reads, or "" when it writes none.
  std::string library_writes;
};

// A list's summary, before its blocks.
struct Summary {
  std::uint32_t list;
  std::vector<std::uint32_t> sources;
  BlockCount count;
  bool all_texts = false;
};

struct DiffSide {
  std::vector<std::uint32_t> sources;
  // Every address, and every text, by its first rule of length 0.
  bool allows_everything = false;
  RuleName all_texts_rule;
};

// What changes between two lists, before its blocks.
struct Diff {
  DiffSide older;
  DiffSide newer;
  BlockCount added;    // what NEW allows and OLD does not
  BlockCount removed;  // and the reverse
  // Texts that are no address: +1 when only NEW allows them, -1 when only
  // OLD does.
  int texts_that_are_no_address = 0;
  // Of what NEW lets in that OLD shut out alone: no block of OLD's is told.
  bool only_widening = false;
  // Whether the two allow the same, whatever is told of them.
  bool same = true;
  bool widens() const {
    return added.blocks > 0 || texts_that_are_no_address > 0;
  }
};

// A block that one side of a diff allows and the other does not, with the
// first few rules of that side that let it in, and how many there are.
struct DiffBlock {
  bool added;
  Block block;
  std::vector<RuleName> by;
  std::uint64_t rules;
};

}  // namespace netmask_check

#endif  // NETMASK_TOOLS_REPORT_H
