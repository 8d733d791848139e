// netmask-check's options as getopt users expect them: --name VALUE and
// --name=VALUE, -fFILE and -f FILE, short flags together (-rs), and --
// before rules that start with a dash.
#include "options.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "lists.h"
#include "text.h"

namespace netmask_check {

const char usage[] =
    "usage: netmask-check [OPTION]... [-f FILE]... [RULE]...\n"
    "       netmask-check [OPTION]... --diff OLD NEW\n"
    "       netmask-check [OPTION]... --old FILE... --new FILE...\n"
    "Try 'netmask-check --help' for more.\n";

namespace {

class Parser;

// One option: its names, what its value is, its line of help and what it
// does. --help and the parser both read this table, and nothing else.
struct Option {
  const char *name;
  char letter;           // '\0' for none
  const char *value;     // the value's name in the help, or null for a flag
  const char *value_is;  // what the value must be, for a message
  const char *help;
  void (*apply)(Parser *parser, const std::string &value);
};

class Parser {
 public:
  Parser(int argc, const char *const *argv) : argc_(argc), argv_(argv) {}

  Parsed run();

  Options &options() { return parsed_.options; }
  void fail(const std::string &message) {
    if (parsed_.error.empty()) parsed_.error = message;
  }
  // The kinds NAMES names for OPTION, into KINDS; for --error, all is
  // every kind.
  void kinds(const char *option, const std::string &names,
             std::set<Kind> *kinds);
  void answers(Options::Answers which) {
    if (options().answers != Options::Answers::all &&
        options().answers != which) {
      fail("--allowed-only and --denied-only can't go together");
    }
    options().answers = which;
  }
  void diff(const std::string &older);
  void ask_for_help() { help_ = true; }
  void ask_for_version() { version_ = true; }

 private:
  void long_argument(const std::string &text);
  void short_arguments(const std::string &letters);
  void check_together();
  void check_diff();
  void check_lines();

