#include <string>
#include <vector>

#include "analysis.h"
#include "map_analysis.h"
#include "modes.h"
#include "text.h"

namespace netmask_check {
namespace {

// A diff: both sides read once, their blocks, and the findings that the
// new side brings.
class DiffPipeline {
 public:
  explicit DiffPipeline(const RunContext &run) : run_(run) {}

  // --diff: both sides as lists, what each allows that the other does not,
  // which rules let each block in, and the findings of NEW that OLD lacks.
  void diff() {
    RuleList older;
    RuleList newer;
    bool read_both = true;
    for (const std::uint32_t source : run_.sources.old_sources()) {
      read_both =
          run_.sources.read(source, &older, &run_.gate) != Read::unreadable &&
          read_both;
    }
    for (const std::uint32_t source : run_.sources.new_sources()) {
      read_both =
          run_.sources.read(source, &newer, &run_.gate) != Read::unreadable &&
          read_both;
    }
    if (!read_both) return;
    // The blocks are those of what was read; a limit fails the diff.
    run_.complain_of_limit(older);
    run_.complain_of_limit(newer);
    draw_diff(older, newer);
    // An error that the change brings fails the diff, as an error of a
    // check does, whether or not it widens. The old side is needed no more
    // once its findings are known.
    const KnownFindings known(older, run_.sources.all());
    older = RuleList();
    std::uint64_t unshown = 0;
    find_new(known, newer, run_.sources.all(),
             [&](const Finding &found, std::uint32_t rule) {
               Finding finding = run_.as_run(found);
               const std::string text = rule != no_rule ? newer.text(rule) : "";
               const std::string *of_rule = rule != no_rule ? &text : nullptr;
               if (!run_.gate.counts(&finding, of_rule, &run_.printer)) return;
               // A gate on widening shows the blocks and errors alone.
               if (run_.options.only_widening &&
                   finding.severity != Severity::error) {
                 return;
               }
               if (!run_.printer.renders().findings) {
                 unshown += finding.severity == Severity::error ? 1 : 0;
               }
               run_.printer.finding(finding, of_rule);
             });
    run_.gate.tell_hidden_errors(run_.sources.list_names(newer));
    if (unshown > 0) {
      run_.gate.complain(run_.sources.list_names(newer) + ": " +
                         count_of(unshown, "error", "errors") +
                         " that the change brings, which " +
                         format_option(run_.options.format) +
                         " does not show; run without "
                         "it to see " +
                         (unshown == 1 ? "it" : "them"));
    }
  }

 private:
  // A diff's headlines and blocks, whose ranges are let go before its
  // findings are looked for. A side's order of ranges, 8 bytes a rule, is
  // held only while it is used, and sorted again when it is needed again,
  // so that the two orders are never held at once.
  void draw_diff(const RuleList &older, const RuleList &newer) {
    Allowed old_allows = allowed_by(older);
    older.forget_range_order();
    Allowed new_allows = allowed_by(newer);
    const std::vector<Range> added =
        difference(new_allows.ranges, old_allows.ranges);
    const std::vector<Range> removed =
        difference(old_allows.ranges, new_allows.ranges);
    const Diff change = diff_of(older, old_allows, newer, new_allows, added,
                                removed, run_.options.only_widening);
    // What each side allows is in the blocks now, but for a map's shades.
    std::vector<Range>().swap(old_allows.ranges);
    if (!is_map(run_.options.format))
      std::vector<Range>().swap(new_allows.ranges);
    run_.printer.diff(change);
    run_.printer.diff_side(change, true);
    each_diff_block(change, true, newer, added, [&](const DiffBlock &block) {
      run_.printer.diff_block(change, block);
    });
    newer.forget_range_order();
    if (!change.only_widening) {
      run_.printer.diff_side(change, false);
      each_diff_block(change, false, older, removed,
                      [&](const DiffBlock &block) {
                        run_.printer.diff_block(change, block);
                      });
    }
    run_.printer.diff_end(change);
    if (is_map(run_.options.format)) {
      run_.printer.map(
          map_of_change(run_.grid(), older, newer, new_allows.ranges, added,
                        change.only_widening ? std::vector<Range>() : removed));
    }
    // A gate on widening passes a change that only narrows.
    run_.gate.worst(
        (change.only_widening ? change.widens() : !change.same) ? 1 : 0);
  }

  const RunContext &run_;
};

}  // namespace

void run_diff(const RunContext &run) {
  DiffPipeline(run).diff();
}

}  // namespace netmask_check
