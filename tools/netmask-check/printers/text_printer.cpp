// The text report: FILE:LINE: lines, as editors and build tools read them.
#include "printers.h"

#include <string>
#include "text.h"

namespace netmask_check {
namespace {

std::string range_text(const Explanation &explained) {
  std::string text(DottedText(explained.network, explained.length).view());
  text += ": ";
  text += DottedText(explained.first).view();
  text += " to ";
  text += DottedText(explained.last).view();
  text += " (";
  add_count(&text, explained.addresses(), "address", "addresses");
  return text + ")";
}

void add_block(std::string *out, const Block &block) {
  *out += DottedText(block.network, block.length).view();
  *out += " (";
  add_count(out, block.size(), "address", "addresses");
  *out += ')';
}

// Each override builds whole lines, newline included, and hands them to write(). State passes
// between calls in summary_prefix_, which summary() sets for summary_block(); line_ is only a
// buffer that each user starts afresh.
class TextPrinter final : public Printer {
 public:
  using Printer::Printer;

  // A rule that allows nothing has no first or last address worth showing, so it gets its own line
  // before range_text() is reached.
  void rule(const RuleRange &rule) override {
    const Explanation &explained = rule.explained;
    if (!explained.allows) {
      write(where(rule.place) + ": " + quoted(rule.text) + " allows nothing\n");
      return;
    }
    write(where(rule.place) + ": " + quoted(rule.text) + " allows " +
          range_text(explained) + "\n");
  }

  void finding(const Finding &finding, const std::string * /*text*/) override {
    const KindInfo &info = about(finding.kind);
    line_.clear();
    add_where(finding.place);
    line_ += ": ";
    line_ += severity_name(finding.severity);
    line_ += ": ";
    line_ += finding.message;
    line_ += " [";
    line_ += info.name;
    line_ += "]\n";
    write(line_);
  }

  // The first three counts are written even when they are 0; the later parts appear only when they
  // have something to tell.
  void tally(const Tally &tally) override {
    write(list_name(tally.sources) + ": " +
          count_of(tally.errors, "error", "errors") + ", " +
          count_of(tally.warnings, "warning", "warnings") + ", " +
          count_of(tally.rules, "rule", "rules") +
          (tally.allowed_by_comments > 0
               ? ", " + std::to_string(tally.allowed_by_comments) +
                     " allowed by comments"
               : "") +
          (tally.hidden_errors > 0
               ? ", " + count_of(tally.hidden_errors, "error", "errors") +
                     " hidden by --hide"
               : "") +
          (tally.allows_everything ? "; it allows every address" : "") + "\n");
  }

  void answer(const Answer &answer) override {
    std::string line = answer.from_file
                           ? where(answer.at) + ": " + quoted(answer.text)
                           : "address " + quoted(answer.text);
    // A line_bytes of 0 means that the text is shown whole, so there is no size to mention.
    if (answer.line_bytes > 0) {
      line += " (the line has " + std::to_string(answer.line_bytes) +
              " bytes, shown cut)";
    }
    // A text that is no plain quad says what it reads as.
    if (answer.reads && !answer.plain) {
      line += " (read as " + dotted(answer.value) + ")";
    }
    line += " in " + list_name(answer.list_sources) + ": ";
    // The order of these tests matters: a list in which no rule reads is told of before a text
    // that is no address, so when both hold, the reason given is the list's.
    if (answer.allowed) {
      line += "allowed by " + named(answer.allowed_by);
      if (!answer.reads) line += ", which allows texts that are no address";
      if (!answer.library_writes.empty()) {
        line += "; the rules before it write: " + answer.library_writes;
      }
    } else if (answer.no_rule_reads) {
      line +=
          "denied, as no rule reads; the library writes each rule's own "
          "line, and none for the address";
    } else if (!answer.reads) {
      line +=
          "denied, as no address; the library writes: " + answer.library_writes;
    } else {
      line += "denied, no rule allows it";
    }
    write(line + "\n");
  }

  // Must come before the summary_block() calls for the same list, as it stores the prefix that
  // they start their lines with.
  void summary(const Summary &summary) override {
    summary_prefix_ = list_name(summary.sources) + ": summary: ";
    write(summary_prefix_ + "the list allows " +
          count_of(summary.count.blocks, "block", "blocks") + ", " +
          count_of(summary.count.addresses, "address", "addresses") +
          (summary.all_texts ? ", and texts that are no address" : "") + "\n");
  }

