#include "run.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "analysis.h"
#include "baseline.h"
#include "input.h"
#include "lists.h"
#include "map_analysis.h"
#include "printers.h"
#include "text.h"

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
    case Format::text:
      break;
  }
  return text_printer(out, sources);
}

class Runner {
 public:
  Runner(const Options &options, std::FILE *out, std::FILE *err)
      : options_(options), err_(err) {
    add_sources(options.files, &rule_sources_);
    if (!options.rules.empty()) {
      command_line_ = add_source(command_line_name);
      rule_sources_.push_back(command_line_);
    }
    add_sources(options.address_files, &address_sources_);
    add_sources(options.old_files, &old_sources_);
    add_sources(options.new_files, &new_sources_);
    printer_ = printer_for(options.format, out, sources_);
  }

  int run() {
    if (!options_.baseline.empty()) {
      baseline_ = std::make_unique<Baseline>(options_.baseline);
      if (!baseline_->error().empty()) {
        complain(quoted(options_.baseline) + ": " + baseline_->error());
        return status_;
      }
      if (baseline_->written_by_2_0()) {
        complain(quoted(options_.baseline) +
                 ": it knows a line too long to keep by its first 64 bytes "
                 "alone, as netmask-check 2.0 wrote it, and no longer by what "
                 "the line allows: write the baseline again");
      }
    }
    printer_->begin();
    if (options_.mode == Options::Mode::diff) {
      diff();
    } else {
      check();
    }
    if (baseline_ != nullptr) {
      printer_->baseline(options_.baseline, baseline_->known(),
                         baseline_->gone());
    }
    printer_->end();
    if (!printer_->written()) {
      complain("can't write the report: " + std::string(std::strerror(errno)));
      return 2;
    }
    return status_;
  }

 private:
  std::uint32_t add_source(const std::string &name) {
    sources_.push_back({name});
    return static_cast<std::uint32_t>(sources_.size() - 1);
  }

  // A file named as the rules given as arguments are is told apart from
  // them by a step of the path that names the same file.
  void add_sources(const std::vector<std::string> &names,
                   std::vector<std::uint32_t> *sources) {
    for (const std::string &name : names) {
      sources->push_back(
          add_source(name == command_line_name ? "./" + name : name));
    }
  }

  void complain(const std::string &message) {
    complain_to(err_, message);
    worst(2);
  }

  void worst(int status) {
    if (status > status_) status_ = status;
  }

  // What keeps a finding out of a run, if anything does.
  enum class Left { in, hidden, by_comment, by_baseline };

  // Whether FINDING, of the rule TEXT or of none, is left in: as --hide,
  // the allow comments (unless --no-allow-comments) and the baseline leave
  // it. If so, with the severity that --error gives it. An error that
  // --hide keeps out is counted, to be said.
  Left left(Finding *finding, const std::string *text) {
    if (options_.hidden.count(finding->kind) != 0) {
      if (finding->severity == Severity::error) ++hidden_errors_[finding->kind];
      return Left::hidden;
    }
    if (finding->allowed_by_comment && !options_.no_allow_comments) {
      return Left::by_comment;
    }
    if (baseline_ != nullptr) {
      const std::string kind = about(finding->kind).name;
      const std::string escaped_text = text != nullptr ? escaped(*text) : "";
      if (baseline_->take(
              kind, escaped(sources_[finding->place.source].name),
              Baseline::key(kind, text != nullptr ? &escaped_text : nullptr,
                            finding->message))) {
        return Left::by_baseline;
      }
    }
    if (options_.errors.count(finding->kind) != 0) {
      finding->severity = Severity::error;
    }
    return Left::in;
  }

