// netmask-check's command line, parsed into Options by the table of
// options.
#ifndef NETMASK_TOOLS_PARSER_H
#define NETMASK_TOOLS_PARSER_H

#include <string>

#include "options.h"

namespace netmask_check {

// The options of a command line, or the error that ends it.
struct Parsed {
  Options options;
  std::string error;
};

Parsed parse_options(int argc, const char *const *argv);

}  // namespace netmask_check

#endif  // NETMASK_TOOLS_PARSER_H
