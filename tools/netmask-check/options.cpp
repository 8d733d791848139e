// netmask-check's options as getopt users expect them: --name VALUE and
// --name=VALUE, -fFILE and -f FILE, short flags together (-rs), and --
// before rules that start with a dash. One table holds each option: its
// names, its value, its help, its text in the manual, where it may stand
// and what it does. --help, the manual's SYNOPSIS and OPTIONS, and the
// parser all read it, and nothing else.
#include "options.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "lists.h"
#include "netmask/detail/rule.h"
#include "text.h"

namespace netmask_check {

namespace {

// Declared ahead because Option holds a pointer to a function that takes a Parser, while Parser
// itself needs Option for its own members.
class Parser;

// Where an option may stand, and what it needs.
enum Use : unsigned {
  // Each use is a bit of its own, so that one option can carry several and one test with & can ask
  // for any of several. The checks at the end of parsing and the synopsis both select options by
  // these bits.
  in_check = 1U << 0,    // a check of lists
  in_diff = 1U << 1,     // a diff, beside its sides
  in_lines = 1U << 2,    // a check with --format=lines
  in_map = 1U << 6,      // a map: --format=svg or --format=html
  side = 1U << 3,        // names a side of a diff, and so makes one
  // This bit only marks the filters of answers. It grants no place to stand, so such an option
  // needs in_check or in_lines beside it.
  answers = 1U << 4,     // takes --address or --addresses
  alone = 1U << 5,       // --help and --version, which end the run
  in_startup = 1U << 7,  // --startup: a list checked as a host loads it
};

// Leaves out in_startup, so an option marked with this alone is refused beside --startup. An
// option that a start-up check is to accept must name that bit itself, as --file does.
constexpr unsigned anywhere = in_check | in_diff | in_lines | in_map;

// One row of the table. The lookups, the help, the manual and the parser read these fields
// directly, so a new option needs no code elsewhere unless it brings a rule of its own about what
// it goes with.
struct Option {
  const char *name;
  char letter;        // '\0' for none
  // Null is what makes an option a flag: the parser then refuses --name=VALUE and lets further
  // letters follow it in the same argument. The text itself is printed in the help and, in lower
  // case, in the manual.
  const char *value;  // the value's name in the help, or null for a flag
  // What the value must be, for a message; null where choices says it.
  const char *value_is;
  // Ends with a null pointer, which is how choice_index and choices_text find its end. When it is
  // set, Parser::take has refused other values before apply runs, so apply need not look for a bad
  // one.
  const char *const *choices;  // the values it takes, or null for any
  // The parser hands over one value even where this is 2; the apply function has to fetch the
  // second argument, as Parser::diff does. The number itself only changes how the help and the
  // manual are written.
  int values;                  // 2 where the value is two arguments
  unsigned use;
  // Set on one option of a pair is enough, since check_together looks at each option given, in
  // whichever order they came. The name is the long one, without dashes.
  const char *excludes;  // the option it can't go with, or null
  const char *help;
  // Its entry in the manual, in mdoc; null where it shares the entry of the
  // option before it.
  const char *manual;
  // Called by Parser::take, which cppcheck 2.10 does not see through the
  // table's lambdas.
  // cppcheck-suppress unusedStructMember
  void (*apply)(Parser *parser, const std::string &value);
};

// Named as given, for a message: "-f" or "--file".
struct Given {
  // Points into options_table, which lasts as long as the program, so it is not owned here.
  const Option *option;
  // Kept as the user typed it, so that a message about -r says -r and not --ranges.
  std::string spelling;
};

// Reads the command line in one pass: each option found goes through take, which records it in
// given_ and lets its table entry change parsed_. What depends on several options waits for
// check_together, because options may come in any order.
class Parser {
 public:
  // Keeps the caller's array without copying it, so argv has to outlive the parser. The values
  // taken from it are copied into strings.
  Parser(int argc, const char *const *argv) : argc_(argc), argv_(argv) {}

  Parsed run();