  // Whether FINDING is left in, and then counts toward the run's status,
  // where a warning of a diff's counts for nothing, and with --fail-on=error
  // no warning does. A printer that tells what was kept out, and why, is
  // told of what a comment or the baseline kept out.
  bool counts(Finding *finding, const std::string *text) {
    switch (left(finding, text)) {
      case Left::by_comment:
        printer_->kept_out(*finding, text, KeptOut::by_comment);
        return false;
      case Left::by_baseline:
        printer_->kept_out(*finding, text, KeptOut::by_baseline);
        return false;
      case Left::hidden:
        return false;
      case Left::in:
        break;
    }
    if (finding->severity == Severity::error) {
      worst(2);
    } else if (options_.mode != Options::Mode::diff &&
               options_.fail_on_warnings) {
      worst(1);
    }
    return true;
  }

  // How many errors --hide kept out of the list just looked at, said on
  // the standard error, where it fails nothing; then counted anew.
  std::uint64_t tell_hidden_errors(const std::string &list_name) {
    std::uint64_t count = 0;
    std::string names;
    for (const auto &[kind, errors] : hidden_errors_) {
      count += errors;
      names += std::string(names.empty() ? "" : ",") + about(kind).name;
    }
    hidden_errors_.clear();
    if (count > 0) {
      complain_to(err_, list_name + ": " + count_of(count, "error", "errors") +
                            " hidden by --hide=" + names);
    }
    return count;
  }

