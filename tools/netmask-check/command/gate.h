// The one way to a run's exit status. Every finding passes it: --hide, an
// allow comment (unless --no-allow-comments) or the baseline may keep it
// out, --error may make it an error, and what is left in counts toward the
// status as the mode says. Every complaint passes it too, and fails the run.
#ifndef NETMASK_TOOLS_GATE_H
#define NETMASK_TOOLS_GATE_H

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "baseline.h"
#include "findings.h"
#include "options.h"
#include "printer.h"
#include "sources.h"

namespace netmask_check {

class Gate {
 public:
  Gate(const Options &options, const std::vector<Source> &sources,
       std::FILE *err)
      : options_(options), sources_(sources), err_(err) {}

  // Reads --baseline, where one is given; false, said, where it can't be.
  bool load_baseline();
  const Baseline *baseline() const { return baseline_.get(); }

  // What keeps a finding out of a run, if anything does.
  enum class Left { in, hidden, by_comment, by_baseline };

  // Whether FINDING, of the rule TEXT or of none, is left in; if so, with
  // the severity that --error gives it. An error that --hide keeps out is
  // counted, to be said.
  Left left(Finding *finding, const std::string *text);

  // Whether FINDING is left in, and then counts toward the status, where a
  // warning of a diff's counts for nothing, and with --fail-on=error no
  // warning does. PRINTER is told of what a comment or the baseline kept
  // out, for a format that says so.
  bool counts(Finding *finding, const std::string *text, Printer *printer);

  // How many errors --hide kept out of the list just looked at, said on
  // the standard error, where it fails nothing; then counted anew.
  std::uint64_t tell_hidden_errors(const std::string &list_name);

  // Says MESSAGE and fails the run.
  void complain(const std::string &message);
  // Makes the status at least STATUS.
  void worst(int status) {
    if (status > status_) status_ = status;
  }
  int status() const { return status_; }

 private:
  const Options &options_;
  const std::vector<Source> &sources_;
  std::FILE *err_;
  std::unique_ptr<Baseline> baseline_;
  std::map<Kind, std::uint64_t> hidden_errors_;
  int status_ = 0;
};

// Writes "netmask-check: MESSAGE" and a newline to ERR. A message that can't
// be written has nowhere else to go; the exit status still tells.
void complain_to(std::FILE *err, const std::string &message);

}  // namespace netmask_check

#endif  // NETMASK_TOOLS_GATE_H