  Options &options() { return parsed_.options; }
  // Keeps the first message only. Code that goes on after a failure can call this again without
  // hiding the cause. An empty error means success, so a message must not be empty.
  void fail(const std::string &message) {
    if (parsed_.error.empty()) parsed_.error = message;
  }
  // The kinds NAMES names for OPTION, into KINDS; all is every warning.
  void kinds(const char *option, const std::string &names,
             std::set<Kind> *kinds);
  void diff(const std::string &older);
  void map_of(const std::string &network);
  // Only notes the request. Parsing goes on, so a mistake elsewhere on the line is still reported
  // instead of the help.
  void ask_for_help() { help_ = true; }
  void ask_for_version() { version_ = true; }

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
  // Index of the next argument not yet read. Whatever takes a value from the following argument
  // must advance it, or that value would be read again as a rule or an option.
  int next_ = 1;
  bool options_ended_ = false;
  bool help_ = false;
  bool version_ = false;
  // In the order of the command line, repeats included. The lookups return pointers into this
  // vector, which hold only until the next option is added.
  std::vector<Given> given_;
  Parsed parsed_;
};

// The index of VALUE among CHOICES, or -1.
int choice_index(const char *const *choices, const std::string &value) {
  // The loop relies on the null pointer that ends the array. The match is exact, letter case
  // included, so JSON is not json.
  for (int i = 0; choices[i] != nullptr; ++i) {
    if (value == choices[i]) return i;
  }
  return -1;
}

// In the order of Format.
constexpr const char *format_names[] = {"text", "json", "sarif", "lines",
                                        "svg",  "html", nullptr};
// The texts that --fail-on takes. Its entry tests for "warning" by that spelling, so the two must
// change together.
constexpr const char *levels[] = {"error", "warning", nullptr};

// The order of the rows matters. The help and the manual list options in it, a row with a null
// manual joins the entry of the row before it, so the first row must have one, and two
// alternatives share a synopsis item only when they are neighbours. The lambdas capture nothing,
// which lets them become plain function pointers.
constexpr Option options_table[] = {
    {"file", 'f', "FILE", "a file name", nullptr, 1,
     (anywhere & ~in_diff) | in_startup, nullptr,
     "read rules from FILE, one a line ('-' for the standard input); a line "
     "that is blank, or whose first character that is not white space is #, "
     "is skipped",
     R"(Read rules from
.Ar file ,
a list of its own.
)",
     [](Parser *p, const std::string &v) { p->options().files.push_back(v); }},
    {"one-list", '\0', nullptr, nullptr, nullptr, 1,
     in_check | in_lines | in_map, nullptr,
     "the files and the rules as one list, as a host that reads them all",
     R"(Check the files and the rule arguments as one list.
)",
     [](Parser *p, const std::string &) { p->options().one_list = true; }},
    {"ranges", 'r', nullptr, nullptr, nullptr, 1, in_check, nullptr,
     "each rule's range too",
     R"(Before the findings of each rule, print what it allows, as
.Ql FILE:LINE: `RULE' allows NETWORK/LENGTH: FIRST to LAST (N addresses) ,
or
.Ql FILE:LINE: `RULE' allows nothing ;
the network is as read, host bits and all.
)",
     [](Parser *p, const std::string &) { p->options().ranges = true; }},
    {"summary", 's', nullptr, nullptr, nullptr, 1, in_check, nullptr,
     "after each list, what it allows as a whole",
     R"(After each list, print what it allows as a whole: the fewest CIDR blocks
that cover it, nested and adjacent ranges merged, as
.Ql LIST: summary: the list allows N blocks, M addresses
(and
.Ql , and texts that are no address
with a rule of length 0) and a line
.Ql LIST: summary: NETWORK/LENGTH (K addresses)
for each block, in order.
)",
     [](Parser *p, const std::string &) { p->options().summary = true; }},
    {"summary-only", '\0', nullptr, nullptr, nullptr, 1, in_check, "ranges",
     "that alone, with no finding",
     R"(Print the summary alone, with no finding and no tally.
The errors that a report would show are still counted: a list that has any
says on the standard error how many it left unshown, and the run exits 2.
Unless an address is asked of a list,
.Fl \-error
is given or the list is read from the standard input, its rules are kept as
their ranges alone, about 16 bytes a rule; a list with a rule that may be an
error, one that fails closed, is too long or has length 0, is then read once
more, whole, to count its errors.
)",
     [](Parser *p, const std::string &) { p->options().summary_only = true; }},
    {"address", 'a', "ADDRESS", "an address", nullptr, 1, in_check | in_lines,
     nullptr, "whether each list allows ADDRESS, and by which rule",
     R"(For each list, print whether it allows
.Ar address ,
and by which rule: of those that allow it, the first in the list.
An address that is no canonical dotted quad is shown with what it reads as
.Po
.Ql 10
is read as 0.0.0.10
.Pc .
A text that is no address is allowed by a rule of length 0, and is
otherwise denied, with the line that the library writes for it.
May be given more than once.
)",
     [](Parser *p, const std::string &v) {
       // Each use adds one, so the order given is kept. The text is stored as it came, and whether
       // it is an address is not judged here.
       p->options().addresses.push_back(v);
     }},
    {"addresses", 'A', "FILE", "a file name", nullptr, 1, in_check | in_lines,
     nullptr, "the same for each line of FILE", R"(The same for each line of
.Ar file ,
skipping empty lines; each line is answered in time logarithmic in the
rules, and shown at its
.Ql FILE:LINE .
)",
     [](Parser *p, const std::string &v) {
       p->options().address_files.push_back(v);
     }},
    {"allowed-only", '\0', nullptr, nullptr, nullptr, 1,
     in_check | in_lines | answers, "denied-only",
     "of the answers, write only those that allow", R"(Of the answers of
.Fl a
and
.Fl A ,
write only those that allow, or only those that deny; not both.
)",
     [](Parser *p, const std::string &) {
       // The two filters write the same field, so the later one would win; check_together refuses
       // the pair before that can matter.
       p->options().answers = Options::Answers::allowed;
     }},
    {"denied-only", '\0', nullptr, nullptr, nullptr, 1,
     in_check | in_lines | answers, nullptr,
     "of the answers, write only those that deny", nullptr,
     [](Parser *p, const std::string &) {
       p->options().answers = Options::Answers::denied;
     }},
    {"hide", '\0', "KIND[,KIND...]", "kinds of findings, or all", nullptr, 1,
     anywhere, nullptr,
     "leave out findings of those kinds; they count for nothing; all is "
     "every kind of warning, and no error",
     R"(Leave out the findings of each
.Ar kind ;
they count for nothing in the tally and the exit status.
.Cm all
leaves out every kind of warning, and no error.
May be given more than once.
)",
     [](Parser *p, const std::string &v) {
       // The option's name goes along only for the message about an unknown kind, as kinds serves
       // --error too.
       p->kinds("--hide", v, &p->options().hidden);
     }},
    {"error", '\0', "KIND[,KIND...]", "kinds of findings, or all", nullptr, 1,
     anywhere, nullptr,
     "make findings of those kinds errors; all makes every warning one",
     R"(Make the findings of each
.Ar kind
errors, which make the exit status 2;
.Cm all
makes every warning one.
The kinds that are errors without it are marked so in
.Sx DESCRIPTION
and in
.Fl \-help .
May be given more than once; a kind that
.Fl \-hide
leaves out stays out.
)",
     [](Parser *p, const std::string &v) {
       // Kept apart from the hidden set, so the order of --hide and --error on the command line
       // makes no difference to what is stored.
       p->kinds("--error", v, &p->options().errors);
     }},
    {"diff", '\0', "OLD NEW", "two file names", nullptr, 2, side, nullptr,
     "what a change from the file OLD to NEW changes", R"(Compare the rule files
.Ar old
and
.Ar new
as allow lists.
)",
     [](Parser *p, const std::string &v) { p->diff(v); }},
    {"old", '\0', "FILE", "a file name", nullptr, 1, side, "diff",
     "a diff's old side, one list of one or more files",
     R"(The same, each side one list of the files given for it, in order, as a
host that reads several files; each may be given more than once.
)",
     [](Parser *p, const std::string &v) {
       // The same list that --diff fills. Mixing the two ways is refused through the excludes of
       // --old and --new, so the list comes from one of them.
       p->options().old_files.push_back(v);
     }},
    {"new", '\0', "FILE", "a file name", nullptr, 1, side, "diff",
     "its new side, the same", nullptr,
     [](Parser *p, const std::string &v) {
       p->options().new_files.push_back(v);
     }},
    {"fail-on", '\0', "LEVEL", nullptr, levels, 1, anywhere, nullptr,
     "fail on findings of LEVEL and worse: warning, the default, exits 1 on "
     "a warning; error shows warnings and exits 0 unless an error is found, "
     "as a start-up check wants",
     R"(Fail on findings of
.Ar level
and worse:
.Cm warning ,
the default, exits 1 when a warning is left;
.Cm error
shows the warnings all the same and exits 0 unless an error is left, as a
start-up check of a host's list wants, which a harmless warning must not
stop.
)",
     [](Parser *p, const std::string &v) {
       // The value is "error" or "warning" by now, so one comparison settles it. When the option
       // is repeated, the last one counts.
       p->options().fail_on_warnings = v == "warning";
     }},
    {"startup", '\0', nullptr, nullptr, nullptr, 1, in_startup, nullptr,
     "check each file, and the rules, as a host loads them with the "
     "companion netmask.hpp, as a start-up check: print each problem that "
     "the load reports, and exit 2 where there is one; allow comments and "
     "baselines keep nothing out",
     R"(Check each file, and the rules given as arguments, as a host loads
them with the C++ companion
.Xr netmask_cpp 3 ,
by the very same reading, as a service's start-up check wants: each
problem that the load reports is printed on the standard output as
.Ql FILE:LINE: reason ,
or
.Ql FILE: reason
for the file as a whole, and the exit status is 2 where there is one, 0
where there is none.
A problem is a rule that fails closed, a rule that lets every address in by
accident, a file that can't be read whole, and a list without rules; allow
comments and baselines keep none of them out, since the host does not read
them.
The rules given as arguments are one list, named
.Ql <command-line> ,
each argument a line of it.
)",
     [](Parser *p, const std::string &) { p->options().startup = true; }},
    {"no-allow-comments", '\0', nullptr, nullptr, nullptr, 1, anywhere, nullptr,
     "the files' allow comments keep nothing out, as a gate that they must "
     "not open",
     R"(The files' allow comments keep nothing out: each finding that one would
keep out is shown and counts, and none is an
.Cm unused-allow
warning, as for a gate that a change to the list must not open by a
comment.
)",
     [](Parser *p, const std::string &) {
       p->options().no_allow_comments = true;
     }},
    {"baseline", '\0', "FILE", "a file name", nullptr, 1,
     in_check | in_diff | in_map, nullptr,
     "leave out the findings that the earlier --format=json report FILE "
     "has, as known, and count those of it that are gone",
     R"(Leave out each finding that the earlier
.Fl \-format Ns = Ns Cm json
report
.Ar file
has: the same kind, in a file of the same name, of a rule of the same text
(or, of no rule, with the same message), whatever its line, which moves as
the list changes.
A
.Cm line-too-long
finding is known by its message, which says how long the line is and what
it allows, since its first 64 bytes may stay while what it allows changes;
a baseline written by netmask-check 2.0, which knew one by its first 64
bytes, can't match it, and the run says to write the baseline again and
exits 2.
Names of files are compared as paths once
.Ql ./ ,
.Ql //
and
.Ql DIR/..
are taken out, never by the file system, so that
.Fl f Ar ./allow.rules
matches a baseline made with
.Fl f Ar allow.rules ,
in any checkout.
Each finding of the baseline is taken once.
At the end, the run says how many were found again and left out, and how
many are gone, as
.Ql FILE: baseline: N findings known and left out, M gone ,
or a JSON
.Li baseline
object of
.Li name ,
.Li known
and
.Li gone .
A list can so be adopted as it stands, and only what is new is reported.
)",
     [](Parser *p, const std::string &v) {
       // Other options with one value let the last one win; a second baseline is an error instead,
       // since quietly dropping the first would bring its known findings back.
       if (!p->options().baseline.empty()) {
         p->fail("--baseline is given twice: a run has one baseline");
       }
       p->options().baseline = v;
     }},
    {"only-widening", '\0', nullptr, nullptr, nullptr, 1, in_diff | in_map,
     nullptr,
     "a diff of what NEW lets in that OLD shut out, and nothing else: it "
     "exits 1 when the change widens, 0 when it only narrows",
     R"(With a diff, tell only what
.Ar new
lets in that
.Ar old
shut out: its blocks, with the rules that let each in, and the error
findings that
.Ar new
brings.
The run exits 1 when the change widens what the list allows, and 0 when it
only narrows it or changes nothing, so that a gate fails only on a change
that lets more in; and 2 on an error, as every diff does.
)",
     [](Parser *p, const std::string &) { p->options().only_widening = true; }},
    {"format", '\0', "FORMAT", nullptr, format_names, 1, anywhere, nullptr,
     "text; json, one JSON object a line; sarif, one SARIF 2.1.0 log of the "
     "findings; lines, only the addresses answered, each line as it was "
     "read, with no finding; svg, a map of what a list or a change lets in; "
     "or html, the map as a page that tells what each cell holds",
     R"(Write the report as
.Cm text ,
the default; as
.Cm json :
one JSON object a line, as described in
.Sx JSON ;
as
.Cm sarif :
one SARIF 2.1.0 log of the findings alone, for code-scanning pages;
as
.Cm lines :
the answers alone; or as a map, a picture of what a list or a change lets
in:
.Cm svg ,
one SVG image, or
.Cm html ,
one page that holds it and tells what each cell holds; see
.Sx MAP .
Each kind of finding is a rule of the SARIF log, with its line of help and
its default level, and each finding a result: its kind as
.Li ruleId ,
its severity as
.Li level ,
its message, and its file and line as its location.
.Pp
As
.Cm lines ,
each answer of
.Fl a
and
.Fl A
that is written is its address as it was given, the bytes of its line
with any carriage return and text after the address, then a newline; no
finding is made, and nothing else is written.
With
.Fl \-allowed-only ,
that is the lines of an address file that the list allows, as a filter in
a pipeline writes them.
It takes
.Fl a
or
.Fl A ,
one list
.Po
one file, or the rules, or
.Fl \-one-list
.Pc ,
and no
.Fl \-summary ,
.Fl \-summary-only ,
.Fl \-ranges
or
.Fl \-baseline .
The errors that a report would show are still counted: a list that has any
says on the standard error how many it left unshown, and the run exits 2.
The lines echo what was read, whatever it holds, as grepcidr does: an
address file whose line reads as a finding or a CI runner's command is
written so, and a run as
.Cm lines
must not be read by a problem matcher.
One line read is one line written, or none: an
.Fl a
text that holds a newline is left out, and said, as a line too long to
keep is.
SARIF results are the findings left in and, with
.Li suppressions ,
those that an allow comment
.Pq Li inSource
or the baseline
.Pq Li external
keeps out, so that a review can audit them.
)",
     [](Parser *p, const std::string &v) {
       // The index can't be -1 here, as take has refused any other text. The cast holds only while
       // format_names follows the order of Format: "sarif" is at index 2 and becomes the format
       // with value 2.
       p->options().format = static_cast<Format>(choice_index(format_names, v));
     }},
    {"map", '\0', "NETWORK", "a network, such as 10/8", nullptr, 1,
     in_check | in_diff | in_map, nullptr,
     "the map draws NETWORK alone, in cells 16 bits longer, at most /32; "
     "0/0, the whole space, is the default",
     R"(With
.Fl \-format Ns = Ns Cm svg
or
.Cm html ,
draw
.Ar network
alone rather than the whole space, as a grid of cells 16 bits longer than
it, at most /32:
.Ql 10/8
is drawn as 256 by 256 cells of /24, and
.Ql 10.1.2.0/24
as 16 by 16 addresses.
The network is read as a rule is, and must have no host bits set.
)",
     [](Parser *p, const std::string &v) { p->map_of(v); }},
    {"help", 'h', nullptr, nullptr, nullptr, 1, alone, nullptr,
     "show this help", R"(Print the options and the kinds of findings, and exit.
)",
     [](Parser *p, const std::string &) { p->ask_for_help(); }},
    {"version", '\0', nullptr, nullptr, nullptr, 1, alone, nullptr,
     "show the version", R"(Print the version, and exit.
)",
     [](Parser *p, const std::string &) { p->ask_for_version(); }},
};

