// The pipeline of each mode, a check of lists or a diff of two: what it
// reads, has analysed and hands to the printer, each finding through the
// gate.
#ifndef NETMASK_TOOLS_MODES_H
#define NETMASK_TOOLS_MODES_H

#include <memory>
#include <string>

#include "findings.h"
#include "gate.h"
#include "lists.h"
#include "map.h"
#include "options.h"
#include "printer.h"
#include "run_sources.h"

namespace netmask_check {

// What every mode's pipeline works with.
struct RunContext {
  const Options &options;
  const RunSources &sources;
  Gate &gate;
  Printer &printer;

  MapGrid grid() const {
    return MapGrid::of(options.map_network, options.map_length);
  }
  // A limit that LIST reached, where no finding says so.
  void complain_of_limit(const RuleList &list) const {
    if (list.limit.empty()) return;
    gate.complain(sources.place_of(list.limit_place) +
                  ": the list has reached " + list.limit +
                  "; netmask-check reads no further");
  }
  // FOUND as this run sees it: with --no-allow-comments, no allow comment
  // keeps it out.
  Finding as_run(const Finding &found) const {
    Finding finding = found;
    if (options.no_allow_comments) finding.allowed_by_comment = false;
    return finding;
  }
};

void run_check(const RunContext &run);
void run_diff(const RunContext &run);

// "--summary-only", or the --format that shows no finding.
inline std::string unshowing_option(const Options &options) {
  return options.summary_only ? std::string("--summary-only")
                              : format_option(options.format);
}

}  // namespace netmask_check

#endif  // NETMASK_TOOLS_MODES_H
