// Rules as netmask-check holds them: a few bytes each, so that a list of
// millions fits in little memory. A rule's text is kept only where it is no
// plain form of its range, which the range gives back.
#ifndef NETMASK_TOOLS_LISTS_H
#define NETMASK_TOOLS_LISTS_H

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "explain.h"
#include "findings.h"
#include "input.h"
#include "ranges.h"
#include "sources.h"

namespace netmask_check {

// A rule, and the CIDR block it allows: from first, of length 0 to 32.
// Its source, and the high bits of its line, change seldom from one rule
// to the next, and are kept where they change: see RuleList::place.
struct Record {
  std::uint32_t first;
  std::uint16_t line_low;
  std::uint8_t flags;
  std::uint8_t length;

  enum : std::uint8_t {
    allows = 1,       // else it fails closed, or is too long to check
    all_texts = 2,    // length 0
    with_length = 4,  // its plain form has a slash
    kept_text = 8,    // its text is no plain form, and is kept
    trapped = 16,     // a trap of its own makes another of its range the one
                      // to keep
    too_long = 32,
    unread_network = 64,  // of length 0, with a network that is not 0
  };
  bool has(std::uint8_t flag) const { return (flags & flag) != 0; }
  std::uint32_t last() const { return last_address(first, length); }
};
// Eight bytes a rule, the most of what a list holds.
static_assert(sizeof(Record) == 8, "a Record packs into 8 bytes");

// How many rules a list holds at most, and how many bytes of rule text
// that is no plain form, so that memory stays bounded whatever the input:
// 8 bytes a rule, 8 more and its text for one of no plain form, and the
// growth of the texts' string, some 4 GiB at the most; `yes 10/8` stops at
// the first limit.
constexpr int rule_index_bits = 26;
constexpr std::uint64_t most_rules = std::uint64_t{1} << rule_index_bits;
constexpr std::uint64_t most_kept_bytes = std::uint64_t{1} << 30;

// A rule in the order of ranges: its block and its index in one number, so
// that a sweep over the rules in this order reads them in order too, and
// not each from wherever the list holds it.
class Ranged {
 public:
  Ranged(std::uint32_t first, int length, std::uint32_t rule)
      : packed_(std::uint64_t{first} << 32 |
                static_cast<std::uint64_t>(length) << rule_index_bits | rule) {}
  std::uint32_t first() const {
    return static_cast<std::uint32_t>(packed_ >> 32);
  }
  int length() const {
    return static_cast<int>(packed_ >> rule_index_bits & 63);
  }
  std::uint32_t last() const { return last_address(first(), length()); }
  std::uint32_t rule() const {
    return static_cast<std::uint32_t>(packed_ & (most_rules - 1));
  }

 private:
  std::uint64_t packed_;
};
static_assert(32 + 6 + rule_index_bits <= 64, "a Ranged fits 64 bits");

// A sequence that grows a chunk at a time, so that growing never holds two
// copies of it, as a vector's does; where a deque's blocks hold a number of
// elements that its index must divide by, a chunk holds a power of two.
template <typename T>
class Chunked {
 public:
  static constexpr std::size_t chunk_bits = 16;
  static constexpr std::size_t chunk_size = std::size_t{1} << chunk_bits;

  Chunked() = default;
  Chunked(const Chunked &) = delete;
  Chunked &operator=(const Chunked &) = delete;
  Chunked(Chunked &&) noexcept = default;
  Chunked &operator=(Chunked &&) noexcept = default;

  class const_iterator {
   public:
    const_iterator(const Chunked *sequence, std::size_t index)
        : sequence_(sequence), index_(index) {}
    const T &operator*() const { return (*sequence_)[index_]; }
    const_iterator &operator++() {
      ++index_;
      return *this;
    }
    bool operator!=(const const_iterator &other) const {
      return index_ != other.index_;
    }

   private:
    const Chunked *sequence_;
    std::size_t index_;
  };

  const T &operator[](std::size_t index) const {
    return chunks_[index >> chunk_bits][index & (chunk_size - 1)];
  }
  void push_back(const T &value) {
    if ((size_ & (chunk_size - 1)) == 0) {
      chunks_.push_back(std::make_unique<T[]>(chunk_size));
    }
    chunks_.back()[size_ & (chunk_size - 1)] = value;
    ++size_;
  }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size_}; }

 private:
  std::vector<std::unique_ptr<T[]>> chunks_;
  std::size_t size_ = 0;
};

// Told of each rule that allows as a list is read, for what needs no more
// of a rule than that, and no list kept whole: a map's rules of each cell.
class AllowingRules {
 public:
  virtual ~AllowingRules() = default;
  virtual void allowing(const Explanation &explained, Place place,
                        std::string_view text) = 0;
};