// "text, json, sarif or lines".
std::string choices_text(const char *const *choices) {
  std::string text;
  for (int i = 0; choices[i] != nullptr; ++i) {
    // Looks one ahead to see whether this is the last choice. For levels, at i = 1 the next entry
    // is null, so the text becomes "error or warning"; longer lists get commas before that.
    if (i > 0) text += choices[i + 1] == nullptr ? " or " : ", ";
    text += choices[i];
  }
  return text;
}

// Meant for an option with a value. Such an option needs either choices or value_is, because a
// string can't be made from a null pointer.
std::string value_is(const Option &option) {
  return option.choices != nullptr ? choices_text(option.choices)
                                   : option.value_is;
}

const Option *long_option(const std::string &name) {
  for (const Option &option : options_table) {
    // The whole name has to match. Unlike getopt_long, no shortened form is accepted, so a new
    // option can't make an old command line ambiguous.
    if (name == option.name) return &option;
  }
  return nullptr;
}

const Option *short_option(char letter) {
  for (const Option &option : options_table) {
    // Options without a letter hold '\0', and the first test keeps them out of the comparison
    // altogether.
    if (option.letter != '\0' && letter == option.letter) return &option;
  }
  return nullptr;
}

// Shared by the short usage text and the full help, so the forms shown in both stay the same.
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
  // Names of 25 characters or more get a line to themselves. Up to 24 leave at least one space
  // before the text: "  -f, --file=FILE" has 17 characters and is followed by 8.
  if (entry.size() + 1 > indent) entry += "\n";
  // After the line break above, entry is longer than indent, and the cursor is back at column 0.
  std::size_t column = entry.size() > indent ? 0 : entry.size();
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    // Breaks only when a word already stands on this line. A word too long for the 47 columns left
    // would otherwise be pushed down for ever without gain; it is written whole and runs over the
    // width.
    if (column > indent && column + 1 + word.size() > width) {
      entry += "\n";
      column = 0;
    }
    // True for the first word of each line: pads from wherever the cursor is, after the names or
    // at column 0, to the common column.
    if (column <= indent) {
      entry.append(indent - column, ' ');
      column = indent;
    } else {
      entry += ' ';
      ++column;
    }
    entry += word;
    column += word.size();
    // Steps over the space. After the last word end is the size of the text, so start passes it
    // and the loop stops.
    start = end + 1;
  }
  return entry + "\n";
}

