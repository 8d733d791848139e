// What a rule allows, as the library reads it: the one explanation of a
// rule that every report shows.
#ifndef NETMASK_TOOLS_EXPLANATION_H
#define NETMASK_TOOLS_EXPLANATION_H

#include <cstdint>
#include <string>

namespace netmask_check {

struct Explanation {
  bool allows;            // false when the rule fails closed
  bool all_texts;         // length 0: every text, addresses or not
  bool network_unread;    // of length 0, with a network that is not 0
  std::uint32_t network;  // as read, host bits included
  int length;             // 0 to 32
  std::uint32_t first;    // the range allowed, when it allows
  std::uint32_t last;
  std::string library_line;  // what the library writes, without its newline

  // How many addresses it allows, for every report to show the same.
  std::uint64_t addresses() const {
    return allows ? std::uint64_t{last} - first + 1 : 0;
  }
};

}  // namespace netmask_check

#endif  // NETMASK_TOOLS_EXPLANATION_H
