// What the table of options writes of itself: the usage, --help, and the
// manual's SYNOPSIS and options.
#ifndef NETMASK_TOOLS_HELP_H
#define NETMASK_TOOLS_HELP_H

#include <string>

namespace netmask_check {

// What a usage error is followed by.
std::string usage_text();
// --help, made from the table of options and the kinds of findings.
std::string help_text();
// The manual's SYNOPSIS and its list of options, in mdoc, from the same
// table.
std::string manual_synopsis();
std::string manual_options();

}  // namespace netmask_check

#endif  // NETMASK_TOOLS_HELP_H