// The manual's words for a value: KIND[,KIND...] is "Ar kind Ns Op , Ns
// Ar kind ...", OLD NEW is "Ar old new".
std::string manual_value(const char *value) {
  std::string words = value;
  for (char &c : words) {
    // The cast to unsigned char is needed because tolower is undefined for a negative value, which
    // a plain char may hold.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  // "kind[,kind...]" is recognised by its "[,", and what stands before it is the repeated word. A
  // value without one, such as "old new", goes after a single Ar as it is.
  const std::size_t repeat = words.find("[,");
  if (repeat == std::string::npos) return "Ar " + words;
  const std::string one = words.substr(0, repeat);
  return "Ar " + one + " Ns Op , Ns Ar " + one + " ...";
}

// An option as the synopsis shows it: "Fl a Ar address", "Fl \-hide Ar
// kind ...".
std::string synopsis_item(const Option &option) {
  // The letter is preferred when there is one, to keep the synopsis short. The mdoc macro Fl
  // writes one dash itself, so a long name needs one more, escaped, in front.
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
    // A value after = must touch the name, which Ns sees to. Two values can't be shown that way
    // and follow after a space, as in "Fl \-diff Ar old new".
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
  // Gathers the flags that have a letter. For in_check these are r and s, which give ".Op Fl rs";
  // for in_diff there are none and the line is left out.
  std::string flags;
  for (const Option &option : options_table) {
    if ((option.use & use) != 0 && (option.use & side) == 0 &&
        option.letter != '\0' && option.value == nullptr) {
      flags += option.letter;
    }
  }
  std::string text = flags.empty() ? "" : ".Op Fl " + flags + "\n";
  for (const Option *option = std::begin(options_table);
       option != std::end(options_table); ++option) {
    // Skips what this form must not list: options of other forms, those that name a side, which
    // manual_synopsis writes itself, and the flags already gathered above.
    if ((option->use & use) == 0 || (option->use & side) != 0 ||
        (option->letter != '\0' && option->value == nullptr)) {
      continue;
    }
    text += ".Op " + synopsis_item(*option);
    // Only the next row is looked at. --allowed-only and --denied-only are neighbours and become
    // one item, while --summary-only, whose excluded --ranges stands earlier, gets an item of its
    // own.
    const Option *next = option + 1;
    if (option->excludes != nullptr && next != std::end(options_table) &&
        next->name == std::string(option->excludes) && (next->use & use) != 0) {
      text += " | \\-" + std::string(next->name);
      // The alternative has just been written, so it is passed over here; without this step it
      // would appear a second time on its own line.
      ++option;
    }
    text += "\n";
  }
  return text;
}

}  // namespace

