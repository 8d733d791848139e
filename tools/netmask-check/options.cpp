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

const char help[] =
    "usage: netmask-check [OPTION]... [-f FILE]... [RULE]...\n"
    "       netmask-check [OPTION]... --diff OLD NEW\n"
    "       netmask-check [OPTION]... --old FILE... --new FILE...\n"
    "\n"
    "Checks IPv4 allow rules as allow_netmask reads them: prints what needs a\n"
    "reviewer's eye, as FILE:LINE: error or warning lines, and a tally of "
    "each\n"
    "list. Each file is an allow list, and the RULE arguments another.\n"
    "\n"
    "  -f, --file=FILE        read rules from FILE, one a line ('-' for the\n"
    "                         standard input); blank lines and lines that\n"
    "                         start with # are skipped\n"
    "      --one-list         the files and the rules as one list, as a host\n"
    "                         that reads them all\n"
    "  -r, --ranges           each rule's range too\n"
    "  -s, --summary          after each list, what it allows as a whole\n"
    "      --summary-only     that alone, with no finding\n"
    "  -a, --address=ADDRESS  whether each list allows ADDRESS, and by which\n"
    "                         rule\n"
    "  -A, --addresses=FILE   the same for each line of FILE\n"
    "      --hide=KIND[,KIND...]\n"
    "                         leave out findings of those kinds; they count\n"
    "                         for nothing\n"
    "      --diff OLD NEW     what a change from the file OLD to NEW changes\n"
    "      --old=FILE, --new=FILE\n"
    "                         the same, each side one list of one or more\n"
    "                         files\n"
    "      --format=FORMAT    text, or json: one JSON object a line\n"
    "  -h, --help             show this help\n"
    "      --version          show the version\n"
    "\n"
    "Exit status: 0 when no finding is left, 1 when warnings are, 2 when an\n"
    "error is, a file can't be read or the report written, or the command\n"
    "line is wrong. With a diff: 0 when the two allow the same, 1 when they\n"
    "differ, 2 on an error, or on an error finding that NEW brings.\n"
    "\n"
    "Kinds of findings:\n";

namespace {

struct OptionInfo {
  const char *name;
  char letter;  // '\0' for none
  bool takes_value;
  const char *value;  // what the value is, for its messages
};

constexpr OptionInfo option_infos[] = {
    {"file", 'f', true, "a file name"},
    {"one-list", '\0', false, nullptr},
    {"ranges", 'r', false, nullptr},
    {"summary", 's', false, nullptr},
    {"summary-only", '\0', false, nullptr},
    {"address", 'a', true, "an address"},
    {"addresses", 'A', true, "a file name"},
    {"hide", '\0', true, "kinds of findings"},
    {"diff", '\0', true, "two file names"},
    {"old", '\0', true, "a file name"},
    {"new", '\0', true, "a file name"},
    {"format", '\0', true, "text or json"},
    {"help", 'h', false, nullptr},
    {"version", '\0', false, nullptr},
};

const OptionInfo *long_option(const std::string &name) {
  for (const OptionInfo &info : option_infos) {
    if (name == info.name) return &info;
  }
  return nullptr;
}

const OptionInfo *short_option(char letter) {
  for (const OptionInfo &info : option_infos) {
    if (info.letter != '\0' && letter == info.letter) return &info;
  }
  return nullptr;
}

std::string shown(const OptionInfo &info) {
  return std::string("--") + info.name;
}

class Parser {
 public:
  Parser(int argc, const char *const *argv) : argc_(argc), argv_(argv) {}