  int argc_;
  const char *const *argv_;
  int next_ = 1;
  bool options_ended_ = false;
  bool diff_given_ = false;
  bool help_ = false;
  bool version_ = false;
  Parsed parsed_;
};

constexpr Option options_table[] = {
    {"file", 'f', "FILE", "a file name",
     "read rules from FILE, one a line ('-' for the standard input); a line "
     "that is blank, or whose first character that is not white space is #, "
     "is skipped",
     [](Parser *p, const std::string &v) { p->options().files.push_back(v); }},
    {"one-list", '\0', nullptr, nullptr,
     "the files and the rules as one list, as a host that reads them all",
     [](Parser *p, const std::string &) { p->options().one_list = true; }},
    {"ranges", 'r', nullptr, nullptr, "each rule's range too",
     [](Parser *p, const std::string &) { p->options().ranges = true; }},
    {"summary", 's', nullptr, nullptr,
     "after each list, what it allows as a whole",
     [](Parser *p, const std::string &) { p->options().summary = true; }},
    {"summary-only", '\0', nullptr, nullptr, "that alone, with no finding",
     [](Parser *p, const std::string &) { p->options().summary_only = true; }},
    {"address", 'a', "ADDRESS", "an address",
     "whether each list allows ADDRESS, and by which rule",
     [](Parser *p, const std::string &v) {
       p->options().addresses.push_back(v);
     }},
    {"addresses", 'A', "FILE", "a file name", "the same for each line of FILE",
     [](Parser *p, const std::string &v) {
       p->options().address_files.push_back(v);
     }},
    {"allowed-only", '\0', nullptr, nullptr,
     "of the answers, write only those that allow",
     [](Parser *p, const std::string &) {
       p->answers(Options::Answers::allowed);
     }},
    {"denied-only", '\0', nullptr, nullptr,
     "of the answers, write only those that deny",
     [](Parser *p, const std::string &) {
       p->answers(Options::Answers::denied);
     }},
    {"hide", '\0', "KIND[,KIND...]", "kinds of findings, or all",
     "leave out findings of those kinds; they count for nothing; all is "
     "every kind of warning, and no error",
     [](Parser *p, const std::string &v) {
       p->kinds("--hide", v, &p->options().hidden);
     }},
    {"error", '\0', "KIND[,KIND...]", "kinds of findings, or all",
     "make findings of those kinds errors; all makes every warning one",
     [](Parser *p, const std::string &v) {
       p->kinds("--error", v, &p->options().errors);
     }},
    {"diff", '\0', "OLD NEW", "two file names",
     "what a change from the file OLD to NEW changes",
     [](Parser *p, const std::string &v) { p->diff(v); }},
    {"old", '\0', "FILE", "a file name",
     "a diff's old side, one list of one or more files",
     [](Parser *p, const std::string &v) {
       p->options().old_files.push_back(v);
     }},
    {"new", '\0', "FILE", "a file name", "its new side, the same",
     [](Parser *p, const std::string &v) {
       p->options().new_files.push_back(v);
     }},
    {"fail-on", '\0', "LEVEL", "error or warning",
     "fail on findings of LEVEL and worse: warning, the default, exits 1 on "
     "a warning; error shows warnings and exits 0 unless an error is found, "
     "as a start-up check wants",
     [](Parser *p, const std::string &v) {
       if (v == "error" || v == "warning") {
         p->options().fail_on_warnings = v == "warning";
       } else {
         p->fail("--fail-on takes error or warning, not " + quoted(v));
       }
     }},
    {"no-allow-comments", '\0', nullptr, nullptr,
     "the files' allow comments keep nothing out, as a gate that they must "
     "not open",
     [](Parser *p, const std::string &) {
       p->options().no_allow_comments = true;
     }},
    {"baseline", '\0', "FILE", "a file name",
     "leave out the findings that the earlier --format=json report FILE "
     "has, as known, and count those of it that are gone",
     [](Parser *p, const std::string &v) { p->options().baseline = v; }},
    {"only-widening", '\0', nullptr, nullptr,
     "a diff of what NEW lets in that OLD shut out, and nothing else: it "
     "exits 1 when the change widens, 0 when it only narrows",
     [](Parser *p, const std::string &) { p->options().only_widening = true; }},
    {"format", '\0', "FORMAT", "text, json, sarif or lines",
     "text; json, one JSON object a line; sarif, one SARIF 2.1.0 log of the "
     "findings; or lines, only the addresses answered, each line as it was "
     "read, with no finding",
     [](Parser *p, const std::string &v) {
       if (v == "text") {
         p->options().format = Format::text;
       } else if (v == "json") {
         p->options().format = Format::json;
       } else if (v == "sarif") {
         p->options().format = Format::sarif;
       } else if (v == "lines") {
         p->options().format = Format::lines;
       } else {
         p->fail("--format takes text, json, sarif or lines, not " + quoted(v));
       }
     }},
    {"help", 'h', nullptr, nullptr, "show this help",
     [](Parser *p, const std::string &) { p->ask_for_help(); }},
    {"version", '\0', nullptr, nullptr, "show the version",
     [](Parser *p, const std::string &) { p->ask_for_version(); }},
};

const Option *long_option(const std::string &name) {
  for (const Option &option : options_table) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

const Option *short_option(char letter) {
  for (const Option &option : options_table) {
    if (option.letter != '\0' && letter == option.letter) return &option;
  }
  return nullptr;
}

std::string shown(const Option &option) {
  return std::string("--") + option.name;
}

// TEXT in lines of at most 72 columns, the first after NAMES and each
// indented to the same column.
std::string help_entry(const std::string &names, const std::string &text) {
  constexpr std::size_t indent = 25;
  constexpr std::size_t width = 72;
  std::string entry = names;
  if (entry.size() + 1 > indent) entry += "\n";
  std::size_t column = entry.size() > indent ? 0 : entry.size();
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    if (column > indent && column + 1 + word.size() > width) {
      entry += "\n";
      column = 0;
    }
    if (column <= indent) {
      entry.append(indent - column, ' ');
      column = indent;
    } else {
      entry += ' ';
      ++column;
    }
    entry += word;
    column += word.size();
    start = end + 1;
  }
  return entry + "\n";
}

}  // namespace

std::string help_text() {
  std::string text =
      "usage: netmask-check [OPTION]... [-f FILE]... [RULE]...\n"
      "       netmask-check [OPTION]... --diff OLD NEW\n"
      "       netmask-check [OPTION]... --old FILE... --new FILE...\n"
      "\n"
      "Checks IPv4 allow rules as allow_netmask reads them: prints what needs "
      "a\n"
      "reviewer's eye, as FILE:LINE: error or warning lines, and a tally of "
      "each\n"
      "list. Each file is an allow list, and the RULE arguments another.\n"
      "\n";
  for (const Option &option : options_table) {
    std::string names = option.letter != '\0'
                            ? std::string("  -") + option.letter + ", --"
                            : std::string("      --");
    names += option.name;
    if (option.value != nullptr) {
      // --diff takes its two files as two arguments.
      names += (std::strchr(option.value, ' ') != nullptr ? " " : "=");
      names += option.value;
    }
    text += help_entry(names, option.help);
  }
  text +=
      "\n"
      "Exit status: 0 when no finding is left, 1 when warnings are, 2 when an\n"
      "error is, a file can't be read or the report written, or the command\n"
      "line is wrong. With a diff: 0 when the two allow the same, 1 when they\n"
      "differ, 2 on an error, or on an error finding that NEW brings.\n"
      "\n"
      "Kinds of findings, each a warning unless marked an error:\n";
  for (const KindInfo &kind : kinds) {
    std::string line = std::string("  ") + kind.name;
    line.resize(22, ' ');
    text += line + (kind.severity == Severity::error ? " error: " : " ") +
            kind.what + "\n";
  }
  return text;
}

namespace {

Parsed Parser::run() {
  for (next_ = 1; next_ < argc_ && parsed_.error.empty();) {
    const std::string argument = argv_[next_++];
    if (options_ended_ || argument.size() < 2 || argument[0] != '-') {
      parsed_.options.rules.push_back(argument);
    } else if (argument == "--") {
      options_ended_ = true;
    } else if (argument[1] == '-') {
      long_argument(argument.substr(2));
    } else {
      short_arguments(argument.substr(1));
    }
  }
  if (parsed_.error.empty()) check_together();
  return parsed_;
}

void Parser::long_argument(const std::string &text) {
  const std::size_t equals = text.find('=');
  const std::string name = text.substr(0, equals);
  const Option *option = long_option(name);
  if (option == nullptr) {
    fail("unknown option " + quoted("--" + name));
    return;
  }
  if (option->value == nullptr) {
    if (equals != std::string::npos) {
      fail(shown(*option) + " takes no value");
      return;
    }
    option->apply(this, "");
    return;
  }
  if (equals != std::string::npos) {
    option->apply(this, text.substr(equals + 1));
  } else if (next_ < argc_) {
    option->apply(this, argv_[next_++]);
  } else {
    fail(shown(*option) + " takes " + option->value_is);
  }
}

// Flags together (-rs), and the last may take the rest, or the next
// argument, as its value (-fFILE, -f FILE).
void Parser::short_arguments(const std::string &letters) {
  for (std::size_t i = 0; i < letters.size(); ++i) {
    const Option *option = short_option(letters[i]);
    if (option == nullptr) {
      fail("unknown option " + quoted(std::string("-") + letters[i]));
      return;
    }
    if (option->value == nullptr) {
      option->apply(this, "");
      continue;
    }
    if (i + 1 < letters.size()) {
      option->apply(this, letters.substr(i + 1));
    } else if (next_ < argc_) {
      option->apply(this, argv_[next_++]);
    } else {
      fail(std::string("-") + letters[i] + " takes " + option->value_is);
    }
    return;
  }
}

void Parser::kinds(const char *option, const std::string &names,
                   std::set<Kind> *kinds) {
  for (std::size_t start = 0; start <= names.size();) {
    std::size_t end = names.find(',', start);
    if (end == std::string::npos) end = names.size();
    const std::string name = names.substr(start, end - start);
    Kind kind = Kind::covered;
    if (name == "all") {
      // Every warning: --error makes each one an error, and --hide leaves
      // each one out, while every error stays.
      for (const KindInfo &info : netmask_check::kinds) {
        if (info.severity == Severity::warning) kinds->insert(info.kind);
      }
    } else if (kind_named(name, &kind)) {
      kinds->insert(kind);
    } else {
      fail(std::string(option) + " takes kinds of findings, and " +
           quoted(name) + " is none (see --help)");
      return;
    }
    start = end + 1;
  }
}

// --diff OLD NEW: the value and the argument after it.
void Parser::diff(const std::string &older) {
  Options &options = parsed_.options;
  if (diff_given_) {
    fail("--diff is given twice");
    return;
  }
  diff_given_ = true;
  if (!options.old_files.empty() || !options.new_files.empty()) {
    fail("--diff OLD NEW takes no --old or --new");
    return;
  }
  if (next_ >= argc_) {
    fail("--diff takes two file names, OLD and NEW");
    return;
  }
  options.old_files.push_back(older);
  options.new_files.push_back(argv_[next_++]);
}

// What can't go together, named as given.
void Parser::check_together() {
  Options &options = parsed_.options;
  if (help_ || version_) {
    options.mode = help_ ? Options::Mode::help : Options::Mode::version;
    return;
  }
  if (!options.old_files.empty() || !options.new_files.empty()) {
    options.mode = Options::Mode::diff;
    check_diff();
  } else if (options.only_widening) {
    fail("--only-widening takes a diff: --diff OLD NEW, or --old and --new");
  } else if (options.files.empty() && options.rules.empty()) {
    fail("no rules to check");
  } else if (options.summary_only && options.ranges) {
    fail("--summary-only takes no --ranges");
  } else if (options.format == Format::lines) {
    check_lines();
  } else if (options.answers != Options::Answers::all &&
             options.addresses.empty() && options.address_files.empty()) {
    fail(
        "--allowed-only and --denied-only filter answers: they take --address "
        "or --addresses");
  }
  const std::size_t sources =
      options.files.size() + options.address_files.size() +
      options.old_files.size() + options.new_files.size() +
      (options.rules.empty() ? 0 : 1);
  if (sources > most_sources) {
    fail("one run reads at most " + std::to_string(most_sources) +
         " files, and " + std::to_string(sources) + " are given");
  }
  // The standard input can be read once.
  int standard_inputs = 0;
  for (const auto *names : {&options.files, &options.address_files,
                            &options.old_files, &options.new_files}) {
    standard_inputs +=
        static_cast<int>(std::count(names->begin(), names->end(), "-"));
  }
  if (standard_inputs > 1) {
    fail("the standard input can be read once, and - is given " +
         std::to_string(standard_inputs) + " times");
  }
}

// A diff's two sides, and what it takes beside them.
void Parser::check_diff() {
  const Options &options = parsed_.options;
  if (diff_given_ &&
      (options.old_files.size() != 1 || options.new_files.size() != 1)) {
    fail("--diff OLD NEW takes no --old or --new");
  } else if (options.old_files.empty() || options.new_files.empty()) {
    fail("a diff takes both sides: --old and --new, or --diff OLD NEW");
  } else if (!options.files.empty()) {
    fail("a diff takes no -f: its files are OLD and NEW");
  } else if (!options.rules.empty()) {
    fail("a diff takes no rules, and " + quoted(options.rules.front()) +
         " is given");
  } else if (!options.addresses.empty() || !options.address_files.empty() ||
             options.answers != Options::Answers::all) {
    fail(
        "a diff takes no --address, --addresses, --allowed-only or "
        "--denied-only");
  } else if (options.summary || options.summary_only || options.ranges ||
             options.one_list) {
    fail("a diff takes no --summary, --summary-only, --ranges or --one-list");
  } else if (options.format == Format::lines) {
    fail("a diff takes no --format=lines, which writes answers");
  }
}

// --format=lines writes one list's answers, as lines to be read by the
// next program of a pipeline, and nothing of a report.
void Parser::check_lines() {
  const Options &options = parsed_.options;
  if (options.addresses.empty() && options.address_files.empty()) {
    fail("--format=lines writes answers: it takes --address or --addresses");
  } else if (options.summary || options.summary_only || options.ranges ||
             !options.baseline.empty()) {
    fail(
        "--format=lines writes answers alone, and takes no --summary, "
        "--summary-only, --ranges or --baseline");
  } else if (!options.one_list &&
             options.files.size() + (options.rules.empty() ? 0 : 1) > 1) {
    fail(
        "--format=lines writes the answers of one list: give one file or "
        "the rules, or --one-list");
  }
}

}  // namespace

Parsed parse_options(int argc, const char *const *argv) {
  return Parser(argc, argv).run();
}

}  // namespace netmask_check
