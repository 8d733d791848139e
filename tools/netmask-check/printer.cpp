/*
 * Turns the events of a run into a report in one of four formats: text lines, one JSON object per
 * line, a single SARIF log, or the bare address texts. printer_for picks the class, and the caller
 * then feeds it events through the virtual methods of Printer. Each class builds its line as a
 * string and passes it to Printer::write, which stops writing after the first failure. Order
 * matters: begin comes before the other events, a summary before its blocks, and the SARIF log is
 * complete only after end. JSON events refer to sources by index, while text events use names
 * prepared once in the constructor.
 */
#include "printer.h"

#include <string>

#include "netmask.h"
#include "text.h"

namespace netmask_check {

// The vector is kept by reference, so it must outlive the printer. The display names are made here
// once, in the same order, so a source's index finds both its entry and its name; a source added
// later would have no name.
Printer::Printer(std::FILE *out, const std::vector<Source> &sources)
    : out_(out), sources_(sources) {
  for (const Source &source : sources) {
    source_names_.push_back(place_name(source.name));
  }
}

// The first short write clears written_ for good, and every later call then does nothing, so no
// output follows a gap and no later fwrite here disturbs errno. An empty text counts as written,
// as 0 equals 0. Success means only that stdio took the bytes: with a buffered stream, an error
// may first show at a flush, which is not checked here.
void Printer::write(std::string_view text) {
  if (written_) {
    written_ = std::fwrite(text.data(), 1, text.size(), out_) == text.size();
  }
}

namespace {

// These words also serve as the JSON severity and the SARIF level, so changing them changes all
// three formats. Any value but error reads as a warning.
const char *severity_name(Severity severity) {
  return severity == Severity::error ? "error" : "warning";
}

std::string range_text(std::uint32_t network, int length, std::uint32_t first,
                       std::uint32_t last) {
  // The string copies the view within this statement, while the temporary DottedText still exists;
  // a view kept for a later statement would outlive it.
  std::string text(DottedText(network, length).view());
  text += ": ";
  text += DottedText(first).view();
  text += " to ";
  text += DottedText(last).view();
  text += " (";
  add_count(&text, std::uint64_t{last} - first + 1, "address", "addresses");
  return text + ")";
}

// Appends to the caller's string rather than returning one, so that summary_block and diff_block
// can reuse line_ for each block.
void add_block(std::string *out, const Block &block) {
  *out += DottedText(block.network, block.length).view();
  *out += " (";
  add_count(out, block.size(), "address", "addresses");
  *out += ')';
}

// The report for people. Events that come in large numbers are built in line_, whose storage is
// reused; the rarer ones join temporary strings. Its one state that carries meaning between calls
// is summary_prefix_.
class TextPrinter final : public Printer {
 public:
  using Printer::Printer;

