// What a rule looks like that the notation has no reading of: another
// notation's, whose writer meant what the library does not read. Looked
// for on every rule, since a foreign text can allow as well as fail: ::/0
// and a wildcard mask allow every address.
#ifndef NETMASK_TOOLS_FOREIGN_H
#define NETMASK_TOOLS_FOREIGN_H

#include <string>
#include <vector>

#include "findings.h"
#include "netmask/detail/rule.h"

namespace netmask_check {

// The hints for RULE, read as READING; ALLOWS says whether it allows.
void add_foreign_notations(const std::string &rule,
                           const netmask::detail::rule::RuleReading &reading,
                           bool allows, std::vector<Trap> *traps);

}  // namespace netmask_check

#endif  // NETMASK_TOOLS_FOREIGN_H
