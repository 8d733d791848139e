// --help and the manual's SYNOPSIS and OPTIONS, written from the table of
// options.
#include "help.h"

#include <cctype>
#include <cstddef>
#include <string>

#include "option_table.h"
#include "options.h"

namespace netmask_check {
namespace {

std::string usage_lines() {
  return "usage: netmask-check [OPTION]... [-f FILE]... [RULE]...\n"
         "       netmask-check [OPTION]... --diff OLD NEW\n"
         "       netmask-check [OPTION]... --old FILE... --new FILE...\n";
}

// TEXT in lines of at most 72 columns, the first after NAMES and each
// indented to the same column.
std::string help_entry(const std::string &names, const std::string &text) {
  constexpr std::size_t indent = 25;
  constexpr std::size_t width = 72;
  std::string entry = names;
  // Names need at least one space before column 25, so 24 characters still share the line with the
  // text and 25 do not: "      --no-allow-comments" is exactly 25 long and gets a line of its own.
  if (entry.size() + 1 > indent) entry += "\n";
  std::size_t column = entry.size() > indent ? 0 : entry.size();
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    // The first word of a line is placed whatever its length, so a very long word overruns the
    // width rather than looping. After that a word must fit with its space: at column 66 a word of
    // 5 ends at 72 and stays, one of 6 moves down.
    if (column > indent && column + 1 + word.size() > width) {
      entry += "\n";
      column = 0;
    }
    // Covers both the first line, padded from the end of the names, and a new line, padded from 0.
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

// The manual's words for a value: KIND[,KIND...] is "Ar kind Ns Op , Ns
// Ar kind ...", OLD NEW is "Ar old new".
std::string manual_value(const char *value) {
  std::string words = value;
  for (char &c : words) {
    // tolower is undefined for a negative char, hence the cast to unsigned char first.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  // In "kind[,kind...]" the bracket is found at 4, so "kind" is kept and the repetition is written
  // in mdoc instead.
  const std::size_t repeat = words.find("[,");
  if (repeat == std::string::npos) return "Ar " + words;
  const std::string one = words.substr(0, repeat);
  return "Ar " + one + " Ns Op , Ns Ar " + one + " ...";
}

// An option as the synopsis shows it: "Fl a Ar address", "Fl \-hide Ar
// kind ...".
std::string synopsis_item(const Option &option) {
  std::string item = option.letter != '\0'
                         ? std::string("Fl ") + option.letter
                         : std::string("Fl \\-") + option.name;
  if (option.value != nullptr) item += " " + manual_value(option.value);
  return item;
}

// An option as the list of options heads its entry: "Fl f Ar file , Fl
// \-file Ns = Ns Ar file".
std::string entry_item(const Option &option) {
  std::string value;
  if (option.value != nullptr) {
    // An option of two values takes them as separate arguments, so no "=" joins them to the name.
    value =
        (option.values == 2 ? " " : " Ns = Ns ") + manual_value(option.value);
  }
  std::string item;
  if (option.letter != '\0') {
    item = std::string("Fl ") + option.letter +
           (option.value != nullptr ? " " + manual_value(option.value) : "") +
           " , ";
  }
  return item + "Fl \\-" + option.name + value;
}

// One form of the synopsis: the options of USE, in the table's order, the
// flags with a letter first and together, an option with the one it
// excludes as alternatives.
std::string synopsis_options(unsigned use) {
  std::string flags;
  for (const Option &option : option_table()) {
    // Letters without a value can be bundled behind one dash, so they are gathered first: r and s
    // of a check become ".Op Fl rs". The loop below passes over the same rows. Options of a diff's
    // sides are left to manual_synopsis, which writes them as required and not as optional.
    if ((option.use & use) != 0 && (option.use & side) == 0 &&
        option.letter != '\0' && option.value == nullptr) {
      flags += option.letter;
    }
  }
  std::string text = flags.empty() ? "" : ".Op Fl " + flags + "\n";
  const OptionRows rows = option_table();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Option &option = rows[i];
    if ((option.use & use) == 0 || (option.use & side) != 0 ||
        (option.letter != '\0' && option.value == nullptr)) {
      continue;
    }
    text += ".Op " + synopsis_item(option);
    // Only neighbours are joined: --allowed-only excludes the row right after it and gives "Fl
    // \-allowed-only | \-denied-only", while --summary-only excludes --ranges, which stands
    // elsewhere, and is shown alone.
    if (option.excludes != nullptr && i + 1 < rows.size() &&
        rows[i + 1].name == std::string(option.excludes) &&
        (rows[i + 1].use & use) != 0) {
      // Moving i on here keeps the second option from getting an item of its own as well.
      text += " | \\-" + std::string(rows[++i].name);
    }
    text += "\n";
  }
  return text;
}

}  // namespace

std::string usage_text() {
  return usage_lines() + "Try 'netmask-check --help' for more.\n";
}

std::string help_text() {
  std::string text =
      usage_lines() +
      "\n"
      "Checks IPv4 allow rules as allow_netmask reads them: prints what needs "
      "a\n"
      "reviewer's eye, as FILE:LINE: error or warning lines, and a tally of "
      "each\n"
      "list. Each file is an allow list, and the RULE arguments another.\n"
      "\n";
  for (const Option &option : option_table()) {
    // Both openings are 8 characters long, so the long names line up whether or not there is a
    // letter.
    std::string names = option.letter != '\0'
                            ? std::string("  -") + option.letter + ", --"
                            : std::string("      --");
    names += option.name;
    if (option.value != nullptr) {
      names += option.values == 2 ? " " : "=";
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
    // resize also cuts: with the two leading spaces, a kind's name may have at most 20 characters
    // before its end is lost.
    line.resize(22, ' ');
    text += line + (kind.severity == Severity::error ? " error: " : " ") +
            kind.what + "\n";
  }
  return text;
}

// Writes one .Nm form for each way to call the program: a check, a diff by one option of two
// values, a diff by the repeatable options of one value, a start-up check, and the options that
// stand alone. The side options are told apart by their number of values, so --diff gets a form to
// itself while --old and --new share one.
std::string manual_synopsis() {
  std::string text = ".Nm\n" + synopsis_options(in_check) + ".Op Ar rule ...\n";
  const std::string diff_options = synopsis_options(in_diff);
  for (const Option &option : option_table()) {
    if ((option.use & side) == 0) continue;
    if (option.values == 2) {
      text += ".Nm\n" + diff_options + ".Fl \\-" + option.name + " " +
              manual_value(option.value) + "\n";
    }
  }
  text += ".Nm\n" + diff_options;
  for (const Option &option : option_table()) {
    if ((option.use & side) != 0 && option.values == 1) {
      text += ".Fl \\-" + std::string(option.name) + " " +
              manual_value(option.value) + " ...\n";
    }
  }
  std::string alone_items;
  for (const Option &option : option_table()) {
    if ((option.use & alone) == 0) continue;
    if (option.letter != '\0') {
      // A letter and its long name are alternatives too: --help and --version come out as "h |
      // \-help | \-version".
      alone_items +=
          std::string(alone_items.empty() ? "" : " | ") + option.letter;
    }
    alone_items +=
        std::string(alone_items.empty() ? "" : " | ") + "\\-" + option.name;
  }
  // The start-up form is fixed text, not read from the table, so an option newly used in_startup
  // must be added here by hand.
  return text + ".Nm\n.Fl \\-startup\n.Op Fl f Ar file\n.Op Ar rule ...\n" +
         ".Nm\n.Fl " + alone_items + "\n";
}

std::string manual_options() {
  std::string text = ".Bl -tag -width Ds\n";
  const OptionRows rows = option_table();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Option &entry = rows[i];
    text += ".It " + entry_item(entry);
    // Rows without a manual text join the heading of the row before them, so --old and --new share
    // one entry and one description. The inner loop moves i past them.
    while (i + 1 < rows.size() && rows[i + 1].manual == nullptr) {
      text += " , " + entry_item(rows[++i]);
    }
    text += std::string("\n") + entry.manual;
  }
  return text + ".El\n";
}

}  // namespace netmask_check