class RuleList {
 public:
  AllowingRules *told = nullptr;
  // Only what the list allows is needed: each rule is kept as its range
  // alone, in ranges, and no text or trap is looked at.
  bool ranges_only = false;
  std::deque<Range> ranges;
  // The first rule of length 0, which lets every text in, or UINT32_MAX;
  // found once, as the list is read. In a list of ranges alone, whose rules
  // have no index, it is 0 where there is one.
  std::uint32_t first_all_texts = UINT32_MAX;
  bool any_all_texts() const { return first_all_texts != UINT32_MAX; }
  // Kept so: whether a rule may have a finding that is an error of itself,
  // one that fails closed, is too long or has length 0. A list without one
  // has no error finding, unless --error makes one.
  bool may_have_errors = false;
  // Kept so, where the run asks: each rule that may have an error of
  // itself, whole, with the lines around it that are no rule, so that its
  // allow comment stays its own; its findings are the list's errors, and
  // the file is never read again to find them.
  std::unique_ptr<RuleList> suspects;
  // The run's sources that it reads, in order.
  std::vector<std::uint32_t> sources;
  Chunked<Record> records;
  // What the list as a whole shows.
  std::uint64_t crlf_rules = 0;
  // Rules with a carriage return within them, not only at their end: lines
  // of a file of CR line ends, which is one line to the library's reading.
  std::uint64_t cr_within_rules = 0;
  // The sources that start with a UTF-8 byte order mark.
  std::vector<std::uint32_t> byte_order_marks;
  // Each comment "# netmask-check: allow KIND[,KIND...]", in order: where it
  // is, the kinds it names, the names that are no kind, and the rule just
  // after it, or no_rule where the next line is none.
  struct AllowComment {
    Place place;
    std::uint64_t kinds = 0;
    std::string unknown;
    std::uint32_t rule = UINT32_MAX;
  };
  std::vector<AllowComment> allow_comments;
  // The allow comment just before RULE, or null.
  const AllowComment *allow_comment_of(std::size_t rule) const;

  // Adds a line of SOURCE, a rule or one to skip (blank, or a comment). A
  // line that was cut is read as what it reads as, and shown as it starts.
  // False for a rule that the list has no room for, whose place it keeps
  // as where it reached its limit.
  bool add_line(std::uint32_t source, const Line &line);
  bool add_line(std::uint32_t source, std::uint64_t number,
                std::string_view text) {
    return add_line(
        source, {text, number, 0, text, !text.empty() && text.back() == '\r'});
  }
  // Tells the list that a rule it does not keep came: an allow comment
  // before it is its, and allows none of the rules it keeps.
  void pass_rule() { allow_pending_ = false; }
  // Adds TEXT as a rule, whatever it holds: an argument of the command line.
  bool add_rule(std::uint32_t source, std::uint64_t number,
                std::string_view text) {
    if (full()) {
      if (limit_place.line == 0) limit_place = {source, number};
      return false;
    }
    add_rule(source, {text, number, 0, text, false});
    return true;
  }

  std::uint64_t line(std::size_t rule) const;
  // The rule's text as written, or as much as was kept of a long one.
  std::string text(std::size_t rule) const;
  void assign_text(std::size_t rule, std::string *text) const;
  // The same, for a rule of kept_text, without a copy.
  std::string_view kept_text(std::size_t rule) const;
  std::uint64_t cut(std::size_t rule) const;
  // The rule's traps, in order, found once as it was added.
  std::vector<Trap> traps(std::size_t rule) const;
  // What the rule reads as: from its text, or for a line too long to keep,
  // from what its record holds of the whole line's reading.
  Explanation explanation(std::size_t rule) const;
  Place place(std::size_t rule) const;
  std::size_t size() const { return records.size(); }

  // Frees what growing left spare.
  void shrink();

  // The allowing rules in order of their first address, widest first; of
  // rules of the same range, one that no trap of its own marks first, then
  // in the list's order. Sorted when first asked for, and again after a
  // rule is added.
  const std::vector<Ranged> &in_range_order() const;
  // Lets go of that order, 8 bytes a rule, until it is asked for again.
  void forget_range_order() const {
    std::vector<Ranged>().swap(order_);
    ordered_ = false;
  }

  // How many rules the list takes: most_rules, unless a test asks for
  // fewer.
  std::uint64_t most = most_rules;
  // Which limit the list reached, so that it took no more rules, or "";
  // and the line of the first rule it had no room for.
  std::string limit;
  Place limit_place;

 private:
  void add_rule(std::uint32_t source, const Line &line);
  // Keeps a rule of a list of ranges alone as its range, and whole among
  // the suspects where it may be an error of itself.
  void add_range(std::uint32_t source, const Line &line,
                 const Explanation &explained);
  // Takes an allow comment, or ends the one before.
  void add_comment(std::uint32_t source, const Line &line);
  bool allow_pending_ = false;
  // The rules that an allow comment comes just before, in order, each with
  // its comment's index.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> allowed_rules_;
  // Whether the list has reached a limit; if so, limit says which.
  bool full();

  // Where a rule's source, or the bits of its line above the 16 that its
  // record holds, differ from the rule's before: from which rule on, and
  // to what. A source's rules come one after another, and its lines go
  // up, so there are at most one of these a source and one each 64K lines.
  struct PlaceChange {
    std::uint32_t rule;
    std::uint32_t source;
    std::uint64_t line_high;
  };
  std::vector<PlaceChange> place_changes_;
  void add_place(std::uint32_t rule, std::uint32_t source, std::uint64_t line);
  // For each chunk of records, the change that holds its first rule.
  std::vector<std::uint32_t> chunk_changes_;
  // The kept texts: each rule's index, and where its text starts in bytes_.
  std::vector<std::uint32_t> kept_rules_;
  std::vector<std::uint32_t> kept_starts_;
  std::string kept_bytes_;
  // The traps of the rules that have any: each one's rule and the trap,
  // and the bytes of their messages, which count as kept texts do.
  std::vector<std::uint32_t> trap_rules_;
  std::vector<Trap> traps_;
  std::uint64_t trap_bytes_ = 0;
  // Rules too long to check, and the bytes of each that were cut.
  std::vector<std::pair<std::uint32_t, std::uint64_t>> cuts_;
  mutable std::vector<Ranged> order_;
  mutable bool ordered_ = false;
};

// Adds TEXT's lines, as a file's, to LIST: for tests and the fuzzer.
void add_file_text(RuleList *list, std::uint32_t source, std::string_view text);

}  // namespace netmask_check

#endif  // NETMASK_TOOLS_LISTS_H