  void summary_block(const Summary & /*summary*/, const Block &block) override {
    line_ = summary_prefix_;
    add_block(&line_, block);
    line_ += '\n';
    write(line_);
  }

  void diff(const Diff &diff) override {
    for (const DiffSide *side : {&diff.older, &diff.newer}) {
      // A diff in which neither side allows everything writes nothing here.
      if (!side->allows_everything) continue;
      write("diff: " + list_name(side->sources) +
            " allows every address, and texts that are no address, by " +
            named(side->all_texts_rule) + "\n");
    }
  }

  // With added set, the newer list is the one that allows and the older the one that does not;
  // otherwise the two swap, and the count comes from diff.removed.
  void diff_side(const Diff &diff, bool added) override {
    const std::string older = list_name(diff.older.sources);
    const std::string newer = list_name(diff.newer.sources);
    const BlockCount &count = added ? diff.added : diff.removed;
    write("diff: " + (added ? newer : older) + " allows and " +
          (added ? older : newer) +
          " does not: " + count_of(count.blocks, "block", "blocks") + ", " +
          count_of(count.addresses, "address", "addresses") + "\n");
  }

  // Appended to one line kept from call to call, which a diff of a million
  // blocks writes with no allocation of its own for most of them.
  void diff_block(const Diff & /*diff*/, const DiffBlock &block) override {
    line_.assign(block.added ? "diff: + " : "diff: - ");
    add_block(&line_, block.block);
    for (std::size_t i = 0; i < block.by.size(); ++i) {
      // "and" goes before the last name only when block.by holds every rule. Two of two rules give
      // ", by A and B"; three of five give ", by A, B, C and 2 other rules", where the "and"
      // belongs to the count.
      const bool last =
          i + 1 == block.by.size() && block.rules == block.by.size();
      line_ += i == 0 ? ", by " : last ? " and " : ", ";
      add_named(block.by[i]);
    }
    // The test also guards the subtraction below, which is reached only when more rules exist than
    // are named.
    if (block.rules > block.by.size()) {
      line_ += " and ";
      add_count(&line_, block.rules - block.by.size(), "other rule",
                "other rules");
    }
    line_ += '\n';
    write(line_);
  }

  void baseline(const std::string &name, std::uint64_t known,
                std::uint64_t gone) override {
    write(place_name(name) +
          ": baseline: " + count_of(known, "finding", "findings") +
          " known and left out, " + std::to_string(gone) + " gone\n");
  }

  // The sign tells the side: above 0 the newer list gained such texts, below 0 the older one had
  // them, and 0 writes nothing.
  void diff_end(const Diff &diff) override {
    if (diff.texts_that_are_no_address == 0) return;
    const bool added = diff.texts_that_are_no_address > 0;
    const DiffSide &side = added ? diff.newer : diff.older;
    write(std::string("diff: ") + (added ? "+ " : "- ") +
          "texts that are no address, by " + named(side.all_texts_rule) + "\n");
  }

 private:
  std::string where(Place place) const {
    const std::string &name = source_name(place.source);
    return place.line == 0 ? name : name + ":" + std::to_string(place.line);
  }

  std::string named(const RuleName &rule) const {
    return where(rule.place) + " " + quoted(rule.text);
  }

  // The same form as where(), appended to line_ without a temporary string. The two must change
  // together, or findings and diff blocks would show places differently from the other lines.
  void add_where(Place place) {
    line_ += source_name(place.source);
    if (place.line == 0) return;
    line_ += ':';
    add_number(&line_, place.line);
  }

  // The form of named(), for callers that have already started line_.
  void add_named(const RuleName &rule) {
    add_where(rule.place);
    line_ += ' ';
    add_quoted(&line_, rule.text);
  }

  // The call is qualified because this member hides the namespace's function of the same name.
  std::string list_name(const std::vector<std::uint32_t> &list) const {
    return netmask_check::list_name(list, sources());
  }

  // Holds no meaning between calls: whoever uses it clears or assigns it first, which keeps its
  // capacity for the next line.
  std::string line_;
  std::string summary_prefix_;  // of the summary whose blocks these are
};

}  // namespace

std::unique_ptr<Printer> text_printer(std::FILE *out,
                                      const std::vector<Source> &sources) {
  return std::make_unique<TextPrinter>(out, sources);
}

}  // namespace netmask_check
