// Ranges of addresses and the CIDR blocks that cover them: the one range
// type of the analysis and its arithmetic.
#ifndef NETMASK_TOOLS_RANGES_H
#define NETMASK_TOOLS_RANGES_H

#include <cstdint>

namespace netmask_check {

// Addresses from first to last: the one range type of the analysis.
struct Range {
  std::uint32_t first;
  std::uint32_t last;
  bool operator<(const Range &other) const {
    return first != other.first ? first < other.first : last < other.last;
  }
};

// A CIDR block: NETWORK, with its host bits clear, and LENGTH from 0 to 32.
struct Block {
  std::uint32_t network;
  int length;
  std::uint64_t size() const { return std::uint64_t{1} << (32 - length); }
  std::uint32_t last() const {
    return static_cast<std::uint32_t>(network + size() - 1);
  }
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
    const std::uint64_t size = std::uint64_t{1} << (33 - length);
    if (first % size != 0 || first + size - 1 > last) break;
    --length;
  }
  return {static_cast<std::uint32_t>(first), length};
}

}  // namespace netmask_check

#endif  // NETMASK_TOOLS_RANGES_H