  // Whether ANSWER is one that --allowed-only or --denied-only writes.
  bool written(const Answer &answer) const {
    switch (options_.answers) {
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
    return printer_->renders().lines_as_read ? Detail::verdict : Detail::whole;
  }

  void answer(const Answer &answer) {
    if (!written(answer)) return;
    // A line too long to keep can't be written as it was read, and a
    // line cut short would be another line.
    if (printer_->renders().lines_as_read && answer.line_bytes > 0) {
      complain(place_name(sources_[answer.at.source].name) + ":" +
               std::to_string(answer.at.line) + ": a line of " +
               std::to_string(answer.line_bytes) +
               " bytes, too long to keep, is left out of the lines");
      return;
    }
    // Only an --address can hold a newline, which would write it as two
    // lines: one line read is one written, or none.
    if (printer_->renders().lines_as_read &&
        answer.text.find('\n') != std::string::npos) {
      complain("--address " + quoted(answer.text) +
               " holds a newline, and is left out of the lines, where it "
               "would be two");
      return;
    }
    printer_->answer(answer);
  }

  // How a source was read into a list: whole, up to the list's limit, after
  // which it and the sources after it are read no further, or not at all.
  enum class Read { whole, full, unreadable };

  // Reads SOURCE into LIST, or says why it can't. A list that reaches a
  // limit keeps what it read, and reads no further; the limit is said
  // where the list is reported.
  Read read(std::uint32_t source, RuleList *list) {
    if (!list->limit.empty()) return Read::full;
    if (options_.most_rules != 0) list->most = options_.most_rules;
    list->sources.push_back(source);
    if (source == command_line_) {
      std::uint64_t number = 0;
      for (const std::string &rule : options_.rules) {
        if (!list->add_rule(source, ++number, rule)) return Read::full;
      }
      return Read::whole;
    }
    LineReader reader(sources_[source].name, LineKind::rule);
    for (Line line{}; reader.next(&line);) {
      if (!list->add_line(source, line)) return Read::full;
    }
    if (reader.error().empty()) return Read::whole;
    complain(quoted(sources_[source].name) + ": " + reader.error());
    return Read::unreadable;
  }

  // A limit that a list reached, where no finding says so.
  void complain_of_limit(const RuleList &list) {
    if (list.limit.empty()) return;
    complain(place_name(sources_[list.limit_place.source].name) + ":" +
             std::to_string(list.limit_place.line) + ": the list has reached " +
             list.limit + "; netmask-check reads no further");
  }

  std::vector<std::vector<std::uint32_t>> lists_asked_for() const {
    if (options_.one_list) return {rule_sources_};
    std::vector<std::vector<std::uint32_t>> lists;
    for (const std::uint32_t source : rule_sources_) lists.push_back({source});
    return lists;
  }

  // A list kept for the answers of address files: whole, or, where only
  // verdicts are asked of it, as what it allows.
  struct KeptList {
    RuleList list;
    std::unique_ptr<VerdictIndex> verdicts;
  };

  void check() {
    const bool keep_lists = !options_.address_files.empty();
    std::vector<KeptList> kept;
    const auto lists = lists_asked_for();
    for (std::uint32_t index = 0; index < lists.size(); ++index) {
      RuleList list;
      list.ranges_only = ranges_only();
      if (list.ranges_only) list.suspects = std::make_unique<RuleList>();
      // The page names each cell's rules, as they are read.
      std::unique_ptr<CellNamer> names;
      if (options_.format == Format::html) {
        names = std::make_unique<CellNamer>(grid());
        list.told = names.get();
      }
      bool any_read = false;
      for (const std::uint32_t source : lists[index]) {
        any_read = read(source, &list) != Read::unreadable || any_read;
      }
      // A list none of whose sources could be read has only its errors.
      if (!any_read) continue;
      list.shrink();
      // Merged before the list may be read again for its errors, so that
      // its ranges are never held twice.
      std::unique_ptr<VerdictIndex> verdicts;
      if (list.ranges_only && answers_asked()) {
        verdicts = std::make_unique<VerdictIndex>(&list);
      }
      // Only the report has findings, and one of them tells of a limit.
      const bool reported =
          !options_.summary_only && printer_->renders().findings;
      if (reported) {
        report(index, list);
      } else {
        complain_of_limit(list);
        count_unshown(&list);
      }
      if (options_.summary || options_.summary_only) summary(index, &list);
      if (is_map(options_.format)) draw_map(&list, names.get());
      if (!options_.addresses.empty()) {
        answer_arguments(index, list, verdicts.get());
      }
      if (keep_lists) kept.push_back({std::move(list), std::move(verdicts)});
    }
    if (keep_lists) answer_files(kept);
  }

  // Each --address, against one list, whole or as VERDICTS.
  void answer_arguments(std::uint32_t index, const RuleList &list,
                        const VerdictIndex *verdicts) {
    const std::unique_ptr<AddressIndex> addresses =
        verdicts != nullptr ? nullptr : std::make_unique<AddressIndex>(list);
    std::uint64_t number = 0;
    for (const std::string &given : options_.addresses) {
      const AddressText address{
          given, given, 0, {command_line_, ++number}, false};
      answer(verdicts != nullptr
                 ? verdict_of(index, *verdicts, address)
                 : answer_of(index, list, *addresses, address, detail()));
    }
  }

  MapGrid grid() const {
    return MapGrid::of(options_.map_network, options_.map_length);
  }

  void draw_map(RuleList *list, const CellNamer *names) {
    list->told = nullptr;
    const Allowed allowed =
        list->ranges_only ? take_allowed(list) : allowed_by(*list);
    printer_->map(map_of(grid(), allowed.ranges, list->sources, list, names));
  }

  void summary(std::uint32_t index, RuleList *list) {
    const Allowed allowed = take_allowed(list);
    const Summary summary{index, list->sources, count_blocks(allowed.ranges),
                          allowed.all_texts};
    printer_->summary(summary);
    each_block(allowed.ranges, [&](const Block &block) {
      printer_->summary_block(summary, block);
    });
  }

  // The findings of a list, each rule's range before them with --ranges,
  // and its tally.
  void report(std::uint32_t index, const RuleList &list) {
    Tally tally{index, list.sources, list.size(), 0, 0, 0};
    std::uint32_t ranged = 0;
    const auto ranges_up_to = [&](std::uint32_t end) {
      for (; options_.ranges && ranged < end; ++ranged) {
        printer_->rule(
            {list.place(ranged), list.text(ranged), list.explanation(ranged)});
      }
    };
    each_finding(list, [&](Finding *finding, const std::string *of_rule,
                           std::uint32_t rule) {
      if (rule != no_rule) ranges_up_to(rule + 1);
      if (finding->allowed_by_comment) ++tally.allowed_by_comments;
      tally.allows_everything =
          tally.allows_everything || allows_everything(*finding);
      if (!counts(finding, of_rule)) return;
      ++(finding->severity == Severity::error ? tally.errors : tally.warnings);
      printer_->finding(*finding, of_rule);
    });
    ranges_up_to(static_cast<std::uint32_t>(list.size()));
    tally.hidden_errors = tell_hidden_errors(list_names(list));
    printer_->tally(tally);
  }

  static bool allows_everything(const Finding &finding) {
    return finding.kind == Kind::allows_all ||
           finding.kind == Kind::hidden_allows_all;
  }

  // Each finding of LIST, with its rule's text where it has one, to EACH;
  // the allow comments are none of the run's with --no-allow-comments.
  template <typename Each>
  void each_finding(const RuleList &list, const Each &each) {
    find(list, sources_, [&](const Finding &found, std::uint32_t rule) {
      if (options_.no_allow_comments && found.kind == Kind::unused_allow) {
        return;
      }
      Finding finding = found;
      if (options_.no_allow_comments) finding.allowed_by_comment = false;
      const std::string text = rule != no_rule ? list.text(rule) : "";
      each(&finding, rule != no_rule ? &text : nullptr, rule);
    });
  }

  bool answers_asked() const {
    return !options_.addresses.empty() || !options_.address_files.empty();
  }

  // Whether a list may be kept as its ranges alone: the summary alone is
  // asked of it, or answers that name no rule, and --error makes no finding
  // an error that a rule's range can't rule out.
  bool ranges_only() const {
    const bool summary_alone = options_.summary_only && !answers_asked();
    const bool verdicts_alone = printer_->renders().lines_as_read;
    // A picture of what the list allows, with no rule named in it.
    const bool picture_alone = is_map(options_.format);
    return (summary_alone || verdicts_alone || picture_alone) &&
           options_.errors.empty();
  }

  // A mode that prints no finding still counts the errors that a report
  // would show, says on stderr how many it left unshown, and fails. A list
  // kept as its ranges has them among the rules that it kept whole as it
  // read them, each of which may have one, and its limit.
  void count_unshown(RuleList *kept) {
    if (kept->ranges_only) {
      if (!kept->may_have_errors && kept->limit.empty()) return;
      RuleList &suspects = *kept->suspects;
      suspects.sources = kept->sources;
      suspects.limit = kept->limit;
      suspects.limit_place = kept->limit_place;
      count_unshown(&suspects);
      return;
    }
    const RuleList &list = *kept;
    std::uint64_t errors = 0;
    each_finding(
        list, [&](Finding *finding, const std::string *of_rule, std::uint32_t) {
          if (left(finding, of_rule) == Left::in &&
              finding->severity == Severity::error) {
            ++errors;
          }
        });
    tell_hidden_errors(list_names(list));
    if (errors == 0) return;
    complain(list_names(list) + ": " + count_of(errors, "error", "errors") +
             " that " +
             (options_.summary_only ? std::string("--summary-only")
                                    : format_option(options_.format)) +
             " does not show; run without it to see " +
             (errors == 1 ? "it" : "them"));
  }

  std::string list_names(const RuleList &list) const {
    std::vector<std::string> place_names;
    place_names.reserve(sources_.size());
    for (const Source &source : sources_) {
      place_names.push_back(place_name(source.name));
    }
    return list_name(list.sources, place_names);
  }

  // Each line of each address file, against each list.
  void answer_files(const std::vector<KeptList> &lists) {
    std::vector<std::unique_ptr<AddressIndex>> indexes;
    indexes.reserve(lists.size());
    for (const KeptList &kept : lists) {
      indexes.push_back(
          kept.verdicts ? nullptr : std::make_unique<AddressIndex>(kept.list));
    }
    for (const std::uint32_t source : address_sources_) {
      LineReader reader(sources_[source].name, LineKind::address);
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
        complain(quoted(sources_[source].name) + ": " + reader.error());
      }
    }
  }

