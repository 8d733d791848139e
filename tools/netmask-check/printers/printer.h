// The interface of netmask-check's printers, which render what the
// analysis found into a sink and decide nothing of it; printers.h has them.
#ifndef NETMASK_TOOLS_PRINTER_H
#define NETMASK_TOOLS_PRINTER_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "findings.h"
#include "map.h"
#include "report.h"
#include "sources.h"

namespace netmask_check {

// What kept a finding out of a run's findings.
enum class KeptOut { by_comment, by_baseline };

// What a printer renders of a run, so that the run makes only that.
struct Renders {
  bool findings = true;  // the findings and tallies of a report
  // Each answer as the bytes of its line, with nothing of why; such a line
  // must be kept whole to be written.
  bool lines_as_read = false;
};

class Printer {
 public:
  Printer(std::FILE *out, const std::vector<Source> &sources);
  virtual ~Printer() = default;
  Printer(const Printer &) = delete;
  Printer &operator=(const Printer &) = delete;

  virtual Renders renders() const { return {}; }
  virtual void begin() {}
  // After the last of the report.
  virtual void end() {}
  virtual void rule(const RuleRange &rule) = 0;
  // TEXT is the rule's that the finding is of, or null for a finding of a
  // list or a file as a whole.
  virtual void finding(const Finding &finding, const std::string *text) = 0;
  // A finding that an allow comment or the baseline kept out, for a
  // printer whose readers audit what was kept out.
  virtual void kept_out(const Finding & /*finding*/,
                        const std::string * /*text*/, KeptOut /*why*/) {}
  virtual void tally(const Tally &tally) = 0;
  virtual void answer(const Answer &answer) = 0;
  // A summary, then each of its blocks in order.
  virtual void summary(const Summary &summary) = 0;
  virtual void summary_block(const Summary &summary, const Block &block) = 0;
  // A diff: its headlines, then for each side that it adds or removes, a
  // heading and each block, in order; then its end.
  virtual void diff(const Diff &diff) = 0;
  virtual void diff_side(const Diff &diff, bool added) = 0;
  virtual void diff_block(const Diff &diff, const DiffBlock &block) = 0;
  virtual void diff_end(const Diff &diff) = 0;
  // At the end of a run with a baseline: how many of its findings were
  // found again and left out, and how many are gone.
  virtual void baseline(const std::string &name, std::uint64_t known,
                        std::uint64_t gone) = 0;
  // A map of what a list or a change lets in; the map printers alone
  // draw it.
  virtual void map(const Map & /*map*/) {}

  // Whether everything so far was written; errno says why not.
  bool written() const { return written_; }

 protected:
  void write(std::string_view text);
  const std::vector<Source> &sources() const { return sources_; }
  // Its name as the text report shows it: quoted where it must be.
  const std::string &source_name(std::uint32_t source) const {
    return sources_[source].place;
  }

 private:
  std::FILE *out_;
  const std::vector<Source> &sources_;
  bool written_ = true;
};

inline const char *severity_name(Severity severity) {
  return severity == Severity::error ? "error" : "warning";
}

// A printer that renders nothing, from which one that renders a part of a
// run, only findings or only answers, takes the rest.
class SilentPrinter : public Printer {
 public:
  using Printer::Printer;

  void rule(const RuleRange & /*rule*/) override {}
  void finding(const Finding & /*finding*/,
               const std::string * /*text*/) override {}
  void tally(const Tally & /*tally*/) override {}
  void answer(const Answer & /*answer*/) override {}
  void summary(const Summary & /*summary*/) override {}
  void summary_block(const Summary & /*summary*/,
                     const Block & /*block*/) override {}
  void diff(const Diff & /*diff*/) override {}
  void diff_side(const Diff & /*diff*/, bool /*added*/) override {}
  void diff_block(const Diff & /*diff*/, const DiffBlock & /*block*/) override {
  }
  void diff_end(const Diff & /*diff*/) override {}
  void baseline(const std::string & /*name*/, std::uint64_t /*known*/,
                std::uint64_t /*gone*/) override {}
};

}  // namespace netmask_check

#endif  // NETMASK_TOOLS_PRINTER_H
