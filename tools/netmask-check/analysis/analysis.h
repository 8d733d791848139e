// What netmask-check finds in lists of rules, whatever it is printed as:
// each rule's traps and where it lies beside the others, what a list allows
// as a whole, what changes between two lists, and which rule allows an
// address.
#ifndef NETMASK_TOOLS_ANALYSIS_H
#define NETMASK_TOOLS_ANALYSIS_H

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "findings.h"
#include "leading_bits.h"
#include "lists.h"
#include "report.h"

namespace netmask_check {

constexpr std::uint32_t no_rule = UINT32_MAX;

// Where each rule lies beside the others of its list: the rule whose range
// holds its own, or no_rule. Ranges are CIDR blocks, so any two are nested
// or disjoint. Of rules of the same range, the one kept is the first that
// no trap of its own marks, else the first.
struct Coverage {
  // Empty where the covers were only counted, for a diff's old side, whose
  // findings of where rules lie are known by their keys alone.
  std::vector<std::uint32_t> covered_by;
  // Whether that rule's range is the same, told here, where both rules are
  // at hand, and not where each is read again from memory.
  std::vector<bool> same_range;
  // The rule of length 0 that the list keeps, or no_rule, and how many
  // rules it covers.
  std::uint32_t allows_all = no_rule;
  std::uint64_t covered_by_all = 0;
};

// A finding of where a rule lies (covered or same-range), whatever the
// texts of its rules, as one number: its rule's first address and length,
// and the length of the rule that covers it, which holds the same first
// address, and which is the rule's own for one of the same range. So a
// diff tells one that NEW has from one that OLD had exactly, and as the
// rules come in the order of ranges, each key is no smaller than the one
// before, and two lists' keys merge as they are made.
using EachCoverageKey =
    std::function<void(std::uint64_t key, std::uint32_t rule)>;
enum class Covers { kept, counted };
Coverage coverage_of(const RuleList &list);
// The same, each such finding's key handed to EACH_KEY with its rule, in
// the order of ranges; with Covers::counted, no rule's cover is kept.
Coverage coverage_of(const RuleList &list, const EachCoverageKey &each_key,
                     Covers covers);

// Each finding of LIST, handed to FOUND in the order of its rules, the
// list's own first, with the rule's index (no_rule for the list's own).
// Without MESSAGES, the findings of where rules lie carry neither a message
// nor the other rule's place, for a caller that compares them first, and
// describes those it keeps.
using Found = std::function<void(const Finding &, std::uint32_t rule)>;
void find(const RuleList &list, const Coverage &coverage,
          const std::vector<Source> &sources, const Found &found,
          bool messages = true);
inline void find(const RuleList &list, const std::vector<Source> &sources,
                 const Found &found) {
  find(list, coverage_of(list), sources, found);
}
void describe(Finding *finding, const RuleList &list,
              const std::vector<Source> &sources);

// What a list allows as a whole: its addresses merged into ranges, in
// order, and whether a rule of length 0 lets in texts that are no address.
struct Allowed {
  std::vector<Range> ranges;
  bool all_texts = false;
};
Allowed allowed_by(const RuleList &list);
// The same for a list read for its ranges alone, which it sorts and frees
// as it goes, so that it never holds them twice.
Allowed take_allowed(RuleList *list);

// Whether a list allows an address, and no more: what the list allows, as
// its ranges merged in the room that they were read into, searched in time
// logarithmic in them. For answers that name no rule, from a list read for
// its ranges alone, which it takes.
class VerdictIndex {
 public:
  explicit VerdictIndex(RuleList *list);
  bool allows(std::uint32_t address) const;
  // A rule of length 0 lets in texts that are no address too.
  bool allows_all_texts() const { return all_texts_; }

 private:
  std::deque<Range> ranges_;
  bool all_texts_;
  // How many ranges end before the first address of each value of an
  // address's leading bits.
  LeadingBits first_ending_at_;
};

// The fewest CIDR blocks that cover RANGES, in order, handed to EACH one at
// a time, so that none of them is held; or all of them, with blocks_of.
using EachBlock = std::function<void(const Block &)>;
void each_block(const std::vector<Range> &ranges, const EachBlock &each);
std::vector<Block> blocks_of(const std::vector<Range> &ranges);
BlockCount count_blocks(const std::vector<Range> &ranges);
// The addresses of A that are not in B.
std::vector<Range> difference(const std::vector<Range> &a,
                              const std::vector<Range> &b);

// The rules of a list that let a block in: those whose range holds it,
// outermost first, then those that lie within it, in order; the first few
// of them, and how many there are in all.
struct Letting {
  std::vector<std::uint32_t> rules;
  std::uint64_t count = 0;
};
// One sweep over the rules, for blocks asked for in order, none
// overlapping the one before.
class LettingIn {
 public:
  explicit LettingIn(const RuleList &list) : order_(list.in_range_order()) {}
  Letting of(const Block &block);

