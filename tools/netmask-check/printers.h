// netmask-check's printers, one a file: the text report, the JSON report, a
// SARIF log of the findings, and the answered lines alone.
#ifndef NETMASK_TOOLS_PRINTERS_H
#define NETMASK_TOOLS_PRINTERS_H

#include <cstdio>
#include <memory>
#include <vector>

#include "printer.h"

namespace netmask_check {

std::unique_ptr<Printer> text_printer(std::FILE *out,
                                      const std::vector<Source> &sources);
std::unique_ptr<Printer> json_printer(std::FILE *out,
                                      const std::vector<Source> &sources);
std::unique_ptr<Printer> sarif_printer(std::FILE *out,
                                       const std::vector<Source> &sources);
std::unique_ptr<Printer> lines_printer(std::FILE *out,
                                       const std::vector<Source> &sources);

}  // namespace netmask_check

#endif  // NETMASK_TOOLS_PRINTERS_H
