// netmask-check's command line as getopt users expect it: --name VALUE and
// --name=VALUE, -fFILE and -f FILE, short flags together (-rs), and --
// before rules that start with a dash; each option as the table of
// options (option_table.h) says, and what can't go together refused.
#include "parser.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "netmask/detail/rule.h"
#include "option_table.h"
#include "sources.h"
#include "text.h"

namespace netmask_check {
namespace {

// Named as given, for a message: "-f" or "--file".
struct Given {
  const Option *option;
  std::string spelling;
};

class Parser final : public ParseTarget {
 public:
  Parser(int argc, const char *const *argv) : argc_(argc), argv_(argv) {}

  Parsed run();

  Options &options() override { return parsed_.options; }
  void kinds(const char *option, const std::string &names,
             std::set<Kind> *kinds) override;
  void diff(const std::string &older) override;
  void map_of(const std::string &network) override;
  void ask_for_help() override { help_ = true; }
  void ask_for_version() override { version_ = true; }

  void fail(const std::string &message) override {
    if (parsed_.error.empty()) parsed_.error = message;
  }

 private:
  void long_argument(const std::string &text);
  void short_arguments(const std::string &letters);
  void take(const Option *option, const std::string &spelling,
            const std::string &value);
  const Given *first_given_with(unsigned use) const;
  const Given *first_given_without(unsigned use) const;
  const Given *given(const char *name) const;
  void check_together();
  void check_startup();
  void check_check();
  void check_diff();
  void check_lines();
  void check_map(unsigned uses);