 private:
  const std::vector<Ranged> &order_;
  std::vector<Ranged> open_;  // the rules that overlap the last block
  std::size_t next_ = 0;
};

// Which rule of a list allows an address, in time logarithmic in the rules:
// of all that allow it, the first in the list's order. The segments that
// the list's ranges cut the addresses into are searched from a table by
// the address's leading bits, so that a search over a list of millions
// stays within a few cache lines; the table has no more entries than
// there are segments, and fits in the caches.
class AddressIndex {
 public:
  explicit AddressIndex(const RuleList &list);
  std::uint32_t first_allowing(std::uint32_t address) const;
  // The first rule of length 0, which allows texts that are no address, or
  // no_rule.
  std::uint32_t first_allowing_all() const { return all_texts_; }
  // The first rule that reads a network, of length 1 to 32, or no_rule.
  std::uint32_t first_reading() const { return first_reading_; }

 private:
  void index_segments();

  // A run of addresses from START, up to the next one's, and the first
  // rule that allows them; kept together, as a search reads both.
  struct Segment {
    std::uint32_t start;
    std::uint32_t rule;
  };
  std::vector<Segment> segments_;  // in order
  // The segment that holds the first address of each value of an
  // address's leading bits.
  LeadingBits segment_at_;
  std::uint32_t all_texts_;
  std::uint32_t first_reading_ = no_rule;
};

// The line that allow_netmask writes for TEXT itself, without its newline,
// when a host tries TEXT against the list's rules in order until one allows
// it: the address line, which each rule that reads a network before the
// first of length 0 writes; or "" when TEXT READS as an address, or no such
// rule comes first. A rule that fails closed writes a line of its
// own, which its finding shows.
std::string address_line_written(const AddressIndex &index, bool reads,
                                 std::string_view text);

// An address as it was given: an --address, or a line of an --addresses
// file at AT, kept as TEXT and read as READING, which is the text itself
// unless CUT bytes of a line too long to keep were left out of it.
struct AddressText {
  std::string text;
  std::string_view reading;
  std::uint64_t cut = 0;
  Place at;
  bool from_file = false;
};

// What the list of index LIST_INDEX answers for ADDRESS: the whole answer,
// or only the text and whether it is allowed, the verdict, which is all
// that a bulk answer of millions of lines writes.
enum class Detail { whole, verdict };
Answer answer_of(std::uint32_t list_index, const RuleList &list,
                 const AddressIndex &addresses, const AddressText &address,
                 Detail detail);
// The verdict alone, from a list kept as its ranges.
Answer verdict_of(std::uint32_t list_index, const VerdictIndex &verdicts,
                  const AddressText &address);

// A diff's headlines: what each side allows as a whole, ADDED and REMOVED;
// or with ONLY_WIDENING, what NEW lets in that OLD shut out alone.
Diff diff_of(const RuleList &older, const Allowed &old_allows,
             const RuleList &newer, const Allowed &new_allows,
             const std::vector<Range> &added, const std::vector<Range> &removed,
             bool only_widening);
// The blocks of RANGES that the side LIST of DIFF adds, or removes, each
// with the rules that let it in; none where that side allows everything,
// which its headline says, and whose blocks would list only what the other
// side does not allow.
using EachDiffBlock = std::function<void(const DiffBlock &)>;
void each_diff_block(const Diff &diff, bool added, const RuleList &list,
                     const std::vector<Range> &ranges,
                     const EachDiffBlock &each);
// The findings of a diff's OLDER side, by their keys alone, so that the
// list itself can be let go before NEWER's are looked for.
class KnownFindings {
 public:
  KnownFindings(const RuleList &older, const std::vector<Source> &sources);
  // Of where rules lie, as made, in order.
  const Chunked<std::uint64_t> &coverage_keys() const { return coverage_keys_; }
  // Of every other finding, sorted.
  const std::vector<std::uint64_t> &other_keys() const { return other_keys_; }

 private:
  Chunked<std::uint64_t> coverage_keys_;
  std::vector<std::uint64_t> other_keys_;
};

// The findings of NEWER that the older side had not, described.
void find_new(const KnownFindings &known, const RuleList &newer,
              const std::vector<Source> &sources, const Found &found);

// What tells a finding that names no other rule from another list's: its
// kind, its message, and its rule's text, whatever their places.
std::uint64_t finding_key(const Finding &finding, const RuleList &list,
                          std::uint32_t rule);

}  // namespace netmask_check

#endif  // NETMASK_TOOLS_ANALYSIS_H