// Turns a format back into the option that selects it, for messages. It uses the value as an
// index, so it depends on the same order as the parsing of --format.
std::string format_option(Format format) {
  return std::string("--format=") +
         format_names[static_cast<std::size_t>(format)];
}

// The brief text, which points to --help for the rest.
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
  for (const Option &option : options_table) {
    // Both beginnings are 8 characters wide, so the long names line up whether or not an option
    // has a letter.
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
    // Pads the name so that the descriptions line up. As resize also cuts, a kind's name may have
    // at most 20 characters beside the two leading spaces.
    line.resize(22, ' ');
    text += line + (kind.severity == Severity::error ? " error: " : " ") +
            kind.what + "\n";
  }
  return text;
}

// Writes one form after another, each opened by .Nm: a check, a diff by --diff, a diff by --old
// and --new, a start-up check, and the options that end the run. The start-up form is fixed text,
// so an option newly allowed with --startup must be added to it by hand.
std::string manual_synopsis() {
  std::string text = ".Nm\n" + synopsis_options(in_check) + ".Op Ar rule ...\n";
  // Built once, since both forms of a diff list the same options before their sides.
  const std::string diff_options = synopsis_options(in_diff);
  for (const Option &option : options_table) {
    if ((option.use & side) == 0) continue;
    // An option that takes both sides at once makes a whole form by itself, so it gets its own
    // .Nm. Those that name a single side are gathered in one form after this loop.
    if (option.values == 2) {
      text += ".Nm\n" + diff_options + ".Fl \\-" + option.name + " " +
              manual_value(option.value) + "\n";
    }
  }
  text += ".Nm\n" + diff_options;
  for (const Option &option : options_table) {
    if ((option.use & side) != 0 && option.values == 1) {
      text += ".Fl \\-" + std::string(option.name) + " " +
              manual_value(option.value) + " ...\n";
    }
  }
  // The separator is written only when something stands before it. For --help and --version this
  // gives "h | \-help | \-version", all behind one Fl.
  std::string alone_items;
  for (const Option &option : options_table) {
    if ((option.use & alone) == 0) continue;
    if (option.letter != '\0') {
      alone_items +=
          std::string(alone_items.empty() ? "" : " | ") + option.letter;
    }
    alone_items +=
        std::string(alone_items.empty() ? "" : " | ") + "\\-" + option.name;
  }
  return text + ".Nm\n.Fl \\-startup\n.Op Fl f Ar file\n.Op Ar rule ...\n" +
         ".Nm\n.Fl " + alone_items + "\n";
}

