// netmask-check --startup: each list read by the companion's own load, so
// that the check before a host starts refuses exactly what the host's load
// reports.
#ifndef NETMASK_TOOLS_STARTUP_H
#define NETMASK_TOOLS_STARTUP_H

#include <cstdio>

#include "options.h"

namespace netmask_check {

// Prints each problem of each list to OUT, one a line; messages of the run
// go to ERR. Returns 2 where there is a problem, or the problems can't be
// written, else 0.
int check_startup(const Options &options, std::FILE *out, std::FILE *err);

}  // namespace netmask_check

#endif  // NETMASK_TOOLS_STARTUP_H
