// Which rule of a list allows an address, and what the library writes for
// one that is no address.
#include "analysis.h"

#include <algorithm>
#include "text.h"

namespace netmask_check {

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
  // A segment lies wholly before an address where the next starts at it or
  // before; the last never does.
  segment_at_ = LeadingBits(segments_.size(),
                            [&](std::size_t segment, std::uint64_t first) {
                              return segment + 1 < segments_.size() &&
                                     segments_[segment + 1].start <= first;
                            });
}

std::uint32_t AddressIndex::first_allowing(std::uint32_t address) const {
  // Its segment is the one that holds the first address of its leading
  // bits, or one that starts after that and before the next such address.
  const auto begin =
      segments_.begin() +
      static_cast<std::ptrdiff_t>(segment_at_.before_bits_of(address) + 1);
  const auto end =
      segments_.begin() +
      static_cast<std::ptrdiff_t>(std::min<std::size_t>(
          segment_at_.before_next_bits_of(address) + 1, segments_.size()));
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

namespace {

// An answer's address, as given and as read, before what a list says of it.
Answer answer_to(std::uint32_t list_index, const AddressText &address) {
  Answer answer;
  answer.from_file = address.from_file;
  answer.at = address.at;
  answer.text = address.text;
  if (address.cut > 0) answer.line_bytes = address.text.size() + address.cut;
  answer.list = list_index;
  answer.reads = read_address(address.reading, &answer.value);
  return answer;
}

}  // namespace

Answer verdict_of(std::uint32_t list_index, const VerdictIndex &verdicts,
                  const AddressText &address) {
  Answer answer = answer_to(list_index, address);
  answer.allowed = answer.reads ? verdicts.allows(answer.value)
                                : verdicts.allows_all_texts();
  return answer;
}

Answer answer_of(std::uint32_t list_index, const RuleList &list,
                 const AddressIndex &addresses, const AddressText &address,
                 Detail detail) {
  const std::string &text = address.text;
  Answer answer = answer_to(list_index, address);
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

}  // namespace netmask_check