std::string manual_options() {
  std::string text = ".Bl -tag -width Ds\n";
  for (const Option *option = std::begin(options_table);
       option != std::end(options_table); ++option) {
    text += ".It " + entry_item(*option);
    // Remembers the row that owns the text, because the loop below moves option on to the rows
    // that share it.
    const Option *entry = option;
    // Joins each following row that has no text of its own, so --allowed-only and --denied-only
    // head one entry. Testing for the end first keeps the last row from reading beyond the table.
    while (option + 1 != std::end(options_table) &&
           (option + 1)->manual == nullptr) {
      text += " , " + entry_item(*++option);
    }
    text += std::string("\n") + entry->manual;
  }
  return text + ".El\n";
}

namespace {

Parsed Parser::run() {
  // No step in the loop's head: each branch moves next_ by as many arguments as it uses. The loop
  // ends at the first error, so the rest of the line is not read.
  for (next_ = 1; next_ < argc_ && parsed_.error.empty();) {
    const std::string argument = argv_[next_++];
    // A lone dash or an empty argument counts as a rule, being too short for an option. Rules and
    // options may be mixed, so an option after a rule is still read as one until -- has been seen.
    if (options_ended_ || argument.size() < 2 || argument[0] != '-') {
      parsed_.options.rules.push_back(argument);
    } else if (argument == "--") {
      // The -- itself is dropped. It has this meaning only where an option could stand: after -f
      // it is taken as the file's name.
      options_ended_ = true;
    } else if (argument[1] == '-') {
      long_argument(argument.substr(2));
    } else {
      short_arguments(argument.substr(1));
    }
  }
  // The combined checks need the whole line. After an error it has been read in part, and they
  // could complain of something that comes later.
  if (parsed_.error.empty()) check_together();
  // The options may be partly filled when there is an error, so a caller has to look at error
  // first.
  return parsed_;
}

// OPTION with its VALUE, once the value is one of its choices.
void Parser::take(const Option *option, const std::string &spelling,
                  const std::string &value) {
  // Comes before anything is recorded, so a refused value leaves no trace in given_ or in the
  // options.
  if (option->choices != nullptr && choice_index(option->choices, value) < 0) {
    fail(spelling + " takes " + value_is(*option) + ", not " + quoted(value));
    return;
  }
  // Must come before apply: Parser::diff compares the first --diff in this list with its last
  // element to see whether it is a repeat.
  given_.push_back({option, spelling});
  option->apply(this, value);
}

void Parser::long_argument(const std::string &text) {
  // The first = ends the name, so in --file=a=b the value is a=b. Without one, find returns npos
  // and the name is the whole text.
  const std::size_t equals = text.find('=');
  const std::string name = text.substr(0, equals);
  const Option *option = long_option(name);
  const std::string spelling = "--" + name;
  if (option == nullptr) {
    // Quoted because the name is the user's own text and may hold any byte.
    fail("unknown option " + quoted(spelling));
  } else if (option->value == nullptr) {
    // Tests for the = and not for an empty value, so --ranges= is refused as well.
    if (equals != std::string::npos) {
      fail(spelling + " takes no value");
    } else {
      take(option, spelling, "");
    }
  } else if (equals != std::string::npos) {
    take(option, spelling, text.substr(equals + 1));
  } else if (next_ < argc_) {
    // Takes the next argument whatever it looks like: --file --summary reads a file named
    // --summary, as getopt does.
    take(option, spelling, argv_[next_++]);
  } else {
    fail(spelling + " takes " + value_is(*option));
  }
}

// Flags together (-rs), and the last may take the rest, or the next
// argument, as its value (-fFILE, -f FILE).
void Parser::short_arguments(const std::string &letters) {
  // For -rsfFILE, r and s are taken as flags, then f takes FILE and the loop is left.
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
      // Everything after the letter is the value, an = included: -f=x names the file =x.
      take(option, spelling, letters.substr(i + 1));
    } else if (next_ < argc_) {
      take(option, spelling, argv_[next_++]);
    } else {
      fail(spelling + " takes " + value_is(*option));
    }
    // An option with a value uses up the rest of the argument, so no letters are left to read as
    // flags.
    return;
  }
}

