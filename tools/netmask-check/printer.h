// netmask-check's report, as text lines or as JSON objects: two printers
// behind one interface, which render what the analysis found and decide
// nothing of it.
#ifndef NETMASK_TOOLS_PRINTER_H
#define NETMASK_TOOLS_PRINTER_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "analysis.h"
#include "explain.h"
#include "findings.h"
#include "lists.h"
#include "options.h"

namespace netmask_check {

// A rule as another rule or a block names it.
struct RuleName {
  Place place;
  std::string text;
};

// A rule's range, for --ranges.
struct RuleRange {
  Place place;
  std::string text;
  Explanation explained;
};

// A list's closing line.
struct Tally {
  std::uint32_t list;
  std::vector<std::uint32_t> sources;
  std::uint64_t rules = 0;
  std::uint64_t errors = 0;
  std::uint64_t warnings = 0;
};

// What a list answers for one address text, and why.
struct Answer {
  bool from_file = false;  // an --addresses line, else an --address
  Place at;                // the address's own place, from_file
  std::string text;
  bool reads = false;  // it is an address, read as value
  std::uint32_t value = 0;
  std::uint32_t list = 0;
  std::vector<std::uint32_t> list_sources;
  bool allowed = false;
  bool by_a_rule = false;  // and so by allowed_by
  RuleName allowed_by;
  bool no_rule_reads = false;  // every rule of the list fails closed
  // The line that allow_netmask writes for the address with the list's
  // first rule that reads, or "" when it writes none.
  std::string library_writes;
};

// A list's summary, before its blocks.
struct Summary {
  std::uint32_t list;
  std::vector<std::uint32_t> sources;
  BlockCount count;
  bool all_texts = false;
};

struct DiffSide {
  std::vector<std::uint32_t> sources;
  // Every address, and every text, by its first rule of length 0.
  bool allows_everything = false;
  RuleName all_texts_rule;
};

// What changes between two lists, before its blocks.
struct Diff {
  DiffSide older;
  DiffSide newer;
  BlockCount added;    // what NEW allows and OLD does not
  BlockCount removed;  // and the reverse
  // Texts that are no address: +1 when only NEW allows them, -1 when only
  // OLD does.
  int texts_that_are_no_address = 0;
  bool same() const {
    return added.blocks == 0 && removed.blocks == 0 &&
           texts_that_are_no_address == 0;
  }
};

// A block that one side of a diff allows and the other does not, with the
// first few rules of that side that let it in, and how many there are.
struct DiffBlock {
  bool added;
  Block block;
  std::vector<RuleName> by;
  std::uint64_t rules;
};

class Printer {
 public:
  Printer(std::FILE *out, const std::vector<Source> &sources);
  virtual ~Printer() = default;
  Printer(const Printer &) = delete;
  Printer &operator=(const Printer &) = delete;

  virtual void begin() {}
  virtual void rule(const RuleRange &rule) = 0;
  // TEXT is the rule's that the finding is of, or null for a finding of a
  // list or a file as a whole.
  virtual void finding(const Finding &finding, const std::string *text) = 0;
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

  // Whether everything so far was written; errno says why not.
  bool written() const { return written_; }

 protected:
  void write(const std::string &text);
  const std::vector<Source> &sources() const { return sources_; }
  // Its name as the text report shows it: quoted where it must be.
  const std::string &source_name(std::uint32_t source) const {
    return source_names_[source];
  }

 private:
  std::FILE *out_;
  const std::vector<Source> &sources_;
  std::vector<std::string> source_names_;
  bool written_ = true;
};

std::unique_ptr<Printer> printer_for(Format format, std::FILE *out,
                                     const std::vector<Source> &sources);

}  // namespace netmask_check

#endif  // NETMASK_TOOLS_PRINTER_H
