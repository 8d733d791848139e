#include "run.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "analysis.h"
#include "input.h"
#include "lists.h"
#include "printer.h"
#include "text.h"

namespace netmask_check {
namespace {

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
    printer_->begin();
    if (options_.mode == Options::Mode::diff) {
      diff();
    } else {
      check();
    }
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

  void add_sources(const std::vector<std::string> &names,
                   std::vector<std::uint32_t> *sources) {
    for (const std::string &name : names) sources->push_back(add_source(name));
  }

  void complain(const std::string &message) {
    complain_to(err_, message);
    worst(2);
  }

  void worst(int status) {
    if (status > status_) status_ = status;
  }

  // Reads SOURCE into LIST, or says why it can't. A list that reaches a
  // limit keeps what it read, and reads no further.
  bool read(std::uint32_t source, RuleList *list) {
    if (!list->limit.empty()) return false;
    list->sources.push_back(source);
    if (source == command_line_) {
      std::uint64_t number = 0;
      for (const std::string &rule : options_.rules) {
        if (!list->add_rule(source, ++number, rule)) return true;
      }
      return true;
    }
    LineReader reader(sources_[source].name, LineKind::rule);
    for (Line line{}; reader.next(&line);) {
      if (!list->add_line(source, line)) return true;
    }
    if (reader.error().empty()) return true;
    complain(quoted(sources_[source].name) + ": " + reader.error());
    return false;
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

  void check() {
    const bool keep_lists = !options_.address_files.empty();
    std::vector<RuleList> kept;
    const auto lists = lists_asked_for();
    for (std::uint32_t index = 0; index < lists.size(); ++index) {
      RuleList list;
      // Answers need each rule's record, whatever else the mode leaves out.
      list.ranges_only = options_.summary_only && options_.addresses.empty() &&
                         options_.address_files.empty();
      bool any_read = false;
      for (const std::uint32_t source : lists[index]) {
        any_read = read(source, &list) || any_read;
      }
      // A list none of whose sources could be read has only its errors.
      if (!any_read) continue;
      list.shrink();
      if (options_.summary_only) complain_of_limit(list);
      if (!options_.summary_only) report(index, list);
      if (options_.summary || options_.summary_only) summary(index, &list);
      if (!options_.addresses.empty()) {
        const AddressIndex addresses(list);
        std::uint64_t number = 0;
        for (const std::string &address : options_.addresses) {
          printer_->answer(answer_of(index, list, addresses, address, address,
                                     {command_line_, ++number}, false));
        }
      }
      if (keep_lists) kept.push_back(std::move(list));
    }
    if (keep_lists) answer_files(kept);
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
    Tally tally{index, list.sources, list.size(), 0, 0};
    std::uint32_t ranged = 0;
    const auto ranges_up_to = [&](std::uint32_t end) {
      for (; options_.ranges && ranged < end; ++ranged) {
        printer_->rule(
            {list.place(ranged), list.text(ranged), list.explanation(ranged)});
      }
    };
    find(list, sources_, [&](const Finding &finding, std::uint32_t rule) {
      if (rule != no_rule) ranges_up_to(rule + 1);
      if (options_.hidden.count(finding.kind) != 0) return;
      const bool error = about(finding.kind).severity == Severity::error;
      ++(error ? tally.errors : tally.warnings);
      worst(error ? 2 : 1);
      const std::string text = rule != no_rule ? list.text(rule) : "";
      printer_->finding(finding, rule != no_rule ? &text : nullptr);
    });
    ranges_up_to(static_cast<std::uint32_t>(list.size()));
    printer_->tally(tally);
  }

  // The answer for the address TEXT, which reads as READING: the text
  // itself, or what a line too long to keep reads as.
  static Answer answer_of(std::uint32_t index, const RuleList &list,
                          const AddressIndex &addresses,
                          const std::string &text, std::string_view reading,
                          Place at, bool from_file) {
    Answer answer;
    answer.from_file = from_file;
    answer.at = at;
    answer.text = text;
    answer.list = index;
    answer.list_sources = list.sources;
    answer.reads = read_address(reading, &answer.value);
    const std::uint32_t rule = answer.reads
                                   ? addresses.first_allowing(answer.value)
                                   : addresses.first_allowing_all();
    answer.allowed = rule != no_rule;
    if (answer.allowed) {
      answer.by_a_rule = true;
      answer.allowed_by = {list.place(rule), list.text(rule)};
    }
    answer.no_rule_reads = addresses.first_reading() == no_rule &&
                           addresses.first_allowing_all() == no_rule;
    answer.library_writes = address_line_written(addresses, reading, text);
    return answer;
  }

  // Each line of each address file, against each list.
  void answer_files(const std::vector<RuleList> &lists) {
    std::vector<AddressIndex> indexes;
    indexes.reserve(lists.size());
    for (const RuleList &list : lists) indexes.emplace_back(list);
    for (const std::uint32_t source : address_sources_) {
      LineReader reader(sources_[source].name, LineKind::address);
      for (Line line{}; reader.next(&line);) {
        if (line.text.empty()) continue;
        const std::string text(line.text);
        for (std::uint32_t i = 0; i < lists.size(); ++i) {
          printer_->answer(answer_of(i, lists[i], indexes[i], text,
                                     line.reading, {source, line.number},
                                     true));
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
      read_both = read(source, &older) && read_both;
    }
    for (const std::uint32_t source : new_sources_) {
      read_both = read(source, &newer) && read_both;
    }
    if (!read_both) return;
    // The blocks are those of what was read; a limit fails the diff.
    complain_of_limit(older);
    complain_of_limit(newer);
    const Allowed old_allows = allowed_by(older);
    const Allowed new_allows = allowed_by(newer);
    const std::vector<Range> added =
        difference(new_allows.ranges, old_allows.ranges);
    const std::vector<Range> removed =
        difference(old_allows.ranges, new_allows.ranges);
    Diff diff;
    diff.older = side(older, old_allows);
    diff.newer = side(newer, new_allows);
    diff.added = count_blocks(added);
    diff.removed = count_blocks(removed);
    diff.texts_that_are_no_address =
        new_allows.all_texts == old_allows.all_texts ? 0
        : new_allows.all_texts                       ? 1
                                                     : -1;
    printer_->diff(diff);
    diff_blocks(diff, true, newer, added);
    diff_blocks(diff, false, older, removed);
    printer_->diff_end(diff);
    worst(diff.same() ? 0 : 1);
    new_findings(older, newer);
  }

  static DiffSide side(const RuleList &list, const Allowed &allowed) {
    DiffSide side;
    side.sources = list.sources;
    side.allows_everything = allowed.all_texts;
    const std::uint32_t all = first_of_length_zero(list);
    if (all != no_rule) side.all_texts_rule = {list.place(all), list.text(all)};
    return side;
  }

  // The blocks of RANGES, each with the rules of LIST that let it in.
  void diff_blocks(const Diff &diff, bool added, const RuleList &list,
                   const std::vector<Range> &ranges) {
    printer_->diff_side(diff, added);
    LettingIn letting_in(list);
    DiffBlock named{added, {}, {}, 0};  // its strings' room kept throughout
    each_block(ranges, [&](const Block &block) {
      const Letting letting = letting_in.of(block);
      named.block = block;
      named.rules = letting.count;
      named.by.resize(letting.rules.size());
      for (std::size_t i = 0; i < letting.rules.size(); ++i) {
        named.by[i].place = list.place(letting.rules[i]);
        list.assign_text(letting.rules[i], &named.by[i].text);
      }
      printer_->diff_block(diff, named);
    });
  }

  // Findings of NEW that OLD has not. They are told apart by 64-bit keys:
  // of a finding of where a rule lies, made of the ranges of the two rules,
  // and of any other, of its rule's text and message. Two findings whose
  // keys collide would hide one of NEW's; the blocks are exact whatever
  // hides. The keys of NEW's findings of where rules lie are sorted and
  // merged with OLD's, where a lookup of each would wait on memory.
  void new_findings(const RuleList &older, const RuleList &newer) {
    std::vector<std::uint64_t> known;
    {
      std::vector<CoverageKey> keys;
      const Coverage coverage = coverage_of(older, &keys);
      for (const CoverageKey &key : keys) known.push_back(key.key);
      find(
          older, coverage, sources_,
          [&](const Finding &finding, std::uint32_t rule) {
            if (!finding.names_another) {
              known.push_back(finding_key(finding, older, rule));
            }
          },
          false);
    }
    std::sort(known.begin(), known.end());
    std::vector<CoverageKey> keys;
    const Coverage coverage = coverage_of(newer, &keys);
    std::sort(keys.begin(), keys.end(),
              [](const CoverageKey &a, const CoverageKey &b) {
                return a.key < b.key;
              });
    std::vector<bool> old_had(newer.size(), false);
    auto at = known.begin();
    for (const CoverageKey &key : keys) {
      while (at != known.end() && *at < key.key) ++at;
      old_had[key.rule] = at != known.end() && *at == key.key;
    }
    std::vector<CoverageKey>().swap(keys);
    find(
        newer, coverage, sources_,
        [&](const Finding &finding, std::uint32_t rule) {
          if (options_.hidden.count(finding.kind) != 0) return;
          if (finding.names_another
                  ? old_had[rule]
                  : std::binary_search(known.begin(), known.end(),
                                       finding_key(finding, newer, rule))) {
            return;
          }
          // An error that the change brings fails the diff, as an error
          // of a check does.
          if (about(finding.kind).severity == Severity::error) worst(2);
          Finding described = finding;
          describe(&described, newer, sources_);
          const std::string text = rule != no_rule ? newer.text(rule) : "";
          printer_->finding(described, rule != no_rule ? &text : nullptr);
        },
        false);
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
