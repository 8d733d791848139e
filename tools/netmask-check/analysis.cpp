#include "analysis.h"

#include <algorithm>
#include <deque>

#include "netmask/detail/rule.h"
#include "text.h"

namespace netmask_check {

namespace {

// FNV-1a, the same on every platform, where std::hash may be 32 bits.
class Hash {
 public:
  Hash() = default;
  // A hash of its own kind, apart from every other start.
  explicit Hash(std::uint64_t start) : value_(start) {}

  void add(const void *data, std::size_t size) {
    const auto *bytes = static_cast<const unsigned char *>(data);
    for (std::size_t i = 0; i < size; ++i) {
      value_ = (value_ ^ bytes[i]) * 0x100000001b3;
    }
  }
  void add(std::string_view text) {
    add(text.data(), text.size());
    add("", 1);  // so that no two texts run into one
  }
  // A range's first address and length, five bytes, the lowest first.
  void add(const Ranged &ranged) {
    const std::uint64_t range = std::uint64_t{ranged.first()} << 8 |
                                static_cast<std::uint64_t>(ranged.length());
    unsigned char bytes[5];
    for (int i = 0; i < 5; ++i) {
      bytes[i] = static_cast<unsigned char>(range >> (8 * i));
    }
    add(bytes, sizeof bytes);
  }
  std::uint64_t value() const { return value_; }

