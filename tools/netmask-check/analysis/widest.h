// Which rules are named where a few stand for many: the widest first, and
// of one width, the earliest in the list; and the few of many offered one
// at a time, kept in that order.
#ifndef NETMASK_TOOLS_WIDEST_H
#define NETMASK_TOOLS_WIDEST_H

#include <cstddef>
#include <cstdint>
#include <utility>

namespace netmask_check {

// A rule as the naming orders it: its length, and its place in the list.
struct Width {
  int length;
  std::uint64_t order;
};

// Whether A is named before B.
constexpr bool named_before(Width a, Width b) {
  return a.length != b.length ? a.length < b.length : a.order < b.order;
}

// The COUNT rules to name of those offered, each a T whose width WIDTH_OF
// tells, in the order they are named.
template <typename T, std::size_t count, Width (*width_of)(const T &)>
class Widest {
 public:
  void offer(const T &candidate) {
    const auto before = [](const T &a, const T &b) {
      return named_before(width_of(a), width_of(b));
    };
    if (kept_ == count && !before(candidate, best_[count - 1])) return;
    std::size_t at = kept_ < count ? kept_++ : count - 1;
    best_[at] = candidate;
    for (; at > 0 && before(best_[at], best_[at - 1]); --at) {
      std::swap(best_[at], best_[at - 1]);
    }
  }
  void clear() { kept_ = 0; }
  std::size_t size() const { return kept_; }
  const T &operator[](std::size_t i) const { return best_[i]; }

 private:
  T best_[count] = {};
  std::size_t kept_ = 0;
};

}  // namespace netmask_check

#endif  // NETMASK_TOOLS_WIDEST_H