  int argc_;
  const char *const *argv_;
  int next_ = 1;
  bool options_ended_ = false;
  bool help_ = false;
  bool version_ = false;
  std::vector<Given> given_;
  Parsed parsed_;
};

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

// OPTION with its VALUE, once the value is one of its choices.
void Parser::take(const Option *option, const std::string &spelling,
                  const std::string &value) {
  if (option->choices != nullptr && choice_index(option->choices, value) < 0) {
    fail(spelling + " takes " + value_is(*option) + ", not " + quoted(value));
    return;
  }
  given_.push_back({option, spelling});
  option->apply(this, value);
}

void Parser::long_argument(const std::string &text) {
  const std::size_t equals = text.find('=');
  const std::string name = text.substr(0, equals);
  const Option *option = long_option(name);
  const std::string spelling = "--" + name;
  if (option == nullptr) {
    fail("unknown option " + quoted(spelling));
  } else if (option->value == nullptr) {
    if (equals != std::string::npos) {
      fail(spelling + " takes no value");
    } else {
      take(option, spelling, "");
    }
  } else if (equals != std::string::npos) {
    take(option, spelling, text.substr(equals + 1));
  } else if (next_ < argc_) {
    take(option, spelling, argv_[next_++]);
  } else {
    fail(spelling + " takes " + value_is(*option));
  }
}

// Flags together (-rs), and the last may take the rest, or the next
// argument, as its value (-fFILE, -f FILE).
void Parser::short_arguments(const std::string &letters) {
  for (std::size_t i = 0; i < letters.size(); ++i) {
    const Option *option = short_option(letters[i]);
    const std::string spelling = std::string("-") + letters[i];
    if (option == nullptr) {
      fail("unknown option " + quoted(spelling));
      return;
    }
    if (option->value == nullptr) {
      take(option, spelling, "");
      continue;
    }
    if (i + 1 < letters.size()) {
      take(option, spelling, letters.substr(i + 1));
    } else if (next_ < argc_) {
      take(option, spelling, argv_[next_++]);
    } else {
      fail(spelling + " takes " + value_is(*option));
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

// --map NETWORK, read as the library reads a rule: a network with no host
// bits, or a plain rule of length 0.
void Parser::map_of(const std::string &network) {
  using netmask::detail::rule::RuleKind;
  const netmask::detail::rule::RuleReading reading =
      netmask::detail::rule::read_rule(network.c_str());
  const bool everything =
      reading.kind == RuleKind::allows_all &&
      netmask::detail::rule::is_plain_allows_all(network.c_str());
  if (reading.kind != RuleKind::network && !everything) {
    fail("--map takes a network, such as 10/8, and " + quoted(network) +
         " is none");
    return;
  }
  const std::uint32_t mask = netmask::detail::rule::prefix_mask(reading.length);
  if ((reading.network & ~mask) != 0) {
    fail(
        "--map takes a network without host bits, and " + quoted(network) +
        " is within " +
        std::string(DottedText(reading.network & mask, reading.length).view()));
    return;
  }
  options().map_network = reading.network;
  options().map_length = reading.length;
}

// --diff OLD NEW: the value and the argument after it.
void Parser::diff(const std::string &older) {
  if (given("diff") != &given_.back()) {
    fail("--diff is given twice");
  } else if (next_ >= argc_) {
    fail("--diff takes two file names, OLD and NEW");
  } else {
    options().old_files.push_back(older);
    options().new_files.push_back(argv_[next_++]);
  }
}

// The first option given that has one of the uses USE, or null.
const Given *Parser::first_given_with(unsigned use) const {
  for (const Given &one : given_) {
    if ((one.option->use & use) != 0) return &one;
  }
  return nullptr;
}

// The first option given that has none of the uses USE, or null.
const Given *Parser::first_given_without(unsigned use) const {
  for (const Given &one : given_) {
    if ((one.option->use & use) == 0) return &one;
  }
  return nullptr;
}

const Given *Parser::given(const char *name) const {
  for (const Given &one : given_) {
    if (one.option->name == std::string(name)) return &one;
  }
  return nullptr;
}

// What can't go together, named as given.
void Parser::check_together() {
  Options &chosen = parsed_.options;
  if (help_ || version_) {
    chosen.mode = help_ ? Options::Mode::help : Options::Mode::version;
    return;
  }
  for (const Given &one : given_) {
    const Given *other =
        one.option->excludes != nullptr ? given(one.option->excludes) : nullptr;
    if (other != nullptr) {
      const bool first = &one < other;
      fail((first ? one : *other).spelling + " and " +
           (first ? *other : one).spelling + " can't go together");
      return;
    }
  }
  if (const Given *map = given("map")) {
    if (!is_map(chosen.format)) {
      fail(map->spelling + " takes --format=svg or --format=html");
      return;
    }
  }
  if (chosen.startup) {
    check_startup();
  } else if (first_given_with(side) != nullptr) {
    chosen.mode = Options::Mode::diff;
    check_diff();
  } else {
    check_check();
  }
  const std::size_t sources =
      chosen.files.size() + chosen.address_files.size() +
      chosen.old_files.size() + chosen.new_files.size() +
      (chosen.rules.empty() ? 0 : 1);
  if (sources > most_sources) {
    fail("one run reads at most " + std::to_string(most_sources) +
         " files, and " + std::to_string(sources) + " are given");
  }
  // The standard input can be read once.
  int standard_inputs = 0;
  for (const auto *names : {&chosen.files, &chosen.address_files,
                            &chosen.old_files, &chosen.new_files}) {
    standard_inputs +=
        static_cast<int>(std::count(names->begin(), names->end(), "-"));
  }
  if (standard_inputs > 1) {
    fail("the standard input can be read once, and - is given " +
         std::to_string(standard_inputs) + " times");
  }
}

// A start-up check reads lists as a host loads them, and nothing else.
void Parser::check_startup() {
  const Options &chosen = parsed_.options;
  if (const Given *one = first_given_without(in_startup)) {
    fail("--startup checks lists as a host loads them, and takes no " +
         one->spelling);
  } else if (chosen.files.empty() && chosen.rules.empty()) {
    fail("no rules to check");
  }
}

// A check of lists: what it takes, and what takes a diff.
void Parser::check_check() {
  const Options &chosen = parsed_.options;
  if (const Given *one = first_given_without(in_check)) {
    fail(one->spelling + " takes a diff: --diff OLD NEW, or --old and --new");
  } else if (chosen.files.empty() && chosen.rules.empty()) {
    fail("no rules to check");
  } else if (chosen.format == Format::lines) {
    check_lines();
  } else if (is_map(chosen.format)) {
    check_map(in_map);
  } else if (const Given *filter = first_given_with(answers)) {
    if (chosen.addresses.empty() && chosen.address_files.empty()) {
      fail(filter->spelling +
           " filters answers: it takes --address or --addresses");
    }
  }
}

// A diff's two sides, and what it takes beside them.
void Parser::check_diff() {
  const Options &chosen = parsed_.options;
  if (chosen.old_files.empty() || chosen.new_files.empty()) {
    fail("a diff takes both sides: --old and --new, or --diff OLD NEW");
  } else if (!chosen.rules.empty()) {
    fail("a diff takes no rules, and " + quoted(chosen.rules.front()) +
         " is given");
  } else if (const Given *one = first_given_without(in_diff | side)) {
    fail("a diff takes no " + one->spelling);
  } else if (chosen.format == Format::lines) {
    fail("a diff takes no --format=lines, which writes answers");
  } else if (is_map(chosen.format)) {
    check_map(in_map | side);
  }
}

// Whether a check reads more than one list: several files, or files and
// the rules, not made one by --one-list.
bool several_lists(const Options &options) {
  return !options.one_list &&
         options.files.size() + (options.rules.empty() ? 0 : 1) > 1;
}

// --format=lines writes one list's answers, as lines to be read by the
// next program of a pipeline, and nothing of a report.
void Parser::check_lines() {
  const Options &chosen = parsed_.options;
  if (chosen.addresses.empty() && chosen.address_files.empty()) {
    fail("--format=lines writes answers: it takes --address or --addresses");
  } else if (const Given *one = first_given_without(in_lines)) {
    fail("--format=lines writes answers alone, and takes no " + one->spelling);
  } else if (several_lists(chosen)) {
    fail(
        "--format=lines writes the answers of one list: give one file or "
        "the rules, or --one-list");
  }
}

// A map draws one list, or one change, and nothing else.
void Parser::check_map(unsigned uses) {
  const Options &chosen = parsed_.options;
  const std::string format = format_option(chosen.format);
  if (const Given *one = first_given_without(uses)) {
    fail(format + " draws a map, and takes no " + one->spelling);
  } else if (chosen.mode == Options::Mode::check && several_lists(chosen)) {
    fail(format +
         " draws one list: give one file or the rules, or --one-list, "
         "which draws them as one");
  }
}

}  // namespace

Parsed parse_options(int argc, const char *const *argv) {
  return Parser(argc, argv).run();
}

}  // namespace netmask_check