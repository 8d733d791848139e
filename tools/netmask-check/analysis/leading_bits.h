// A table by an address's leading bits, over a sequence of COUNT items in
// address order: for each value of the bits, how many items lie wholly
// before the first address of them, so that a search for an address starts
// and ends within a few items, and a search over millions reads a few cache
// lines. It has no more entries than the sequence has items, and at most
// 2^16, which fits in the caches: a table too large for them would cost
// more misses than the levels of search it saves.
#ifndef NETMASK_TOOLS_LEADING_BITS_H
#define NETMASK_TOOLS_LEADING_BITS_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace netmask_check {

class LeadingBits {
 public:
  // Of no items.
  LeadingBits() : table_{0, 0} {}

  // BEFORE(i, first) tells whether item I lies wholly before the address
  // FIRST; it must hold of a prefix of the items for each FIRST, longer or
  // the same as FIRST grows.
  template <typename Before>
  LeadingBits(std::size_t count, const Before &before) {
    constexpr unsigned most_bits = 16;
    unsigned bits = 0;
    while (bits < most_bits && (std::size_t{2} << bits) <= count) ++bits;
    shift_ = 32 - bits;
    const std::size_t entries = std::size_t{1} << bits;
    table_.reserve(entries + 1);
    std::size_t item = 0;
    for (std::size_t bits_value = 0; bits_value < entries; ++bits_value) {
      const std::uint64_t first = std::uint64_t{bits_value} << shift_;
      while (item < count && before(item, first)) ++item;
      table_.push_back(static_cast<std::uint32_t>(item));
    }
    table_.push_back(static_cast<std::uint32_t>(count));
  }

  // How many items lie wholly before the first address of ADDRESS's
  // leading bits, and before the first address of the next value of them,
  // or all the items for the last.
  std::size_t before_bits_of(std::uint32_t address) const {
    return table_[entry(address)];
  }
  std::size_t before_next_bits_of(std::uint32_t address) const {
    return table_[entry(address) + 1];
  }

 private:
  std::size_t entry(std::uint32_t address) const {
    return static_cast<std::size_t>(std::uint64_t{address} >> shift_);
  }

  std::vector<std::uint32_t> table_;
  unsigned shift_ = 32;
};

}  // namespace netmask_check

#endif  // NETMASK_TOOLS_LEADING_BITS_H