  void rule(const RuleRange &rule) override {
    const Explanation &explained = rule.explained;
    // A rule that allows nothing ends here, before its range fields are looked at.
    if (!explained.allows) {
      write(where(rule.place) + ": " + quoted(rule.text) + " allows nothing\n");
      return;
    }
    write(where(rule.place) + ": " + quoted(rule.text) + " allows " +
          range_text(explained.network, explained.length, explained.first,
                     explained.last) +
          "\n");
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

  // The three main counts are printed even when they are 0; the part on comments and the one on
  // allowing every address appear only when they apply.
  void tally(const Tally &tally) override {
    write(list_name(tally.sources) + ": " +
          count_of(tally.errors, "error", "errors") + ", " +
          count_of(tally.warnings, "warning", "warnings") + ", " +
          count_of(tally.rules, "rule", "rules") +
          (tally.allowed_by_comments > 0
               ? ", " + std::to_string(tally.allowed_by_comments) +
                     " allowed by comments"
               : "") +
          (tally.allows_everything ? "; it allows every address" : "") + "\n");
  }

  void answer(const Answer &answer) override {
    std::string line = answer.from_file
                           ? where(answer.at) + ": " + quoted(answer.text)
                           : "address " + quoted(answer.text);
    // Zero means that there is nothing to say of the line's length; otherwise the text shown is
    // only a part of the line, and the reader is told the full size.
    if (answer.line_bytes > 0) {
      line += " (the line has " + std::to_string(answer.line_bytes) +
              " bytes, shown cut)";
    }
    // A text that is no plain quad says what it reads as.
    if (answer.reads && !answer.plain) {
      line += " (read as " + dotted(answer.value) + ")";
    }
    line += " in " + list_name(answer.list_sources) + ": ";
    // The order of these cases picks the reason given. no_rule_reads is tested before reads, so in
    // a list where no rule reads, a text that is no address is still explained by the rules and
    // not by itself. The last case is thus an address that reads, in a list with at least one rule
    // that reads.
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

  void summary(const Summary &summary) override {
    // Kept for the summary_block calls that follow, so the source names are joined once per list
    // and not once per block.
    summary_prefix_ = list_name(summary.sources) + ": summary: ";
    write(summary_prefix_ + "the list allows " +
          count_of(summary.count.blocks, "block", "blocks") + ", " +
          count_of(summary.count.addresses, "address", "addresses") +
          (summary.all_texts ? ", and texts that are no address" : "") + "\n");
  }

  // Relies on the last call to summary having been for the same list, as it uses the stored prefix
  // and ignores its own summary argument. Mixing the blocks of two summaries would put them under
  // the wrong name.
  void summary_block(const Summary & /*summary*/, const Block &block) override {
    line_ = summary_prefix_;
    add_block(&line_, block);
    line_ += '\n';
    write(line_);
  }

  // Prints only the sides that allow everything, the older first, so for many diffs this writes
  // nothing. The counts come later, from diff_side.
  void diff(const Diff &diff) override {
    for (const DiffSide *side : {&diff.older, &diff.newer}) {
      if (!side->allows_everything) continue;
      write("diff: " + list_name(side->sources) +
            " allows every address, and texts that are no address, by " +
            named(side->all_texts_rule) + "\n");
    }
  }

  // The side that allows more is named first: with added true the line says that the newer list
  // allows what the older does not, and with false the two names and the counts change places.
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
    // assign replaces what the last call left in line_, so no clear is needed.
    line_.assign(block.added ? "diff: + " : "diff: - ");
    add_block(&line_, block.block);
    for (std::size_t i = 0; i < block.by.size(); ++i) {
      // "and" goes before the last named rule only when all the rules are named. With 3 named of 3
      // the line ends ", by A, B and C"; with 3 named of 5 it ends ", by A, B, C and 2 other
      // rules", where the "and" belongs to the count.
      const bool last =
          i + 1 == block.by.size() && block.rules == block.by.size();
      // The first rule is tested for before the last, so a single rule gets ", by " and not " and
      // ".
      line_ += i == 0 ? ", by " : last ? " and " : ", ";
      add_named(block.by[i]);
    }
    // The test also guards the subtraction below, which is unsigned and would wrap if rules were
    // the smaller.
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

  // The sign picks both the mark and the side whose rule is named: +1 gives "+ " and the newer
  // list, -1 gives "- " and the older. At 0 neither side differs on such texts, and nothing is
  // printed.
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

  // The same text as where gives, but appended to line_ without a temporary string. The two must
  // stay alike, or places would look different from one kind of line to another.
  void add_where(Place place) {
    line_ += source_name(place.source);
    if (place.line == 0) return;
    line_ += ':';
    add_number(&line_, place.line);
  }

  // The appending twin of named, for diff_block. The caller must already have started line_.
  void add_named(const RuleName &rule) {
    add_where(rule.place);
    line_ += ' ';
    add_quoted(&line_, rule.text);
  }

  std::string list_name(const std::vector<std::uint32_t> &list) const {
    std::string name;
    for (const std::uint32_t source : list) {
      name += (name.empty() ? "" : ", ") + source_name(source);
    }
    return name;
  }

  // Scratch space with no meaning between calls: each method that uses it must first clear or
  // assign it, or the last line would be printed again in front.
  std::string line_;
  std::string summary_prefix_;  // of the summary whose blocks these are
};

// One object to a line, each with a "type" member to tell it by, so a reader can take the output
// line by line. Sources appear as numbers, which the records from begin turn into names.
class JsonPrinter final : public Printer {
 public:
  using Printer::Printer;

  // Must run before the other events, so that a reader knows each source number before it is used.
  // The number is the position in the sources vector, the same one that Place holds.
  void begin() override {
    for (std::uint32_t i = 0; i < sources().size(); ++i) {
      write("{\"type\":\"source\",\"source\":" + std::to_string(i) +
            ",\"name\":" + json_string(sources()[i].name) + "}\n");
    }
  }

  void rule(const RuleRange &rule) override {
    const Explanation &explained = rule.explained;
    std::string json = "{\"type\":\"rule\"," + place(rule.place) +
                       ",\"text\":" + json_string(rule.text) +
                       ",\"allows\":" + (explained.allows ? "true" : "false");
    // The range members are present only for a rule that allows something. For one that does not,
    // the library's line is given when there is one, so a reader must look at "allows" first.
    if (explained.allows) {
      json +=
          ",\"network\":" + address(explained.network) +
          ",\"length\":" + std::to_string(explained.length) +
          ",\"first\":" + address(explained.first) +
          ",\"last\":" + address(explained.last) + ",\"addresses\":" +
          std::to_string(std::uint64_t{explained.last} - explained.first + 1);
    } else if (!explained.library_line.empty()) {
      json += ",\"library_writes\":" + json_plain(explained.library_line);
    }
    write(json + "}\n");
  }

  void finding(const Finding &finding, const std::string *text) override {
    const KindInfo &info = about(finding.kind);
    std::string json = std::string("{\"type\":\"finding\",\"kind\":\"") +
                       info.name + "\",\"severity\":\"" +
                       severity_name(finding.severity) + "\"," +
                       place(finding.place);
    if (text != nullptr) json += ",\"text\":" + json_string(*text);
    json += ",\"message\":" + json_plain(finding.message);
    // The second place sits in an object of its own because place writes "source" and "line",
    // which the outer object already has.
    if (finding.names_another) {
      json += ",\"other\":{" + place(finding.other) + "}";
    }
    write(json + "}\n");
  }

  void tally(const Tally &tally) override {
    write("{\"type\":\"tally\",\"list\":" + std::to_string(tally.list) +
          ",\"sources\":" + indices(tally.sources) +
          ",\"rules\":" + std::to_string(tally.rules) +
          ",\"errors\":" + std::to_string(tally.errors) + ",\"warnings\":" +
          std::to_string(tally.warnings) + ",\"allowed_by_comments\":" +
          std::to_string(tally.allowed_by_comments) +
          ",\"allows_everything\":" +
          (tally.allows_everything ? "true" : "false") + "}\n");
  }

  // "reads_as" is null for a text that is no address. "allowed_by" depends on by_a_rule and not on
  // allowed, so a reader should not infer one from the other.
  void answer(const Answer &answer) override {
    std::string json = "{\"type\":\"address\"";
    if (answer.from_file) json += ",\"at\":{" + place(answer.at) + "}";
    json += ",\"text\":" + json_string(answer.text);
    if (answer.line_bytes > 0) {
      json += ",\"line_bytes\":" + std::to_string(answer.line_bytes);
    }
    json += ",\"list\":" + std::to_string(answer.list) +
            ",\"reads_as\":" + (answer.reads ? address(answer.value) : "null") +
            ",\"allowed\":" + (answer.allowed ? "true" : "false") +
            ",\"allowed_by\":" +
            (answer.by_a_rule ? "{" + place(answer.allowed_by.place) + "}"
                              : "null");
    if (!answer.library_writes.empty()) {
      json += ",\"library_writes\":" + json_plain(answer.library_writes);
    }
    write(json + "}\n");
  }

  void summary(const Summary &summary) override {
    write("{\"type\":\"summary\",\"list\":" + std::to_string(summary.list) +
          ",\"sources\":" + indices(summary.sources) +
          ",\"blocks\":" + std::to_string(summary.count.blocks) +
          ",\"addresses\":" + std::to_string(summary.count.addresses) +
          ",\"texts_that_are_no_address\":" +
          (summary.all_texts ? "true" : "false") + "}\n");
  }

  // Repeats the list number, so each block line can be matched to its summary without regard to
  // the lines around it.
  void summary_block(const Summary &summary, const Block &block) override {
    write("{\"type\":\"block\",\"list\":" + std::to_string(summary.list) + "," +
          block_fields(block) + "}\n");
  }

  void diff(const Diff &diff) override {
    // The same sign as in the text report, in words: above 0 gives "added", below 0 "removed", and
    // 0 a bare null. The quotes are part of the strings because null must go without them.
    const char *texts = diff.texts_that_are_no_address > 0   ? "\"added\""
                        : diff.texts_that_are_no_address < 0 ? "\"removed\""
                                                             : "null";
    write(std::string("{\"type\":\"diff\",\"old\":") +
          indices(diff.older.sources) +
          ",\"new\":" + indices(diff.newer.sources) + ",\"same\":" +
          (diff.same ? "true" : "false") + ",\"added\":" + count(diff.added) +
          ",\"removed\":" + count(diff.removed) +
          ",\"texts_that_are_no_address\":" + texts +
          ",\"only_widening\":" + (diff.only_widening ? "true" : "false") +
          ",\"old_allows_everything\":" + side(diff.older) +
          ",\"new_allows_everything\":" + side(diff.newer) + "}\n");
  }

  // Nothing to write: the record from diff already carries the counts of both sides, and each
  // block says which side it is of.
  void diff_side(const Diff & /*diff*/, bool /*added*/) override {}

  // Shares the type "block" with summary_block; a diff's block has "change" where a summary's has
  // "list". "by" may hold fewer rules than let the block in, and "rules" gives the full number, so
  // 3 entries with "rules" at 5 means two are not named.
  void diff_block(const Diff & /*diff*/, const DiffBlock &block) override {
    std::string json = std::string("{\"type\":\"block\",\"change\":\"") +
                       (block.added ? "added" : "removed") + "\"," +
                       block_fields(block.block) + ",\"by\":[";
    for (std::size_t i = 0; i < block.by.size(); ++i) {
      json += (i == 0 ? "{" : ",{") + place(block.by[i].place) + "}";
    }
    write(json + "],\"rules\":" + std::to_string(block.rules) + "}\n");
  }

  // Nothing to write, as the diff record already tells the change for texts that are no address.
  void diff_end(const Diff & /*diff*/) override {}

  void baseline(const std::string &name, std::uint64_t known,
                std::uint64_t gone) override {
    write("{\"type\":\"baseline\",\"name\":" + json_string(name) +
          ",\"known\":" + std::to_string(known) +
          ",\"gone\":" + std::to_string(gone) + "}\n");
  }

 private:
  static std::string place(Place place) {
    return "\"source\":" + std::to_string(place.source) +
           ",\"line\":" + std::to_string(place.line);
  }

  static std::string address(std::uint32_t value) {
    return "\"" + dotted(value) + "\"";
  }

  static std::string indices(const std::vector<std::uint32_t> &list) {
    std::string json = "[";
    for (const std::uint32_t source : list) {
      // The string starts as "[", so a size above 1 means that an entry is already there: sources
      // 0 and 2 give "[0", then "[0,2]". An empty list gives "[]".
      json += (json.size() > 1 ? "," : "") + std::to_string(source);
    }
    return json + "]";
  }

  static std::string block_fields(const Block &block) {
    return "\"network\":" + address(block.network) +
           ",\"length\":" + std::to_string(block.length) +
           ",\"addresses\":" + std::to_string(block.size());
  }

  static std::string count(const BlockCount &count) {
    return "{\"blocks\":" + std::to_string(count.blocks) +
           ",\"addresses\":" + std::to_string(count.addresses) + "}";
  }

  // Whether a side allows everything, and by which rule.
  static std::string side(const DiffSide &side) {
    // The member is null or the place of the rule, not true or false.
    if (!side.allows_everything) return "null";
    return "{" + place(side.all_texts_rule.place) + "}";
  }
};

// A file's name as a URI: relative to where the run was as it stands, an
// absolute one as a file: URI, with each byte that a URI does not take as
// it stands written as %XX.
std::string uri_of(const std::string &name) {
  static const char hex[] = "0123456789ABCDEF";
  std::string uri = name.rfind('/', 0) == 0 ? "file://" : "";
  for (const char c : name) {
    // Where char is signed, a byte above 127 is negative, and shifting it would index outside hex.
    // As unsigned, 0xC3 gives 12 and 3, so "%C3".
    const auto byte = static_cast<unsigned char>(c);
    // The slash is kept so that directories stay separate parts. A percent sign is not plain and
    // becomes "%25", so a name that holds "%20" is not read back as a space; a colon becomes
    // "%3A", so a relative name cannot look like a URI with a scheme.
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                       (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                       c == '_' || c == '~' || c == '/';
    if (plain) {
      uri += c;
    } else {
      uri += '%';
      uri += hex[byte >> 4];
      uri += hex[byte & 15];
    }
  }
  return uri;
}

// A printer that renders nothing, from which one that renders a part of a
// run, only findings or only answers, takes the rest.
class SilentPrinter : public Printer {
 public:
  using Printer::Printer;

  // An event that Printer leaves pure virtual needs an empty body here, or the printers built on
  // this class stay abstract and printer_for no longer compiles.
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

// One SARIF 2.1.0 log: the tool, with each kind of finding as a rule, then
// each finding as a result, written as it comes. Only findings are told;
// answers, summaries and diffs have no place in it.
class SarifPrinter final : public SilentPrinter {
 public:
  using SilentPrinter::SilentPrinter;

  // Leaves the log open inside its "results" array: finding adds to the array and end closes it.
  // This must be called once, before the first finding.
  void begin() override {
    std::string log =
        "{\"version\":\"2.1.0\",\"$schema\":"
        "\"https://json.schemastore.org/sarif-2.1.0.json\",\"runs\":[{"
        "\"tool\":{\"driver\":{\"name\":\"netmask-check\",\"version\":\"" +
        std::to_string(NETMASK_VERSION_MAJOR) + "." +
        std::to_string(NETMASK_VERSION_MINOR) + "." +
        std::to_string(NETMASK_VERSION_PATCH) +
        "\",\"informationUri\":"
        "\"https://manpages.debian.org/netmask-check\",\"rules\":[";
    // The entries keep the order of kinds, since finding refers to them by position. Comparing the
    // address with the array's start finds the first entry, which takes no comma.
    for (const KindInfo &kind : kinds) {
      log += std::string(&kind == kinds ? "" : ",") + "{\"id\":\"" + kind.name +
             "\",\"shortDescription\":{\"text\":" + json_plain(kind.what) +
             "},\"defaultConfiguration\":{\"level\":\"" +
             severity_name(kind.severity) + "\"}}";
    }
    write(log + "]}},\"results\":[");
  }

  // Closes the results, the run, the list of runs and the log. Without this call the output is not
  // valid JSON; with no findings it leaves an empty array, which is.
  void end() override { write("]}]}\n"); }

  // "ruleIndex" is the numeric value of the kind, used as a position in the rules that begin
  // wrote. The enumerators must therefore match the order of kinds, or results would point at the
  // wrong rule. The URI is made from the source's own name, not from the display name, which may
  // be quoted.
  void finding(const Finding &finding, const std::string * /*text*/) override {
    std::string result =
        std::string(results_ == 0 ? "" : ",") + "{\"ruleId\":\"" +
        about(finding.kind).name +
        "\",\"ruleIndex\":" + std::to_string(static_cast<int>(finding.kind)) +
        ",\"level\":\"" + severity_name(finding.severity) +
        "\",\"message\":{\"text\":" + json_plain(finding.message) +
        "},\"locations\":[{\"physicalLocation\":{\"artifactLocation\":{"
        "\"uri\":" +
        json_string(uri_of(sources()[finding.place.source].name)) + "}";
    // A finding of a file as a whole is placed at its start.
    const std::uint64_t line = finding.place.line != 0 ? finding.place.line : 1;
    // SARIF counts lines from 1, so a 0 must not get through.
    result += ",\"region\":{\"startLine\":" + std::to_string(line) + "}";
    // Closes the physical location, the location, the list of locations and the result.
    write(result + "}}]}");
    ++results_;
  }

 private:
  // Only whether it is 0 matters: each result after the first is preceded by a comma.
  std::uint64_t results_ = 0;
};

// Each answer's address as it was given, a line of its own, so that the
// lines an --addresses file had come out as they went in; nothing else of
// a run is told.
class LinesPrinter final : public SilentPrinter {
 public:
  using SilentPrinter::SilentPrinter;

  // The text goes out without quotes or escapes, whether the address was allowed or denied. It is
  // one line per answer, so an address that is answered for two lists comes out twice.
  void answer(const Answer &answer) override {
    write(answer.text);
    write("\n");
  }
};

}  // namespace

// The printer uses out but does not close it, and refers to sources without a copy, so both must
// last as long as the printer does.
std::unique_ptr<Printer> printer_for(Format format, std::FILE *out,
                                     const std::vector<Source> &sources) {
  switch (format) {
    case Format::json:
      return std::make_unique<JsonPrinter>(out, sources);
    case Format::sarif:
      return std::make_unique<SarifPrinter>(out, sources);
    case Format::lines:
      return std::make_unique<LinesPrinter>(out, sources);
    // Text leaves the switch for the return below it, so the function returns a printer on every
    // path. With no default case, a compiler can warn when a new Format is not handled.
    case Format::text:
      break;
  }
  return std::make_unique<TextPrinter>(out, sources);
}

}  // namespace netmask_check