  // --diff: both sides as lists, what each allows that the other does not,
  // which rules let each block in, and the findings of NEW that OLD lacks.
  void diff() {
    RuleList older;
    RuleList newer;
    bool read_both = true;
    for (const std::uint32_t source : old_sources_) {
      read_both = read(source, &older) != Read::unreadable && read_both;
    }
    for (const std::uint32_t source : new_sources_) {
      read_both = read(source, &newer) != Read::unreadable && read_both;
    }
    if (!read_both) return;
    // The blocks are those of what was read; a limit fails the diff.
    complain_of_limit(older);
    complain_of_limit(newer);
    draw_diff(older, newer);
    // An error that the change brings fails the diff, as an error of a
    // check does, whether or not it widens. The old side is needed no more
    // once its findings are known.
    const KnownFindings known(older, sources_);
    older = RuleList();
    std::uint64_t unshown = 0;
    find_new(
        known, newer, sources_, [&](const Finding &found, std::uint32_t rule) {
          Finding finding = found;
          if (options_.no_allow_comments) {
            finding.allowed_by_comment = false;
          }
          const std::string text = rule != no_rule ? newer.text(rule) : "";
          const std::string *of_rule = rule != no_rule ? &text : nullptr;
          if (!counts(&finding, of_rule)) return;
          // A gate on widening shows the blocks and errors alone.
          if (options_.only_widening && finding.severity != Severity::error) {
            return;
          }
          if (!printer_->renders().findings) {
            unshown += finding.severity == Severity::error ? 1 : 0;
          }
          printer_->finding(finding, of_rule);
        });
    tell_hidden_errors(list_names(newer));
    if (unshown > 0) {
      complain(list_names(newer) + ": " + count_of(unshown, "error", "errors") +
               " that the change brings, which " +
               format_option(options_.format) +
               " does not show; run without "
               "it to see " +
               (unshown == 1 ? "it" : "them"));
    }
  }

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
                                removed, options_.only_widening);
    // What each side allows is in the blocks now, but for a map's shades.
    std::vector<Range>().swap(old_allows.ranges);
    if (!is_map(options_.format)) std::vector<Range>().swap(new_allows.ranges);
    printer_->diff(change);
    printer_->diff_side(change, true);
    each_diff_block(change, true, newer, added, [&](const DiffBlock &block) {
      printer_->diff_block(change, block);
    });
    newer.forget_range_order();
    if (!change.only_widening) {
      printer_->diff_side(change, false);
      each_diff_block(
          change, false, older, removed,
          [&](const DiffBlock &block) { printer_->diff_block(change, block); });
    }
    printer_->diff_end(change);
    if (is_map(options_.format)) {
      printer_->map(
          map_of_change(grid(), older, newer, new_allows.ranges, added,
                        change.only_widening ? std::vector<Range>() : removed));
    }
    // A gate on widening passes a change that only narrows.
    worst((change.only_widening ? change.widens() : !change.same) ? 1 : 0);
  }

  const Options &options_;
  std::FILE *err_;
  std::vector<Source> sources_;
  std::uint32_t command_line_ = no_rule;
  // The sources of each kind, in the order the command line gives them.
  std::vector<std::uint32_t> rule_sources_;
  std::vector<std::uint32_t> address_sources_;
  std::vector<std::uint32_t> old_sources_;
  std::vector<std::uint32_t> new_sources_;
  std::unique_ptr<Printer> printer_;
  std::unique_ptr<Baseline> baseline_;
  std::map<Kind, std::uint64_t> hidden_errors_;
  int status_ = 0;
};

}  // namespace

int run(const Options &options, std::FILE *out, std::FILE *err) {
  Runner runner(options, out, err);
  const int status = runner.run();
  if (std::fflush(out) != 0) {
    complain_to(err,
                "can't write the report: " + std::string(std::strerror(errno)));
    return 2;
  }
  return status;
}

void complain_to(std::FILE *err, const std::string &message) {
  (void)std::fputs(("netmask-check: " + message + "\n").c_str(), err);
}

}  // namespace netmask_check
