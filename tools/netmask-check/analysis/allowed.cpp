// What a list allows: its ranges merged, their difference, and the CIDR
// blocks that cover them.
#include "analysis.h"

#include <algorithm>
#include <deque>

namespace netmask_check {

namespace {

template <typename Ranges>
std::vector<Range> merged(const Ranges &sorted) {
  std::vector<Range> ranges;
  for (const Range &range : sorted) add_merged(&ranges, range);
  return ranges;
}

}  // namespace

VerdictIndex::VerdictIndex(RuleList *list)
    : ranges_(std::move(list->ranges)), all_texts_(list->any_all_texts()) {
  std::sort(ranges_.begin(), ranges_.end());
  merge_in_place(&ranges_);
  ranges_.shrink_to_fit();
  // The range that may hold an address is the first that ends at it or
  // after.
  first_ending_at_ =
      LeadingBits(ranges_.size(), [&](std::size_t range, std::uint64_t first) {
        return ranges_[range].last < first;
      });
}

bool VerdictIndex::allows(std::uint32_t address) const {
  // The range that may hold the address is the first that ends at it or
  // after, which lies from the entry of its leading bits to the next's.
  const auto from =
      ranges_.begin() +
      static_cast<std::ptrdiff_t>(first_ending_at_.before_bits_of(address));
  const auto to =
      ranges_.begin() +
      static_cast<std::ptrdiff_t>(std::min<std::size_t>(
          first_ending_at_.before_next_bits_of(address) + 1, ranges_.size()));
  const auto found = std::lower_bound(
      from, to, address, [](const Range &range, std::uint32_t value) {
        return range.last < value;
      });
  return found != to && found->first <= address;
}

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

}  // namespace netmask_check
