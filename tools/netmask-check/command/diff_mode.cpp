#include <optional>
#include <string>
#include <utility>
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
    // A map is drawn once the errors that the change brings are counted,
    // which it tells; it holds what it needs of both sides.
    std::optional<Map> map = draw_diff(older, newer);
    // An error that the change brings fails the diff, as an error of a
    // check does, whether or not it widens.
    const KnownFindings known = findings_of_old(std::move(older));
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
    if (map) {
      map->errors = unshown;
      run_.printer.map(*map);
    }
  }

 private:
  // What a change lets in and shuts out, and what the new side allows
  // where a map shades by it.
  struct Change {
    Diff headlines;
    std::vector<Range> added;
    std::vector<Range> removed;
    std::vector<Range> newly_allowed;
  };

  // The change from OLDER to NEWER. What each side allows is in the blocks
  // once they are known, and is let go here, but for a map's shades. A
  // side's order of ranges, 8 bytes a rule, is held only while it is used,
  // and sorted again when it is needed again, so that the two orders are
  // never held at once.
  Change change_of(const RuleList &older, const RuleList &newer) const {
    const Allowed old_allows = allowed_by(older);
    older.forget_range_order();
    Allowed new_allows = allowed_by(newer);
    Change change;
    change.added = difference(new_allows.ranges, old_allows.ranges);
    change.removed = difference(old_allows.ranges, new_allows.ranges);
    change.headlines =
        diff_of(older, old_allows, newer, new_allows, change.added,
                change.removed, run_.options.only_widening);
    if (is_map(run_.options.format)) {
      change.newly_allowed = std::move(new_allows.ranges);
    }
    return change;
  }

  // A diff's headlines and blocks, whose ranges are let go before its
  // findings are looked for; and its map, where one is asked for.
  std::optional<Map> draw_diff(const RuleList &older, const RuleList &newer) {
    const Change change = change_of(older, newer);
    const Diff &headlines = change.headlines;
    const auto print_block = [&](const DiffBlock &block) {
      run_.printer.diff_block(headlines, block);
    };
    run_.printer.diff(headlines);
    run_.printer.diff_side(headlines, true);
    each_diff_block(headlines, true, newer, change.added, print_block);
    newer.forget_range_order();
    if (!headlines.only_widening) {
      run_.printer.diff_side(headlines, false);
      each_diff_block(headlines, false, older, change.removed, print_block);
    }
    run_.printer.diff_end(headlines);
    std::optional<Map> map;
    if (is_map(run_.options.format)) {
      map = map_of_change(
          run_.grid(), older, newer, change.newly_allowed, change.added,
          headlines.only_widening ? std::vector<Range>() : change.removed);
    }
    // A gate on widening passes a change that only narrows.
    run_.gate.worst(
        (headlines.only_widening ? headlines.widens() : !headlines.same) ? 1
                                                                         : 0);
    return map;
  }

  // The old side's findings, for the new side's to be told from; the old
  // side, taken, is let go once they are known.
  KnownFindings findings_of_old(RuleList older) const {
    return KnownFindings(older, run_.sources.all());
  }

  const RunContext &run_;
};

}  // namespace

void run_diff(const RunContext &run) {
  DiffPipeline(run).diff();
}

}  // namespace netmask_check