 private:
  std::uint64_t value_ = 0xcbf29ce484222325;
};

}  // namespace

Coverage coverage_of(const RuleList &list, std::vector<CoverageKey> *keys) {
  const std::vector<Ranged> &order = list.in_range_order();
  Coverage coverage;
  coverage.covered_by.assign(list.size(), no_rule);
  coverage.same_range.assign(list.size(), false);
  const Ranged *cover = nullptr;
  for (const Ranged &ranged : order) {
    const std::uint32_t rule = ranged.rule();
    if (cover != nullptr && ranged.last() <= cover->last()) {
      const bool same =
          ranged.first() == cover->first() && ranged.last() == cover->last();
      coverage.covered_by[rule] = cover->rule();
      coverage.same_range[rule] = same;
      // What a rule of length 0 covers, its own finding names.
      if (keys != nullptr && cover->length() != 0) {
        Hash key(same ? 1 : 2);  // a kind of its own, not a name
        key.add(ranged);
        key.add(*cover);
        keys->push_back({key.value(), rule});
      }
    } else {
      cover = &ranged;
      if (ranged.length() == 0) coverage.allows_all = rule;
    }
  }
  return coverage;
}

void describe(Finding *finding, const RuleList &list,
              const std::vector<Source> &sources) {
  if (!finding->names_another) return;
  finding->other = list.place(finding->other_rule);
  std::string &message = finding->message;
  message = finding->kind == Kind::same_range ? "the same as " : "covered by ";
  message += place_name(sources[finding->other.source].name);
  message += ':';
  add_number(&message, finding->other.line);
  message += ' ';
  add_quoted(&message, list.text(finding->other_rule));
  message += ": this rule never changes an answer";
}

namespace {

// The findings of a list as a whole: a limit reached, empty, CR LF line
// ends, a byte order mark.
void find_in_list(const RuleList &list, const Found &found) {
  const Place the_list{list.sources.empty() ? 0 : list.sources.front(), 0};
  if (!list.limit.empty()) {
    found({Kind::list_limit, list.limit_place,
           "the list has reached " + list.limit +
               ": this rule and all that follow are not read, and what is "
               "reported is of the rules before it"},
          no_rule);
  }
  if (list.size() == 0) {
    found({Kind::empty_list, the_list, "no rules: the list allows nothing"},
          no_rule);
  }
  if (list.crlf_rules > 0) {
    found({Kind::crlf, the_list,
           std::to_string(list.crlf_rules) + " of " +
               count_of(list.size(), "rule", "rules") +
               " end in a carriage return (CRLF line ends): a host that "
               "strips only the newline passes it on as part of the rule"},
          no_rule);
  }
  for (const std::uint32_t source : list.byte_order_marks) {
    found({Kind::byte_order_mark,
           {source, 1},
           "the file starts with a UTF-8 byte order mark, which a host "
           "reads as part of its first line"},
          no_rule);
  }
}

// A rule of length 0 that hides what it does is an error, which a gate that
// fails on errors must not let through.
// A NUL byte in the line hides the rest of it.
bool is_plain_allows_all(const std::string &text) {
  return text.find('\0') == std::string::npos &&
         netmask::detail::rule::is_plain_allows_all(text.c_str());
}

// What the list's rule of length 0, TEXT, lets in, and the COVERED rules
// that it makes redundant.
std::string allows_all_message(const std::string &text, const Record &record,
                               std::uint64_t covered) {
  std::string message = quoted(text) +
                        " has length 0: with it, the list allows every "
                        "address, and texts that are no address";
  if (record.has(Record::unread_network)) {
    message += "; its network is never read";
  }
  if (covered == 1) {
    message += "; it covers the other rule";
  } else if (covered > 1) {
    message += "; it covers the other " + count_of(covered, "rule", "rules");
  }
  return message;
}

// A line read whole, as the library reads it, and shown as it starts.
std::string too_long_message(const RuleList &list, std::uint32_t rule) {
  const Record &record = list.records[rule];
  const std::string text = list.text(rule);
  std::string message = "the line has " +
                        std::to_string(list.cut(rule) + text.size()) +
                        " bytes, read as the library reads them: it starts " +
                        quoted(text) + ", and ";
  if (!record.has(Record::allows)) return message + "fails closed";
  return message + "allows " +
         std::string(DottedText(record.first, record.length).view());
}

}  // namespace

namespace {

// The kinds of MASK by name, joined by commas.
std::string kind_names(std::uint64_t mask) {
  std::string names;
  for (const KindInfo &info : kinds) {
    if ((mask & kind_bit(info.kind)) == 0) continue;
    names += (names.empty() ? "" : ",") + std::string(info.name);
  }
  return names;
}

// An allow comment that keeps nothing out, of the kinds it names, USED.
void find_unused(const RuleList::AllowComment &comment, std::uint64_t used,
                 const Found &found) {
  const std::string said = "the allow comment ";
  if (comment.rule == no_rule) {
    found({Kind::unused_allow, comment.place,
           said + "comes before no rule, so it allows nothing"},
          no_rule);
    return;
  }
  if (!comment.unknown.empty()) {
    found({Kind::unused_allow, comment.place,
           said + "names " + quoted(comment.unknown) +
               ", which is no kind of finding (see --help)"},
          no_rule);
  }
  const std::uint64_t unused = comment.kinds & ~used;
  if (unused != 0) {
    found({Kind::unused_allow, comment.place,
           said + "allows " + kind_names(unused) +
               ", and the rule after it has no such finding"},
          no_rule);
  }
}

}  // namespace

void find(const RuleList &list, const Coverage &coverage,
          const std::vector<Source> &sources, const Found &found,
          bool messages) {
  find_in_list(list, found);
  std::uint64_t covered_by_all = 0;
  for (const std::uint32_t cover : coverage.covered_by) {
    if (cover != no_rule && cover == coverage.allows_all) ++covered_by_all;
  }
  // The kinds that each allow comment kept out.
  std::vector<std::uint64_t> used(list.allow_comments.size(), 0);
  const auto of_rule = [&](Finding finding, std::uint32_t rule) {
    const RuleList::AllowComment *comment = list.allow_comment_of(rule);
    if (comment != nullptr && (comment->kinds & kind_bit(finding.kind)) != 0) {
      finding.allowed_by_comment = true;
      used[static_cast<std::size_t>(comment - list.allow_comments.data())] |=
          kind_bit(finding.kind);
    }
    found(finding, rule);
  };
  for (std::uint32_t i = 0; i < list.size(); ++i) {
    const Record &record = list.records[i];
    const Place place = list.place(i);
    if (record.has(Record::too_long)) {
      of_rule({Kind::line_too_long, place, too_long_message(list, i)}, i);
    } else if (record.has(Record::trapped)) {
      for (Trap &trap : list.traps(i)) {
        of_rule({trap.kind, place, std::move(trap.message)}, i);
      }
    }
    const std::uint32_t cover = coverage.covered_by[i];
    if (cover != no_rule && cover != coverage.allows_all) {
      const bool same = coverage.same_range[i];
      Finding finding{same ? Kind::same_range : Kind::covered, place, ""};
      finding.names_another = true;
      finding.other_rule = cover;
      if (messages) describe(&finding, list, sources);
      of_rule(finding, i);
    }
    if (i == coverage.allows_all) {
      const std::string text = list.text(i);
      of_rule({is_plain_allows_all(text) ? Kind::allows_all
                                         : Kind::hidden_allows_all,
               place, allows_all_message(text, record, covered_by_all)},
              i);
    }
  }
  for (std::size_t c = 0; c < list.allow_comments.size(); ++c) {
    find_unused(list.allow_comments[c], used[c], found);
  }
}

namespace {

// Adds RANGE to RANGES, given in order of their first address: a range
// that overlaps or touches the last one merges into it.
void add_merged(std::vector<Range> *ranges, const Range &range) {
  if (!ranges->empty() &&
      std::uint64_t{range.first} <= std::uint64_t{ranges->back().last} + 1) {
    ranges->back().last = std::max(ranges->back().last, range.last);
  } else {
    ranges->push_back(range);
  }
}

template <typename Ranges>
std::vector<Range> merged(const Ranges &sorted) {
  std::vector<Range> ranges;
  for (const Range &range : sorted) add_merged(&ranges, range);
  return ranges;
}

}  // namespace

// In the order that the list keeps of its rules, which needs no sort of
// its own.
Allowed allowed_by(const RuleList &list) {
  if (list.ranges_only) {
    std::vector<Range> sorted(list.ranges.begin(), list.ranges.end());
    std::sort(sorted.begin(), sorted.end());
    return {merged(sorted), list.any_all_texts()};
  }
  Allowed allowed;
  allowed.all_texts = list.any_all_texts();
  for (const Ranged &ranged : list.in_range_order()) {
    add_merged(&allowed.ranges, {ranged.first(), ranged.last()});
  }
  return allowed;
}

Allowed take_allowed(RuleList *list) {
  if (!list->ranges_only) return allowed_by(*list);
  Allowed allowed;
  allowed.all_texts = list->any_all_texts();
  std::sort(list->ranges.begin(), list->ranges.end());
  allowed.ranges = merged(list->ranges);
  std::deque<Range>().swap(list->ranges);
  return allowed;
}

std::vector<Range> difference(const std::vector<Range> &a,
                              const std::vector<Range> &b) {
  std::vector<Range> left;
  std::size_t j = 0;
  for (Range rest : a) {
    while (j < b.size() && b[j].last < rest.first) ++j;
    bool taken = false;
    for (std::size_t k = j; k < b.size() && b[k].first <= rest.last; ++k) {
      if (b[k].first > rest.first) left.push_back({rest.first, b[k].first - 1});
      if (b[k].last >= rest.last) {
        taken = true;
        break;
      }
      rest.first = b[k].last + 1;
    }
    if (!taken) left.push_back(rest);
  }
  return left;
}

// Each range as the fewest CIDR blocks: from its start, the widest block
// that starts there and ends within it.
void each_block(const std::vector<Range> &ranges, const EachBlock &each) {
  for (const Range &range : ranges) {
    for (std::uint64_t first = range.first; first <= range.last;) {
      const Block block = widest_block(first, range.last);
      each(block);
      first += block.size();
    }
  }
}

std::vector<Block> blocks_of(const std::vector<Range> &ranges) {
  std::vector<Block> blocks;
  each_block(ranges,
             [&blocks](const Block &block) { blocks.push_back(block); });
  return blocks;
}

BlockCount count_blocks(const std::vector<Range> &ranges) {
  BlockCount count;
  each_block(ranges, [&count](const Block &block) {
    ++count.blocks;
    count.addresses += block.size();
  });
  return count;
}

// Rules and blocks are CIDR blocks, so a rule that overlaps a block holds
// it or lies within it. In order of their first address, the rules that
// start at or before a block and have not ended overlap it, as a stack of
// nested ones, outermost first; then come those that start within it.
Letting LettingIn::of(const Block &block) {
  const std::uint32_t first = block.network;
  const std::uint32_t last = block.last();
  while (next_ < order_.size() && order_[next_].first() <= first) {
    const Ranged &rule = order_[next_++];
    while (!open_.empty() && open_.back().last() < rule.first()) {
      open_.pop_back();
    }
    open_.push_back(rule);
  }
  while (!open_.empty() && open_.back().last() < first) open_.pop_back();
  Letting letting;
  letting.count = open_.size();
  for (std::size_t i = 0;
       i < open_.size() && letting.rules.size() < rules_named_a_block; ++i) {
    letting.rules.push_back(open_[i].rule());
  }
  for (; next_ < order_.size() && order_[next_].first() <= last; ++next_) {
    ++letting.count;
    if (letting.rules.size() < rules_named_a_block) {
      letting.rules.push_back(order_[next_].rule());
    }
  }
  return letting;
}

// Rules are CIDR blocks, so the rules over an address nest: in order of
// their first address, each opens within the one open before it, or after
// it has closed. Each segment between two ends gets the first rule in list
// order of those open over it.
AddressIndex::AddressIndex(const RuleList &list)
    : all_texts_(list.first_all_texts) {
  struct Open {
    std::uint32_t last;
    std::uint32_t first_rule;
  };
  std::vector<Open> open;
  const auto from = [this](std::uint64_t start, std::uint32_t rule) {
    const auto at = static_cast<std::uint32_t>(start);
    if (!segments_.empty() && segments_.back().start == at) {
      segments_.back().rule = rule;
    } else if (segments_.empty() || segments_.back().rule != rule) {
      segments_.push_back({at, rule});
    }
  };
  const auto close_before = [&](std::uint64_t address) {
    while (!open.empty() && open.back().last < address) {
      const std::uint64_t end = open.back().last;
      open.pop_back();
      if (end < UINT32_MAX) {
        from(end + 1, open.empty() ? no_rule : open.back().first_rule);
      }
    }
  };
  from(0, no_rule);
  for (const Ranged &ranged : list.in_range_order()) {
    const std::uint32_t rule = ranged.rule();
    if (ranged.length() != 0) first_reading_ = std::min(first_reading_, rule);
    close_before(ranged.first());
    const std::uint32_t first_rule =
        open.empty() ? rule : std::min(rule, open.back().first_rule);
    open.push_back({ranged.last(), first_rule});
    from(ranged.first(), first_rule);
  }
  close_before(std::uint64_t{UINT32_MAX} + 1);
  index_segments();
}

void AddressIndex::index_segments() {
  // A table too large for the caches would cost more misses than the few
  // levels of search it saves.
  constexpr unsigned most_bits = 16;
  unsigned bits = 0;
  while (bits < most_bits && (std::size_t{2} << bits) <= segments_.size()) {
    ++bits;
  }
  shift_ = 32 - bits;
  segment_at_.reserve((std::size_t{1} << bits) + 1);
  std::size_t segment = 0;
  for (std::uint64_t top = 0; top < (std::uint64_t{1} << bits); ++top) {
    const std::uint64_t first = top << shift_;
    while (segment + 1 < segments_.size() &&
           segments_[segment + 1].start <= first) {
      ++segment;
    }
    segment_at_.push_back(static_cast<std::uint32_t>(segment));
  }
  segment_at_.push_back(static_cast<std::uint32_t>(segments_.size() - 1));
}

std::uint32_t AddressIndex::first_allowing(std::uint32_t address) const {
  const std::uint64_t top = std::uint64_t{address} >> shift_;
  // Its segment is the one that holds the first address of its leading
  // bits, or one that starts after that and before the next such address.
  const auto begin = segments_.begin() + segment_at_[top] + 1;
  const auto end = segments_.begin() + segment_at_[top + 1] + 1;
  const auto after = std::upper_bound(
      begin, end, address,
      [](std::uint32_t value, const Segment &s) { return value < s.start; });
  return (after - 1)->rule;
}

std::string address_line_written(const AddressIndex &index, bool reads,
                                 std::string_view text) {
  if (reads) return "";
  // A rule of length 0 answers before it would read the address.
  const std::uint32_t first = index.first_reading();
  if (first == no_rule || first > index.first_allowing_all()) return "";
  return address_line(text);
}

std::uint64_t finding_key(const Finding &finding, const RuleList &list,
                          std::uint32_t rule) {
  Hash hash;
  hash.add(about(finding.kind).name);
  if (rule != no_rule) hash.add(list.text(rule));
  hash.add(finding.message);
  return hash.value();
}

Answer answer_of(std::uint32_t list_index, const RuleList &list,
                 const AddressIndex &addresses, const AddressText &address,
                 Detail detail) {
  const std::string &text = address.text;
  const std::string_view reading = address.reading;
  Answer answer;
  answer.from_file = address.from_file;
  answer.at = address.at;
  answer.text = text;
  if (address.cut > 0) answer.line_bytes = text.size() + address.cut;
  answer.list = list_index;
  answer.reads = read_address(reading, &answer.value);
  const std::uint32_t rule = answer.reads
                                 ? addresses.first_allowing(answer.value)
                                 : addresses.first_allowing_all();
  answer.allowed = rule != no_rule;
  if (detail == Detail::verdict) return answer;
  answer.list_sources = list.sources;
  answer.plain = answer.reads && text == DottedText(answer.value).view();
  if (answer.allowed) answer.allowed_by = {list.place(rule), list.text(rule)};
  answer.no_rule_reads = addresses.first_reading() == no_rule &&
                         addresses.first_allowing_all() == no_rule;
  answer.library_writes = address_line_written(addresses, answer.reads, text);
  return answer;
}

namespace {

DiffSide side_of(const RuleList &list, const Allowed &allowed) {
  DiffSide side;
  side.sources = list.sources;
  side.allows_everything = allowed.all_texts;
  const std::uint32_t all = list.first_all_texts;
  if (all != no_rule) side.all_texts_rule = {list.place(all), list.text(all)};
  return side;
}

}  // namespace

Diff diff_of(const RuleList &older, const Allowed &old_allows,
             const RuleList &newer, const Allowed &new_allows,
             const std::vector<Range> &added, const std::vector<Range> &removed,
             bool only_widening) {
  Diff diff;
  diff.older = side_of(older, old_allows);
  diff.newer = side_of(newer, new_allows);
  diff.added = count_blocks(added);
  diff.removed = count_blocks(removed);
  if (new_allows.all_texts != old_allows.all_texts) {
    diff.texts_that_are_no_address = new_allows.all_texts ? 1 : -1;
  }
  diff.same = diff.added.blocks == 0 && diff.removed.blocks == 0 &&
              diff.texts_that_are_no_address == 0;
  if (only_widening) {
    diff.only_widening = true;
    diff.removed = {};
    if (diff.texts_that_are_no_address < 0) diff.texts_that_are_no_address = 0;
  }
  return diff;
}

void each_diff_block(const Diff &diff, bool added, const RuleList &list,
                     const std::vector<Range> &ranges,
                     const EachDiffBlock &each) {
  if ((added ? diff.newer : diff.older).allows_everything) return;
  LettingIn letting_in(list);
  DiffBlock named{added, {}, {}, 0};  // its strings' room kept throughout
  each_block(ranges, [&](const Block &block) {
    const Letting letting = letting_in.of(block);
    named.block = block;
    named.rules = letting.count;
    named.by.resize(letting.rules.size());
    for (std::size_t i = 0; i < letting.rules.size(); ++i) {
      named.by[i].place = list.place(letting.rules[i]);
      list.assign_text(letting.rules[i], &named.by[i].text);
    }
    each(named);
  });
}

// Findings of NEW that OLD has not. They are told apart by 64-bit keys:
// of a finding of where a rule lies, made of the ranges of the two rules,
// and of any other, of its rule's text and message. Two findings whose
// keys collide would hide one of NEW's; the blocks are exact whatever
// hides. The keys of NEW's findings of where rules lie are sorted and
// merged with OLD's, where a lookup of each would wait on memory.
void find_new(const RuleList &older, const RuleList &newer,
              const std::vector<Source> &sources, const Found &found) {
  std::vector<std::uint64_t> known;
  {
    std::vector<CoverageKey> keys;
    const Coverage coverage = coverage_of(older, &keys);
    for (const CoverageKey &key : keys) known.push_back(key.key);
    find(
        older, coverage, sources,
        [&](const Finding &finding, std::uint32_t rule) {
          if (!finding.names_another) {
            known.push_back(finding_key(finding, older, rule));
          }
        },
        false);
  }
  std::sort(known.begin(), known.end());
  std::vector<CoverageKey> keys;
  const Coverage coverage = coverage_of(newer, &keys);
  std::sort(
      keys.begin(), keys.end(),
      [](const CoverageKey &a, const CoverageKey &b) { return a.key < b.key; });
  std::vector<bool> old_had(newer.size(), false);
  auto at = known.begin();
  for (const CoverageKey &key : keys) {
    while (at != known.end() && *at < key.key) ++at;
    old_had[key.rule] = at != known.end() && *at == key.key;
  }
  std::vector<CoverageKey>().swap(keys);
  find(
      newer, coverage, sources,
      [&](const Finding &finding, std::uint32_t rule) {
        if (finding.names_another
                ? old_had[rule]
                : std::binary_search(known.begin(), known.end(),
                                     finding_key(finding, newer, rule))) {
          return;
        }
        Finding described = finding;
        describe(&described, newer, sources);
        found(described, rule);
      },
      false);
}

}  // namespace netmask_check
