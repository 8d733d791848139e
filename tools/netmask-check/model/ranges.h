// Ranges of addresses and the CIDR blocks that cover them: the one range
// type of the analysis and its arithmetic.
#ifndef NETMASK_TOOLS_RANGES_H
#define NETMASK_TOOLS_RANGES_H

#include <cstddef>
#include <cstdint>

#include "netmask/detail/rule.h"

namespace netmask_check {

using netmask::detail::rule::last_address;
using netmask::detail::rule::prefix_mask;

// How many addresses a block of LENGTH, 0 to 32, holds.
constexpr std::uint64_t block_size(int length) {
  return std::uint64_t{1} << (32 - length);
}

// Addresses from first to last: the one range type of the analysis.
struct Range {
  std::uint32_t first;
  std::uint32_t last;
  bool operator<(const Range &other) const {
    return first != other.first ? first < other.first : last < other.last;
  }
};

// Adds RANGE to RANGES, a vector or deque given in order of their first
// address: a range that overlaps or touches the last one merges into it.
template <typename Ranges>
void add_merged(Ranges *ranges, const Range &range) {
  if (!ranges->empty() &&
      std::uint64_t{range.first} <= std::uint64_t{ranges->back().last} + 1) {
    if (range.last > ranges->back().last) ranges->back().last = range.last;
  } else {
    ranges->push_back(range);
  }
}

// RANGES, sorted, merged where they lie, each into the last one kept.
template <typename Ranges>
void merge_in_place(Ranges *ranges) {
  // The ranges kept, at the front: each is written where the ones before
  // it were read already.
  struct Kept {
    Ranges *ranges;
    std::size_t count;
    bool empty() const { return count == 0; }
    Range &back() { return (*ranges)[count - 1]; }
    void push_back(const Range &range) { (*ranges)[count++] = range; }
  } kept{ranges, 0};
  for (std::size_t i = 0; i < ranges->size(); ++i) {
    add_merged(&kept, (*ranges)[i]);
  }
  ranges->resize(kept.count);
}

// A CIDR block: NETWORK, with its host bits clear, and LENGTH from 0 to 32.
struct Block {
  std::uint32_t network;
  int length;
  std::uint64_t size() const { return block_size(length); }
  std::uint32_t last() const { return last_address(network, length); }
};
// How many blocks, with how many addresses, some ranges take.
struct BlockCount {
  std::uint64_t blocks = 0;
  std::uint64_t addresses = 0;
};

// The widest CIDR block that starts at FIRST and ends at LAST or before,
// FIRST <= LAST: a range is the fewest blocks, each the widest at its start.
inline Block widest_block(std::uint64_t first, std::uint64_t last) {
  int length = 32;
  while (length > 0) {
    const std::uint64_t size = block_size(length - 1);
    if (first % size != 0 || first + size - 1 > last) break;
    --length;
  }
  return {static_cast<std::uint32_t>(first), length};
}

}  // namespace netmask_check

#endif  // NETMASK_TOOLS_RANGES_H
