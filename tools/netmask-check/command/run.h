// Runs what the options ask for: reads the lists, has them analysed, and
// hands what is found to the printer of the format asked for.
#ifndef NETMASK_TOOLS_RUN_H
#define NETMASK_TOOLS_RUN_H

#include <cstdio>
#include <string>

#include "options.h"

namespace netmask_check {

// The exit status: 0 when no finding is left, 1 when warnings are, 2 when
// an error is, or a source can't be read or the report written; with a
// diff, 0 when the two allow the same, 1 when they differ, 2 on an error.
// Messages go to ERR, each starting with the program's name.
int run(const Options &options, std::FILE *out, std::FILE *err);

}  // namespace netmask_check

#endif  // NETMASK_TOOLS_RUN_H
