#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analysis.h"
#include "map_analysis.h"
#include "modes.h"
#include "text.h"

namespace netmask_check {
namespace {

// A check: each list asked for, read once, then reported, summed up, drawn
// or asked of, as the options say.
class CheckPipeline {
 public:
  explicit CheckPipeline(const RunContext &run) : run_(run) {}

  void check() {
    const bool keep_lists = !run_.options.address_files.empty();
    std::vector<KeptList> kept;
    const auto lists = run_.sources.lists_asked_for();
    for (std::uint32_t index = 0; index < lists.size(); ++index) {
      RuleList list;
      list.ranges_only = ranges_only();
      if (list.ranges_only) list.suspects = std::make_unique<RuleList>();
      // The page names each cell's rules, as they are read.
      std::unique_ptr<CellNamer> names;
      if (run_.options.format == Format::html) {
        names = std::make_unique<CellNamer>(run_.grid());
        list.told = names.get();
      }
      bool any_read = false;
      for (const std::uint32_t source : lists[index]) {
        any_read =
            run_.sources.read(source, &list, &run_.gate) != Read::unreadable ||
            any_read;
      }
      // A list none of whose sources could be read has only its errors.
      if (!any_read) continue;
      list.shrink();
      // The verdicts take the list's ranges as soon as it is read, so that
      // they are never held twice.
      std::unique_ptr<VerdictIndex> verdicts;
      if (list.ranges_only && answers_asked()) {
        verdicts = std::make_unique<VerdictIndex>(&list);
      }
      // Only the report has findings, and one of them tells of a limit.
      const bool reported =
          !run_.options.summary_only && run_.printer.renders().findings;
      std::uint64_t unshown = 0;
      if (reported) {
        report(index, list);
      } else {
        run_.complain_of_limit(list);
        unshown = count_unshown(&list);
      }
      if (run_.options.summary || run_.options.summary_only) {
        summary(index, &list);
      }
      if (is_map(run_.options.format)) draw_map(&list, names.get(), unshown);
      if (!run_.options.addresses.empty()) {
        answer_arguments(index, list, verdicts.get());
      }
      if (keep_lists) kept.push_back({std::move(list), std::move(verdicts)});
    }
    if (keep_lists) answer_files(kept);
  }

 private:
  // A list kept for the answers of address files: whole, or, where only
  // verdicts are asked of it, as what it allows.
  struct KeptList {
    RuleList list;
    std::unique_ptr<VerdictIndex> verdicts;
  };

  // Whether ANSWER is one that --allowed-only or --denied-only writes.
  bool written(const Answer &answer) const {
    switch (run_.options.answers) {
      case Options::Answers::allowed:
        return answer.allowed;
      case Options::Answers::denied:
        return !answer.allowed;
      case Options::Answers::all:
        break;
    }
    return true;
  }

  // Lines of answers are the lines alone, with nothing of why.
  Detail detail() const {
    return run_.printer.renders().lines_as_read ? Detail::verdict
                                                : Detail::whole;
  }

  void answer(const Answer &answer) {
    if (!written(answer)) return;
    // A line too long to keep can't be written as it was read, and a
    // line cut short would be another line.
    if (run_.printer.renders().lines_as_read && answer.line_bytes > 0) {
      run_.gate.complain(run_.sources.place_of(answer.at) + ": a line of " +
                         std::to_string(answer.line_bytes) +
                         " bytes, too long to keep, is left out of the lines");
      return;
    }
    // Only an --address can hold a newline, which would write it as two
    // lines: one line read is one written, or none.
    if (run_.printer.renders().lines_as_read &&
        answer.text.find('\n') != std::string::npos) {
      run_.gate.complain(
          "--address " + quoted(answer.text) +
          " holds a newline, and is left out of the lines, where it "
          "would be two");
      return;
    }
    run_.printer.answer(answer);
  }

  // Each --address, against one list, whole or as VERDICTS.
  void answer_arguments(std::uint32_t index, const RuleList &list,
                        const VerdictIndex *verdicts) {
    const std::unique_ptr<AddressIndex> addresses =
        verdicts != nullptr ? nullptr : std::make_unique<AddressIndex>(list);
    std::uint64_t number = 0;
    for (const std::string &given : run_.options.addresses) {
      const AddressText address{
          given, given, 0, {run_.sources.command_line(), ++number}, false};
      answer(verdicts != nullptr
                 ? verdict_of(index, *verdicts, address)
                 : answer_of(index, list, *addresses, address, detail()));
    }
  }

  // The map of LIST, which says how many ERRORS the list has.
  void draw_map(RuleList *list, const CellNamer *names, std::uint64_t errors) {
    list->told = nullptr;
    const Allowed allowed =
        list->ranges_only ? take_allowed(list) : allowed_by(*list);
    Map map = map_of(run_.grid(), allowed.ranges, list->sources, list, names);
    map.errors = errors;
    run_.printer.map(map);
  }

  void summary(std::uint32_t index, RuleList *list) {
    const Allowed allowed = take_allowed(list);
    const Summary summary{index, list->sources, count_blocks(allowed.ranges),
                          allowed.all_texts};
    run_.printer.summary(summary);
    each_block(allowed.ranges, [&](const Block &block) {
      run_.printer.summary_block(summary, block);
    });
  }