  Parsed run() {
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

 private:
  void fail(const std::string &message) {
    if (parsed_.error.empty()) parsed_.error = message;
  }

  void long_argument(const std::string &text) {
    const std::size_t equals = text.find('=');
    const std::string name = text.substr(0, equals);
    const OptionInfo *info = long_option(name);
    if (info == nullptr) {
      fail("unknown option " + quoted("--" + name));
      return;
    }
    if (!info->takes_value) {
      if (equals != std::string::npos) {
        fail(shown(*info) + " takes no value");
        return;
      }
      apply(*info, "");
      return;
    }
    if (equals != std::string::npos) {
      apply(*info, text.substr(equals + 1));
    } else if (next_ < argc_) {
      apply(*info, argv_[next_++]);
    } else {
      fail(shown(*info) + " takes " + info->value);
    }
  }

  // Flags together (-rs), and the last may take the rest, or the next
  // argument, as its value (-fFILE, -f FILE).
  void short_arguments(const std::string &letters) {
    for (std::size_t i = 0; i < letters.size(); ++i) {
      const OptionInfo *info = short_option(letters[i]);
      if (info == nullptr) {
        fail("unknown option " + quoted(std::string("-") + letters[i]));
        return;
      }
      if (!info->takes_value) {
        apply(*info, "");
        continue;
      }
      if (i + 1 < letters.size()) {
        apply(*info, letters.substr(i + 1));
      } else if (next_ < argc_) {
        apply(*info, argv_[next_++]);
      } else {
        fail(std::string("-") + letters[i] + " takes " + info->value);
      }
      return;
    }
  }

  void apply(const OptionInfo &info, const std::string &value) {
    Options &options = parsed_.options;
    const std::string name = info.name;
    if (name == "file") {
      options.files.push_back(value);
    } else if (name == "one-list") {
      options.one_list = true;
    } else if (name == "ranges") {
      options.ranges = true;
    } else if (name == "summary") {
      options.summary = true;
    } else if (name == "summary-only") {
      options.summary_only = true;
    } else if (name == "address") {
      options.addresses.push_back(value);
    } else if (name == "addresses") {
      options.address_files.push_back(value);
    } else if (name == "hide") {
      hide(value);
    } else if (name == "diff") {
      diff(value);
    } else if (name == "old") {
      options.old_files.push_back(value);
    } else if (name == "new") {
      options.new_files.push_back(value);
    } else if (name == "format") {
      if (value == "text" || value == "json") {
        options.format = value == "json" ? Format::json : Format::text;
      } else {
        fail("--format takes text or json, not " + quoted(value));
      }
    } else if (name == "help") {
      help_ = true;
    } else if (name == "version") {
      version_ = true;
    }
  }

  void hide(const std::string &names) {
    for (std::size_t start = 0; start <= names.size();) {
      std::size_t end = names.find(',', start);
      if (end == std::string::npos) end = names.size();
      const std::string name = names.substr(start, end - start);
      Kind kind = Kind::covered;
      if (!kind_named(name, &kind)) {
        fail("--hide takes kinds of findings, and " + quoted(name) +
             " is none (see --help)");
        return;
      }
      parsed_.options.hidden.insert(kind);
      start = end + 1;
    }
  }

  // --diff OLD NEW: the value and the argument after it.
  void diff(const std::string &older) {
    Options &options = parsed_.options;
    if (diff_given_) {
      fail("--diff is given twice");
      return;
    }
    diff_given_ = true;
    if (next_ >= argc_) {
      fail("--diff takes two file names, OLD and NEW");
      return;
    }
    options.old_files.push_back(older);
    options.new_files.push_back(argv_[next_++]);
  }

  // What can't go together, named as given.
  void check_together() {
    Options &options = parsed_.options;
    if (help_ || version_) {
      options.mode = help_ ? Options::Mode::help : Options::Mode::version;
      return;
    }
    if (!options.old_files.empty() || !options.new_files.empty()) {
      options.mode = Options::Mode::diff;
      if (options.old_files.empty() || options.new_files.empty()) {
        fail("a diff takes both sides: --old and --new, or --diff OLD NEW");
      } else if (!options.files.empty()) {
        fail("a diff takes no -f: its files are OLD and NEW");
      } else if (!options.rules.empty()) {
        fail("a diff takes no rules, and " + quoted(options.rules.front()) +
             " is given");
      } else if (!options.addresses.empty() || !options.address_files.empty()) {
        fail("a diff takes no --address or --addresses");
      } else if (options.summary || options.summary_only || options.ranges ||
                 options.one_list) {
        fail(
            "a diff takes no --summary, --summary-only, --ranges or "
            "--one-list");
      }
    } else if (options.files.empty() && options.rules.empty()) {
      fail("no rules to check");
    } else if (options.summary_only && options.ranges) {
      fail("--summary-only takes no --ranges");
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

  int argc_;
  const char *const *argv_;
  int next_ = 1;
  bool options_ended_ = false;
  bool diff_given_ = false;
  bool help_ = false;
  bool version_ = false;
  Parsed parsed_;
};

}  // namespace

Parsed parse_options(int argc, const char *const *argv) {
  return Parser(argc, argv).run();
}

}  // namespace netmask_check
