// The JSON report: one object a line.
#include "printers.h"

#include <string>
#include "text.h"

namespace netmask_check {
namespace {

// Each override that writes builds its whole object as one string and passes it to write() once,
// newline included, so a line is never left half built between calls. The class keeps no state of
// its own, and it leaves renders() at the base's default, which asks for findings and not for
// lines as read.
class JsonPrinter final : public Printer {
 public:
  using Printer::Printer;

  // A source's number here is its index in sources(), the same number that place() and indices()
  // write later. A reader that takes the stream line by line can resolve those numbers only
  // because these objects come first.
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
    // The keys depend on "allows": a rule that allows has its network, length, range and size,
    // while one that does not has none of these, and has "library_writes" only where library_line
    // is not empty.
    if (explained.allows) {
      json += ",\"network\":" + address(explained.network) +
              ",\"length\":" + std::to_string(explained.length) +
              ",\"first\":" + address(explained.first) +
              ",\"last\":" + address(explained.last) +
              ",\"addresses\":" + std::to_string(explained.addresses());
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
    // For a finding of a list or a file as a whole the key is left out, not written as null or as
    // an empty string.
    if (text != nullptr) json += ",\"text\":" + json_string(*text);
    json += ",\"message\":" + json_plain(finding.message);
    // The second place needs an object of its own, since place() writes the same "source" and
    // "line" keys that the finding already has.
    if (finding.names_another) {
      json += ",\"other\":{" + place(finding.other) + "}";
    }
    write(json + "}\n");
  }

  // "hidden_errors" is written only when above zero, so a reader must take its absence as none;
  // the other keys are written for every tally.
  void tally(const Tally &tally) override {
    write("{\"type\":\"tally\",\"list\":" + std::to_string(tally.list) +
          ",\"sources\":" + indices(tally.sources) +
          ",\"rules\":" + std::to_string(tally.rules) +
          ",\"errors\":" + std::to_string(tally.errors) + ",\"warnings\":" +
          std::to_string(tally.warnings) + ",\"allowed_by_comments\":" +
          std::to_string(tally.allowed_by_comments) +
          (tally.hidden_errors > 0
               ? ",\"hidden_errors\":" + std::to_string(tally.hidden_errors)
               : "") +
          ",\"allows_everything\":" +
          (tally.allows_everything ? "true" : "false") + "}\n");
  }

  void answer(const Answer &answer) override {
    std::string json = "{\"type\":\"address\"";
    if (answer.from_file) json += ",\"at\":{" + place(answer.at) + "}";
    json += ",\"text\":" + json_string(answer.text);
    if (answer.line_bytes > 0) {
      json += ",\"line_bytes\":" + std::to_string(answer.line_bytes);
    }
    // "reads_as" and "allowed" are decided separately, so neither can be inferred from the other.
    // Both "reads_as" and "allowed_by" are a bare null when they have no value, and the keys stay.
    json +=
        ",\"list\":" + std::to_string(answer.list) +
        ",\"reads_as\":" + (answer.reads ? address(answer.value) : "null") +
        ",\"allowed\":" + (answer.allowed ? "true" : "false") +
        ",\"allowed_by\":" +
        (answer.allowed ? "{" + place(answer.allowed_by.place) + "}" : "null");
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

  // The list number ties a block to its summary. A diff's blocks have the type "block" too, but
  // carry "change" where these carry "list".
  void summary_block(const Summary &summary, const Block &block) override {
    write("{\"type\":\"block\",\"list\":" + std::to_string(summary.list) + "," +
          block_fields(block) + "}\n");
  }

  void diff(const Diff &diff) override {
    // Only the sign counts: 1 gives "added", -1 gives "removed" and 0 gives null. The quotes are
    // part of the first two literals so that null goes out bare.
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

  // No heading is needed, as each block of a diff says in its own "change" which side it belongs
  // to.
  void diff_side(const Diff & /*diff*/, bool /*added*/) override {}

  void diff_block(const Diff & /*diff*/, const DiffBlock &block) override {
    std::string json = std::string("{\"type\":\"block\",\"change\":\"") +
                       (block.added ? "added" : "removed") + "\"," +
                       block_fields(block.block) + ",\"by\":[";
    // An empty list leaves "by":[]. The "rules" number after it comes from block.rules, not from
    // the length of this array, so the two need not agree.
    for (std::size_t i = 0; i < block.by.size(); ++i) {
      json += (i == 0 ? "{" : ",{") + place(block.by[i].place) + "}";
    }
    write(json + "],\"rules\":" + std::to_string(block.rules) + "}\n");
  }

  // Nothing is left to close, because every object of the diff was complete on its own line.
  void diff_end(const Diff & /*diff*/) override {}

  void baseline(const std::string &name, std::uint64_t known,
                std::uint64_t gone) override {
    write("{\"type\":\"baseline\",\"name\":" + json_string(name) +
          ",\"known\":" + std::to_string(known) +
          ",\"gone\":" + std::to_string(gone) + "}\n");
  }

 private:
  // Returns two members without braces, such as "source":0,"line":12, so that a caller can put
  // them among its own keys or wrap them. A line of 0 goes out as 0, where the SARIF log writes 1.
  static std::string place(Place place) {
    return "\"source\":" + std::to_string(place.source) +
           ",\"line\":" + std::to_string(place.line);
  }

  static std::string address(std::uint32_t value) {
    return "\"" + dotted(value) + "\"";
  }

  // A size above 1 means that a number already follows the bracket, so a comma is due: 0 and 2
  // give [0,2], and an empty list gives [].
  static std::string indices(const std::vector<std::uint32_t> &list) {
    std::string json = "[";
    for (const std::uint32_t source : list) {
      json += (json.size() > 1 ? "," : "") + std::to_string(source);
    }
    return json + "]";
  }

  // Members without braces, like place(), because both kinds of block object add keys of their own
  // around them.
  static std::string block_fields(const Block &block) {
    return "\"network\":" + address(block.network) +
           ",\"length\":" + std::to_string(block.length) +
           ",\"addresses\":" + std::to_string(block.size());
  }

  // Unlike block_fields(), this returns a complete object, braces included, to stand as the value
  // of a key.
  static std::string count(const BlockCount &count) {
    return "{\"blocks\":" + std::to_string(count.blocks) +
           ",\"addresses\":" + std::to_string(count.addresses) + "}";
  }

  // Whether a side allows everything, and by which rule.
  static std::string side(const DiffSide &side) {
    if (!side.allows_everything) return "null";
    return "{" + place(side.all_texts_rule.place) + "}";
  }
};

}  // namespace

std::unique_ptr<Printer> json_printer(std::FILE *out,
                                      const std::vector<Source> &sources) {
  return std::make_unique<JsonPrinter>(out, sources);
}

}  // namespace netmask_check