  // The findings of a list, each rule's range before them with --ranges,
  // and its tally.
  void report(std::uint32_t index, const RuleList &list) {
    Tally tally{index, list.sources, list.size(), 0, 0, 0};
    std::uint32_t ranged = 0;
    const auto ranges_up_to = [&](std::uint32_t end) {
      for (; run_.options.ranges && ranged < end; ++ranged) {
        run_.printer.rule(
            {list.place(ranged), list.text(ranged), list.explanation(ranged)});
      }
    };
    each_finding(list, [&](Finding *finding, const std::string *of_rule,
                           std::uint32_t rule) {
      if (rule != no_rule) ranges_up_to(rule + 1);
      if (finding->allowed_by_comment) ++tally.allowed_by_comments;
      tally.allows_everything =
          tally.allows_everything || allows_everything(*finding);
      if (!run_.gate.counts(finding, of_rule, &run_.printer)) return;
      ++(finding->severity == Severity::error ? tally.errors : tally.warnings);
      run_.printer.finding(*finding, of_rule);
    });
    ranges_up_to(static_cast<std::uint32_t>(list.size()));
    tally.hidden_errors =
        run_.gate.tell_hidden_errors(run_.sources.list_names(list));
    run_.printer.tally(tally);
  }

  static bool allows_everything(const Finding &finding) {
    return finding.kind == Kind::allows_all ||
           finding.kind == Kind::hidden_allows_all;
  }

  // Each finding of LIST, with its rule's text where it has one, to EACH;
  // the allow comments are none of the run's with --no-allow-comments.
  template <typename Each>
  void each_finding(const RuleList &list, const Each &each) {
    find(list, run_.sources.all(),
         [&](const Finding &found, std::uint32_t rule) {
           if (run_.options.no_allow_comments &&
               found.kind == Kind::unused_allow) {
             return;
           }
           Finding finding = run_.as_run(found);
           const std::string text = rule != no_rule ? list.text(rule) : "";
           each(&finding, rule != no_rule ? &text : nullptr, rule);
         });
  }

  bool answers_asked() const {
    return !run_.options.addresses.empty() ||
           !run_.options.address_files.empty();
  }

  // Whether a list may be kept as its ranges alone: the summary alone is
  // asked of it, or answers that name no rule, and --error makes no finding
  // an error that a rule's range can't rule out.
  bool ranges_only() const {
    const bool summary_alone = run_.options.summary_only && !answers_asked();
    const bool verdicts_alone = run_.printer.renders().lines_as_read;
    // A picture of what the list allows, with no rule named in it.
    const bool picture_alone = is_map(run_.options.format);
    return (summary_alone || verdicts_alone || picture_alone) &&
           run_.options.errors.empty();
  }

  // A mode that prints no finding still counts the errors that a report
  // would show, says on stderr how many it left unshown, and fails. A list
  // kept as its ranges has them among the rules that it kept whole as it
  // read them, each of which may have one, and its limit.
  // Returns how many.
  std::uint64_t count_unshown(RuleList *kept) {
    if (kept->ranges_only) {
      if (!kept->may_have_errors && kept->limit.empty()) return 0;
      RuleList &suspects = *kept->suspects;
      suspects.sources = kept->sources;
      suspects.limit = kept->limit;
      suspects.limit_place = kept->limit_place;
      return count_unshown(&suspects);
    }
    const RuleList &list = *kept;
    std::uint64_t errors = 0;
    each_finding(
        list, [&](Finding *finding, const std::string *of_rule, std::uint32_t) {
          if (run_.gate.left(finding, of_rule) == Gate::Left::in &&
              finding->severity == Severity::error) {
            ++errors;
          }
        });
    run_.gate.tell_hidden_errors(run_.sources.list_names(list));
    if (errors == 0) return 0;
    run_.gate.complain(run_.sources.list_names(list) + ": " +
                       count_of(errors, "error", "errors") + " that " +
                       unshowing_option(run_.options) +
                       " does not show; run without it to see " +
                       (errors == 1 ? "it" : "them"));
    return errors;
  }

  // Each line of each address file, against each list.
  void answer_files(const std::vector<KeptList> &lists) {
    std::vector<std::unique_ptr<AddressIndex>> indexes;
    indexes.reserve(lists.size());
    for (const KeptList &kept : lists) {
      indexes.push_back(
          kept.verdicts ? nullptr : std::make_unique<AddressIndex>(kept.list));
    }
    for (const std::uint32_t source : run_.sources.address_sources()) {
      LineReader reader(run_.sources.all()[source].name, LineKind::address);
      for (Line line{}; reader.next(&line);) {
        if (line.text.empty()) continue;
        const AddressText address{std::string(line.text),
                                  line.reading,
                                  line.cut,
                                  {source, line.number},
                                  true};
        for (std::uint32_t i = 0; i < lists.size(); ++i) {
          answer(lists[i].verdicts ? verdict_of(i, *lists[i].verdicts, address)
                                   : answer_of(i, lists[i].list, *indexes[i],
                                               address, detail()));
        }
      }
      if (!reader.error().empty()) {
        run_.gate.complain(quoted(run_.sources.all()[source].name) + ": " +
                           reader.error());
      }
    }
  }

  const RunContext &run_;
};

}  // namespace

void run_check(const RunContext &run) {
  CheckPipeline(run).check();
}

}  // namespace netmask_check