void Parser::kinds(const char *option, const std::string &names,
                   std::set<Kind> *kinds) {
  // The test is <= so that the empty name after a last comma is looked up too, not passed over.
  // For "a,b", of size 3, start goes 0, 2, 4 and the loop ends.
  for (std::size_t start = 0; start <= names.size();) {
    std::size_t end = names.find(',', start);
    if (end == std::string::npos) end = names.size();
    const std::string name = names.substr(start, end - start);
    // Only a starting value, read after kind_named has reported success.
    Kind kind = Kind::covered;
    if (name == "all") {
      // Every warning: --error makes each one an error, and --hide leaves
      // each one out, while every error stays.
      for (const KindInfo &info : netmask_check::kinds) {
        // This is the severity a kind has by default, not one that --error has changed, so "all"
        // means the same kinds wherever it stands. Adding a kind twice does nothing, as the target
        // is a set.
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
  // The library's own reader is used, so the map's network means here what the same text means as
  // a rule.
  const netmask::detail::rule::RuleReading reading =
      netmask::detail::rule::read_rule(network.c_str());
  // A rule of length 0 comes back as allows_all and not as a network. Only the plain form passes,
  // so the whole space is drawn when it was asked for, not by a slip in the text.
  const bool everything =
      reading.kind == RuleKind::allows_all &&
      netmask::detail::rule::is_plain_allows_all(network.c_str());
  if (reading.kind != RuleKind::network && !everything) {
    fail("--map takes a network, such as 10/8, and " + quoted(network) +
         " is none");
    return;
  }
  // Length 0 is handled apart because shifting a 32-bit value by 32 is undefined. Length 8 shifts
  // by 24 and gives 0xff000000.
  const std::uint32_t mask =
      reading.length == 0 ? 0 : UINT32_MAX << (32 - reading.length);
  if ((reading.network & ~mask) != 0) {
    fail(
        "--map takes a network without host bits, and " + quoted(network) +
        " is within " +
        std::string(DottedText(reading.network & mask, reading.length).view()));
    return;
  }
  // Stored only once both checks have passed. A second --map replaces the first.
  options().map_network = reading.network;
  options().map_length = reading.length;
}

// --diff OLD NEW: the value and the argument after it.
void Parser::diff(const std::string &older) {
  // take has already recorded this use, so it is the last element. If the first --diff found is
  // another element, the option was given before.
  if (given("diff") != &given_.back()) {
    fail("--diff is given twice");
  } else if (next_ >= argc_) {
    fail("--diff takes two file names, OLD and NEW");
  } else {
    options().old_files.push_back(older);
    // The second name is read here because the parser hands over only one value, and next_ moves
    // past it so that it isn't taken for a rule. It may look like an option and is still taken as
    // a name. --diff=OLD NEW works too.
    options().new_files.push_back(argv_[next_++]);
  }
}

// The first option given that has one of the uses USE, or null.
const Given *Parser::first_given_with(unsigned use) const {
  for (const Given &one : given_) {
    // One shared bit is enough, so USE may join several uses.
    if ((one.option->use & use) != 0) return &one;
  }
  return nullptr;
}

// The first option given that has none of the uses USE, or null.
const Given *Parser::first_given_without(unsigned use) const {
  for (const Given &one : given_) {
    // The option has to lack all the bits asked about. The checks use this to find what doesn't
    // belong in a mode: anything with at least one of the allowed uses passes.
    if ((one.option->use & use) == 0) return &one;
  }
  return nullptr;
}

const Given *Parser::given(const char *name) const {
  for (const Given &one : given_) {
    // Compares with the long name, so an option given by its letter is found as well. The
    // comparison is of the text, not of the pointers.
    if (one.option->name == std::string(name)) return &one;
  }
  return nullptr;
}

// What can't go together, named as given.
void Parser::check_together() {
  Options &options = parsed_.options;
  // These two come before every other check, so --help is answered even beside options that
  // contradict each other. With both given, help wins.
  if (help_ || version_) {
    options.mode = help_ ? Options::Mode::help : Options::Mode::version;
    return;
  }
  for (const Given &one : given_) {
    const Given *other =
        one.option->excludes != nullptr ? given(one.option->excludes) : nullptr;
    if (other != nullptr) {
      // Both point into given_, so comparing the addresses gives the order on the command line.
      // For -r --summary-only the message names -r first, though it is the second that holds the
      // exclusion.
      const bool first = &one < other;
      fail((first ? one : *other).spelling + " and " +
           (first ? *other : one).spelling + " can't go together");
      return;
    }
  }
  // --map may stand in a plain check or a diff by its uses, so the later checks would let it
  // through with a text report. Whether it fits depends on the value of --format, which is known
  // only now.
  if (const Given *map = given("map")) {
    if (!is_map(options.format)) {
      fail(map->spelling + " takes --format=svg or --format=html");
      return;
    }
  }
  // Comes first, so that --startup beside --diff is answered by check_startup, which names the
  // option that doesn't belong.
  if (options.startup) {
    check_startup();
  } else if (first_given_with(side) != nullptr) {
    // Set before check_diff, because check_map, which that may call, reads the mode to tell a
    // change from a list.
    options.mode = Options::Mode::diff;
    check_diff();
  } else {
    check_check();
  }
  // All the rule arguments together count as one source, however many there are. If an earlier
  // check has failed, its message stays, as fail keeps the first.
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
  // Goes over the four lists that name files to read, so -f - beside -A - is found although each
  // list has only one dash.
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

// A start-up check reads lists as a host loads them, and nothing else.
void Parser::check_startup() {
  const Options &options = parsed_.options;
  // Of the table, only --file and --startup itself carry in_startup. --hide, for one, is refused
  // here, and the message names it as it was typed.
  if (const Given *one = first_given_without(in_startup)) {
    fail("--startup checks lists as a host loads them, and takes no " +
         one->spelling);
  } else if (options.files.empty() && options.rules.empty()) {
    fail("no rules to check");
  }
}

// A check of lists: what it takes, and what takes a diff.
void Parser::check_check() {
  const Options &options = parsed_.options;
  // Sides, --startup, --help and --version have gone another way by now, so what is left without
  // in_check is --only-widening, hence the wording.
  if (const Given *one = first_given_without(in_check)) {
    // This also keeps --only-widening from check_map, which would accept it because it may stand
    // with the map of a change.
    fail(one->spelling + " takes a diff: --diff OLD NEW, or --old and --new");
  } else if (options.files.empty() && options.rules.empty()) {
    // Holds even where addresses are given, as there must be a list to answer from.
    fail("no rules to check");
  } else if (options.format == Format::lines) {
    check_lines();
  } else if (is_map(options.format)) {
    // Passes in_map alone, so --ranges, --summary and the address options, which are fine in a
    // text report, are refused for a map.
    check_map(in_map);
  } else if (const Given *filter = first_given_with(answers)) {
    // A filter with nothing to filter is an error instead of being ignored. The lines format has
    // the same demand in check_lines, and a map refuses the filters altogether.
    if (options.addresses.empty() && options.address_files.empty()) {
      fail(filter->spelling +
           " filters answers: it takes --address or --addresses");
    }
  }
}

// A diff's two sides, and what it takes beside them.
void Parser::check_diff() {
  const Options &options = parsed_.options;
  // --diff fills both sides or fails, so this speaks to a line with --old alone or --new alone.
  if (options.old_files.empty() || options.new_files.empty()) {
    fail("a diff takes both sides: --old and --new, or --diff OLD NEW");
  } else if (!options.rules.empty()) {
    fail("a diff takes no rules, and " + quoted(options.rules.front()) +
         " is given");
  } else if (const Given *one = first_given_without(in_diff | side)) {
    fail("a diff takes no " + one->spelling);
  } else if (options.format == Format::lines) {
    fail("a diff takes no --format=lines, which writes answers");
  } else if (is_map(options.format)) {
    // The sides stay allowed beside the map's own options, since check_map goes through the given
    // options again.
    check_map(in_map | side);
  }
}

// Whether a check reads more than one list: several files, or files and
// the rules, not made one by --one-list.
bool several_lists(const Options &options) {
  // All the rules add one at most. Two files make 2, a file and forty rules make 2 as well, and
  // forty rules without a file make 1, which is a single list.
  return !options.one_list &&
         options.files.size() + (options.rules.empty() ? 0 : 1) > 1;
}

// --format=lines writes one list's answers, as lines to be read by the
// next program of a pipeline, and nothing of a report.
void Parser::check_lines() {
  const Options &options = parsed_.options;
  // Asked first, so that a line without addresses hears what is needed before it hears what
  // doesn't fit.
  if (options.addresses.empty() && options.address_files.empty()) {
    fail("--format=lines writes answers: it takes --address or --addresses");
  } else if (const Given *one = first_given_without(in_lines)) {
    fail("--format=lines writes answers alone, and takes no " + one->spelling);
  } else if (several_lists(options)) {
    fail(
        "--format=lines writes the answers of one list: give one file or "
        "the rules, or --one-list");
  }
}

// A map draws one list, or one change, and nothing else.
void Parser::check_map(unsigned uses) {
  const Options &options = parsed_.options;
  // The message names the format chosen, since svg and html share these checks.
  const std::string format = format_option(options.format);
  if (const Given *one = first_given_without(uses)) {
    fail(format + " draws a map, and takes no " + one->spelling);
  } else if (options.mode == Options::Mode::check && several_lists(options)) {
    fail(format +
         " draws one list: give one file or the rules, or --one-list, "
         "which draws them as one");
  }
}

}  // namespace

Parsed parse_options(int argc, const char *const *argv) {
  // The parser lives only for this call. The result holds its own copies of the names and rules,
  // so nothing in it points back into argv.
  return Parser(argc, argv).run();
}

}  // namespace netmask_check
