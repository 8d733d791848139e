/*
 * Runs one report from start to end: the gate loads the baseline, a printer is made for the
 * format, and one of the two modes reports through it between begin() and end(). Sources, gate and
 * printer travel to the mode in one context. The exit status comes from the gate, unless the
 * report can't be written.
 */
#include "run.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gate.h"
#include "modes.h"
#include "printers.h"
#include "run_sources.h"

namespace netmask_check {
namespace {

std::unique_ptr<Printer> printer_for(Format format, std::FILE *out,
                                     const std::vector<Source> &sources) {
  switch (format) {
    case Format::json:
      return json_printer(out, sources);
    case Format::sarif:
      return sarif_printer(out, sources);
    case Format::lines:
      return lines_printer(out, sources);
    case Format::svg:
      return svg_printer(out, sources);
    case Format::html:
      return html_printer(out, sources);
    // Text has no return of its own, so it shares the one below the switch, which also catches a
    // value outside the enumerators.
    case Format::text:
      break;
  }
  return text_printer(out, sources);
}

}  // namespace

int run(const Options &options, std::FILE *out, std::FILE *err) {
  const RunSources sources(options);
  Gate gate(options, sources.all(), err);
  // This precedes the printer, so a baseline that fails to load leaves no half-begun report.
  if (!gate.load_baseline()) return gate.status();
  const std::unique_ptr<Printer> printer =
      printer_for(options.format, out, sources.all());
  const RunContext context{options, sources, gate, *printer};
  printer->begin();
  if (options.mode == Options::Mode::diff) {
    run_diff(context);
  } else {
    run_check(context);
  }
  // The counts are final only once the mode has run: of 5 baseline findings with 3 taken, known()
  // is 3 and gone() is 2.
  if (const Baseline *baseline = gate.baseline()) {
    printer->baseline(options.baseline, baseline->known(), baseline->gone());
  }
  printer->end();
  // Buffered output may fail only when flushed, so a report counts as written after both checks; a
  // failure here overrides the gate's status.
  if (!printer->written() || std::fflush(out) != 0) {
    complain_to(err,
                "can't write the report: " + std::string(std::strerror(errno)));
    return 2;
  }
  return gate.status();
}

}  // namespace netmask_check
