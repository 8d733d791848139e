#include "baseline.h"

#include <map>
#include <string>
#include <vector>

#include "input.h"
#include "lists.h"
#include "netmask/detail/dotted.h"

namespace netmask_check {
namespace {

// The top-level strings and numbers of one JSON object, as the report
// writes them, one a line; false for a line that is no such object.
class JsonLine {
 public:
  explicit JsonLine(std::string_view text) : text_(text) {}

  bool read(std::map<std::string, std::string> *fields) {
    if (!consume('{')) return false;
    if (consume('}')) return at_end();
    do {
      std::string key;
      std::string value;
      if (!string(&key) || !consume(':') || !value_of(&value)) return false;
      (*fields)[key] = value;
    } while (consume(','));
    return consume('}') && at_end();
  }

 private:
  bool at_end() {
    blanks();
    return at_ == text_.size();
  }
  void blanks() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\r')) {
      ++at_;
    }
  }
  bool consume(char c) {
    blanks();
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }

  bool string(std::string *out) {
    if (!consume('"')) return false;
    while (at_ < text_.size() && text_[at_] != '"') {
      char c = text_[at_++];
      if (c == '\\') {
        if (at_ >= text_.size()) return false;
        c = text_[at_++];
        // The report escapes only these; \uXXXX stands for a control byte.
        if (c == 'n') c = '\n';
        if (c == 't') c = '\t';
        if (c == 'u' && !control_byte(&c)) return false;
      }
      *out += c;
    }
    return consume('"');
  }

  // The four hexadecimal digits after \u, of a byte below 0x80.
  bool control_byte(char *byte) {
    if (at_ + 4 > text_.size()) return false;
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
      const unsigned digit =
          netmask::detail::dotted::digit_value<16>(text_[at_++]);
      if (digit >= 16) return false;
      value = value * 16 + digit;
    }
    if (value >= 0x80) return false;
    *byte = static_cast<char>(value);
    return true;
  }

  // A value: a string or a scalar as its text, or an object or array
  // skipped whole.
  bool value_of(std::string *out) {
    blanks();
    if (at_ >= text_.size()) return false;
    if (text_[at_] == '"') return string(out);
    if (text_[at_] == '{' || text_[at_] == '[') return nested();
    while (at_ < text_.size() && text_[at_] != ',' && text_[at_] != '}') {
      *out += text_[at_++];
    }
    return true;
  }

  bool nested() {
    int depth = 0;
    do {
      if (at_ >= text_.size()) return false;
      const char c = text_[at_];
      if (c == '"') {
        std::string ignored;
        if (!string(&ignored)) return false;
        continue;
      }
      depth += (c == '{' || c == '[') ? 1 : (c == '}' || c == ']') ? -1 : 0;
      ++at_;
    } while (depth > 0);
    return true;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

// NAME as a path of the same file: no "." step, no empty step, and each
// "DIR/.." taken out, as std::filesystem's lexically_normal does it.
std::string normal_name(const std::string &name) {
  const bool rooted = !name.empty() && name[0] == '/';
  std::vector<std::string> steps;
  for (std::size_t start = 0; start <= name.size();) {
    std::size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    const std::string step = name.substr(start, end - start);
    start = end + 1;
    if (step.empty() || step == ".") continue;
    if (step == ".." && !steps.empty() && steps.back() != "..") {
      steps.pop_back();
    } else if (step != ".." || !rooted) {
      steps.push_back(step);
    }
  }
  std::string normal = rooted ? "/" : "";
  for (const std::string &step : steps) {
    if (normal.size() > (rooted ? 1U : 0U)) normal += '/';
    normal += step;
  }
  if (normal.empty()) return ".";
  // A file of that name is no rule given as an argument: it keeps a step
  // that tells it apart.
  if (normal == command_line_name && name != command_line_name) {
    return "./" + normal;
  }
  return normal;
}

}  // namespace

std::string Baseline::key(const std::string &kind, const std::string *text,
                          const std::string &message) {
  if (text == nullptr || kind == "line-too-long") return message;
  return *text;
}

Baseline::Baseline(const std::string &name) {
  LineReader reader(name, LineKind::address);
  std::map<std::string, std::string> names;  // of the sources, by index
  for (Line line{}; reader.next(&line) && error_.empty();) {
    std::map<std::string, std::string> fields;
    if (line.text.empty()) continue;
    if (!JsonLine(line.text).read(&fields)) {
      error_ = "line " + std::to_string(line.number) +
               " is no object of a --format=json report";
      break;
    }
    if (fields["type"] == "source") {
      names[fields["source"]] = normal_name(fields["name"]);
    }
    if (fields["type"] != "finding") continue;
    const std::string &kind = fields["kind"];
    const std::string &message = fields["message"];
    const auto text = fields.find("text");
    if (kind == "line-too-long" &&
        message.find(" too many to check: ") != std::string::npos) {
      written_by_2_0_ = true;
    }
    ++left_[{
        kind, names[fields["source"]],
        key(kind, text != fields.end() ? &text->second : nullptr, message)}];
  }
  if (error_.empty()) error_ = reader.error();
}

bool Baseline::take(const std::string &kind, const std::string &file,
                    const std::string &text_or_message) {
  const auto found = left_.find({kind, normal_name(file), text_or_message});
  if (found == left_.end() || found->second == 0) return false;
  --found->second;
  ++known_;
  return true;
}

std::uint64_t Baseline::gone() const {
  std::uint64_t count = 0;
  for (const auto &entry : left_) count += entry.second;
  return count;
}

}  // namespace netmask_check
