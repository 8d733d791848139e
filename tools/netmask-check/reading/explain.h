// What the library makes of one rule, read by its own reader, and the traps
// of the notation that the reading shows.
#ifndef NETMASK_TOOLS_EXPLAIN_H
#define NETMASK_TOOLS_EXPLAIN_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "explanation.h"
#include "findings.h"

namespace netmask_check {

// A rule's text as a host passes it: up to its first NUL byte.
inline std::string_view as_read(std::string_view text) {
  return text.substr(0, text.find('\0'));
}

// What the library makes of the rule TEXT.
Explanation explain(std::string_view text);

// The traps of the rule TEXT, which EXPLAINED is the reading of. The first
// trap of a rule that fails closed is its error.
std::vector<Trap> traps_of(std::string_view text, const Explanation &explained);

// Whether TEXT is the one form of its range that nothing needs to be said
// of: a dotted quad with its host bits clear and a length, or a host's
// quad without one, but 0.0.0.0's. Such a text follows from its range, so need
// not be kept.
bool is_plain_form(std::string_view text, const Explanation &explained);

// The library's line for an address text that is no address.
std::string address_line(std::string_view address);
bool read_address(std::string_view text, std::uint32_t *value);

}  // namespace netmask_check

#endif  // NETMASK_TOOLS_EXPLAIN_H
