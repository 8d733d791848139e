/*
 * Holds the options of the command line as one constexpr table and answers questions about it. A
 * row joins an option's name, its letter and value where it has them, the modes that take it, its
 * help, and a function that stores a parsed value through a ParseTarget. help_text,
 * manual_synopsis and manual_options walk the same rows through option_table, so their text
 * follows the table. long_option and short_option find the row for what was typed, and
 * choice_index and value_is serve values that come from a fixed list. The table holds no state of
 * a run; what an option sets goes to the ParseTarget.
 */
#include "option_table.h"

#include <iterator>
#include <string>

namespace netmask_check {
namespace {

// The order of the rows matters. --help and the manual list them as they stand here; a row without
// in_manual shares the entry of the nearest row above that has one, as --denied-only does with
// --allowed-only, so the first row must have such a text. The synopsis joins two options with a
// bar only when the excluded one directly follows. Each in_manual text ends in a newline, because
// an mdoc macro is appended after it and must open its own line.
constexpr Option options_table[] = {
    named("file")
        .with_letter('f')
        .taking("FILE", "a file name")
        .used((anywhere & ~in_diff) | in_startup)
        .helped("read rules from FILE, one a line ('-' for the standard "
                "input); a line "
                "that is blank, or whose first character that is not white "
                "space is #, "
                "is skipped")
        .in_manual(R"(Read rules from
.Ar file ,
a list of its own.
)")
        .doing([](ParseTarget *p, const std::string &v) {
          // Repeats add up in the order given; each file stays a list of its own unless --one-list
          // is set.
          p->options().files.push_back(v);
        }),
    named("one-list")
        .used(in_check | in_lines | in_map)
        .helped("the files and the rules as one list, as a host that reads "
                "them all")
        .in_manual(R"(Check the files and the rule arguments as one list.
)")
        .doing([](ParseTarget *p, const std::string &) {
          // Only a mark is set, since more files and rules may still follow on the command line
          // when this is met.
          p->options().one_list = true;
        }),
    named("ranges")
        .with_letter('r')
        .used(in_check)
        .helped("each rule's range too")
        .in_manual(R"(Before the findings of each rule, print what it allows, as
.Ql FILE:LINE: `RULE' allows NETWORK/LENGTH: FIRST to LAST (N addresses) ,
or
.Ql FILE:LINE: `RULE' allows nothing ;
the network is as read, host bits and all.
)")
        .doing([](ParseTarget *p, const std::string &) {
          p->options().ranges = true;
        }),
    named("summary")
        .with_letter('s')
        .used(in_check)
        .helped("after each list, what it allows as a whole")
        .in_manual(
            R"(After each list, print what it allows as a whole: the fewest CIDR blocks
that cover it, nested and adjacent ranges merged, as
.Ql LIST: summary: the list allows N blocks, M addresses
(and
.Ql , and texts that are no address
with a rule of length 0) and a line
.Ql LIST: summary: NETWORK/LENGTH (K addresses)
for each block, in order.
)")
        .doing([](ParseTarget *p, const std::string &) {
          p->options().summary = true;
        }),
    named("summary-only")
        .used(in_check)
        .excluding("ranges")
        .helped("that alone, with no finding")
        .in_manual(R"(Print the summary alone, with no finding and no tally.
The errors that a report would show are still counted: a list that has any
says on the standard error how many it left unshown, and the run exits 2.
Unless an address is asked of a list or
.Fl \-error
is given, its rules are kept as their ranges alone, about 16 bytes a rule,
but for a rule that may be an error, one that fails closed, is too long or
has length 0, which is kept whole as it is read, so that its errors are
counted.
)")
        .doing([](ParseTarget *p, const std::string &) {
          // This leaves summary as it is, so code that asks whether a summary is wanted has to
          // look at both fields. unshowing_option in modes.h looks at this one before the format,
          // so with both given it is --summary-only that a message names.
          p->options().summary_only = true;
        }),
    named("address")
        .with_letter('a')
        .taking("ADDRESS", "an address")
        .used(in_check | in_lines)
        .helped("whether each list allows ADDRESS, and by which rule")
        .in_manual(R"(For each list, print whether it allows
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
)")
        .doing([](ParseTarget *p, const std::string &v) {
          // Addresses and address files go to two separate lists: the order within each is kept,
          // but not how -a and -A were mixed on the command line.
          p->options().addresses.push_back(v);
        }),
    named("addresses")
        .with_letter('A')
        .taking("FILE", "a file name")
        .used(in_check | in_lines)
        .helped("the same for each line of FILE")
        .in_manual(R"(The same for each line of
.Ar file ,
skipping empty lines; each line is answered in time logarithmic in the
rules, and shown at its
.Ql FILE:LINE .
)")
        .doing([](ParseTarget *p, const std::string &v) {
          p->options().address_files.push_back(v);
        }),
    named("allowed-only")
        .used(in_check | in_lines | answers)
        .excluding("denied-only")
        .helped("of the answers, write only those that allow")
        .in_manual(R"(Of the answers of
.Fl a
and
.Fl A ,
write only those that allow, or only those that deny; not both.
)")
        .doing([](ParseTarget *p, const std::string &) {
          // Both rows of the pair write the same field, so if both ran, the later one would
          // silently win; that is why the two exclude each other. The exclusion is written on this
          // row alone, which must stay directly above --denied-only for the synopsis to show them
          // as alternatives.
          p->options().answers = Options::Answers::allowed;
        }),
    named("denied-only")
        .used(in_check | in_lines | answers)
        .helped("of the answers, write only those that deny")
        .doing([](ParseTarget *p, const std::string &) {
          p->options().answers = Options::Answers::denied;
        }),
    named("hide")
        .taking("KIND[,KIND...]", "kinds of findings, or all")
        .used(anywhere)
        .helped(
            "leave out findings of those kinds; they count for nothing; all is "
            "every kind of warning, and no error")
        .in_manual(R"(Leave out the findings of each
.Ar kind ;
they count for nothing in the tally and the exit status.
.Cm all
leaves out every kind of warning, and no error.
May be given more than once.
)")
        .doing([](ParseTarget *p, const std::string &v) {
          // Kinds gather in a set of their own, apart from those of --error, and are not weighed
          // against each other here. Gate::left asks for hidden kinds first, so with --hide=K
          // --error=K the findings of K stay out, in whichever order the two were given.
          p->kinds("--hide", v, &p->options().hidden);
        }),
    named("error")
        .taking("KIND[,KIND...]", "kinds of findings, or all")
        .used(anywhere)
        .helped(
            "make findings of those kinds errors; all makes every warning one")
        .in_manual(R"(Make the findings of each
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
)")
        .doing([](ParseTarget *p, const std::string &v) {
          // Gate::left applies this last, to findings that nothing else kept out: an allow comment
          // or the baseline still keeps out a finding of a kind named here.
          p->kinds("--error", v, &p->options().errors);
        }),
    named("diff")
        .taking_two("OLD NEW", "two file names")
        .used(side)
        .helped("what a change from the file OLD to NEW changes")
        .in_manual(R"(Compare the rule files
.Ar old
and
.Ar new
as allow lists.
)")
        .doing([](ParseTarget *p, const std::string &v) { p->diff(v); }),
    named("old")
        .taking("FILE", "a file name")
        .used(side)
        .excluding("diff")
        .helped("a diff's old side, one list of one or more files")
        .in_manual(
            R"(The same, each side one list of the files given for it, in order, as a
host that reads several files; each may be given more than once.
)")
        .doing([](ParseTarget *p, const std::string &v) {
          // Each side has its own list, so --old and --new may come in any mix; only the order
          // within a side is kept, and diff_mode.cpp reads the files of a side in that order into
          // one list.
          p->options().old_files.push_back(v);
        }),
    named("new")
        .taking("FILE", "a file name")
        .used(side)
        .excluding("diff")
        .helped("its new side, the same")
        .doing([](ParseTarget *p, const std::string &v) {
          p->options().new_files.push_back(v);
        }),
    named("fail-on")
        .taking_one_of("LEVEL", levels)
        .used(anywhere)
        .helped("fail on findings of LEVEL and worse: warning, the default, "
                "exits 1 on "
                "a warning; error shows warnings and exits 0 unless an error "
                "is found, "
                "as a start-up check wants")
        .in_manual(R"(Fail on findings of
.Ar level
and worse:
.Cm warning ,
the default, exits 1 when a warning is left;
.Cm error
shows the warnings all the same and exits 0 unless an error is left, as a
start-up check of a host's list wants, which a harmless warning must not
stop.
)")
        .doing([](ParseTarget *p, const std::string &v) {
          // A value other than "warning" turns this off, so the word here must stay spelled as in
          // levels; were it renamed there alone, warnings would stop failing a run without a
          // message. Given twice, the last one holds. Gate::counts does not consult it for a diff,
          // where a warning never changes the status.
          p->options().fail_on_warnings = v == "warning";
        }),
    named("startup")
        .used(in_startup)
        .helped("check each file, and the rules, as a host loads them with the "
                "companion netmask.hpp, as a start-up check: print each "
                "problem that "
                "the load reports, and exit 2 where there is one; allow "
                "comments and "
                "baselines keep nothing out")
        .in_manual(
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
)")
        .doing([](ParseTarget *p, const std::string &) {
          // In this mode allow comments and baselines keep nothing out, so --baseline and
          // --only-widening do not list in_startup among their modes.
          p->options().startup = true;
        }),
    named("no-allow-comments")
        .used(anywhere)
        .helped("the files' allow comments keep nothing out, as a gate that "
                "they must "
                "not open")
        .in_manual(
            R"(The files' allow comments keep nothing out: each finding that one would
keep out is shown and counts, and none is an
.Cm unused-allow
warning, as for a gate that a change to the list must not open by a
comment.
)")
        .doing([](ParseTarget *p, const std::string &) {
          // RunContext::as_run reads this to clear the mark that an allow comment left on a
          // finding, and Gate::left tests it again, so a finding that reaches the gate with its
          // mark still set is not let off either.
          p->options().no_allow_comments = true;
        }),
    named("baseline")
        .taking("FILE", "a file name")
        .used(in_check | in_diff | in_map)
        .helped(
            "leave out the findings that the earlier --format=json report FILE "
            "has, as known, and count those of it that are gone")
        .in_manual(R"(Leave out each finding that the earlier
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
)")
        .doing([](ParseTarget *p, const std::string &v) {
          // An empty name means that no baseline was given, here as in Gate::load_baseline, so a
          // second --baseline is told by the first name being there. It is refused because Gate
          // holds a single Baseline, and a second name would just replace the first.
          if (!p->options().baseline.empty()) {
            p->fail("--baseline is given twice: a run has one baseline");
          }
          p->options().baseline = v;
        }),
    named("only-widening")
        .used(in_diff | in_map)
        .helped("a diff of what NEW lets in that OLD shut out, and nothing "
                "else: it "
                "exits 1 when the change widens, 0 when it only narrows")
        .in_manual(R"(With a diff, tell only what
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
)")
        .doing([](ParseTarget *p, const std::string &) {
          // In a diff this drops the blocks that NEW shuts out and the findings that are not
          // errors, and makes the status 1 only when something is added. A finding passes the gate
          // before it is dropped, so what it counts for does not depend on being shown.
          p->options().only_widening = true;
        }),
    named("format")
        .taking_one_of("FORMAT", format_names)
        .used(anywhere)
        .helped(
            "text; json, one JSON object a line; sarif, one SARIF 2.1.0 log of "
            "the "
            "findings; lines, only the addresses answered, each line as it was "
            "read, with no finding; svg, a map of what a list or a change lets "
            "in; "
            "or html, the map as a page that tells what each cell holds")
        .in_manual(R"(Write the report as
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
)")
        .doing([](ParseTarget *p, const std::string &v) {
          // The position in format_names becomes the value of Format, so the two must keep the
          // same order: a name put in the middle of one and not the other would shift each format
          // after it. The value has to be one of the names by now, as choice_index gives -1 for
          // others, which is no format.
          p->options().format =
              static_cast<Format>(choice_index(format_names, v));
        }),
    named("map")
        .taking("NETWORK", "a network, such as 10/8")
        .used(in_check | in_diff | in_map)
        .helped("the map draws NETWORK alone, in cells 16 bits longer, at most "
                "/32; "
                "0/0, the whole space, is the default")
        .in_manual(R"(With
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
)")
        .doing([](ParseTarget *p, const std::string &v) { p->map_of(v); }),
    named("help")
        .with_letter('h')
        .used(alone)
        .helped("show this help")
        .in_manual(R"(Print the options and the kinds of findings, and exit.
)")
        .doing([](ParseTarget *p, const std::string &) { p->ask_for_help(); }),
    named("version")
        .used(alone)
        .helped("show the version")
        .in_manual(R"(Print the version, and exit.
)")
        .doing(
            [](ParseTarget *p, const std::string &) { p->ask_for_version(); }),
};

// "text, json, sarif or lines".
std::string choices_text(const char *const *choices) {
  // The list must end in a null pointer, which is what stops the loop; a list that holds nothing
  // else gives an empty text.
  std::string text;
  for (int i = 0; choices[i] != nullptr; ++i) {
    // Looking one ahead is within bounds, because the entry at i is not the closing null. With
    // three names a, b and c, b has c after it and gets ", ", c has the null after it and gets "
    // or ", which makes "a, b or c"; two names make "a or b".
    if (i > 0) text += choices[i + 1] == nullptr ? " or " : ", ";
    text += choices[i];
  }
  return text;
}

}  // namespace

// Hands out a view of the rows, not a copy. They have static storage, so the rows and pointers to
// them stay valid for the whole run.
OptionRows option_table() {
  return {std::begin(options_table), std::end(options_table)};
}

// NAME comes without its dashes and has to match in full: "format" finds its row, "form" and
// "--format" find none and give null. The first match wins, so a name used by two rows would leave
// the second out of reach.
const Option *long_option(const std::string &name) {
  for (const Option &option : options_table) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

const Option *short_option(char letter) {
  for (const Option &option : options_table) {
    // Rows without a letter hold '\0', so without the first test a '\0' passed in would match the
    // first of them, --one-list, instead of nothing.
    if (option.letter != '\0' && letter == option.letter) return &option;
  }
  return nullptr;
}

// Gives the position from 0, or -1 where no choice matches. The comparison is exact, case
// included, so "json" is found where "JSON" is not. Callers that turn the result into an
// enumerator must deal with -1 first.
int choice_index(const char *const *choices, const std::string &value) {
  for (int i = 0; choices[i] != nullptr; ++i) {
    if (value == choices[i]) return i;
  }
  return -1;
}

// What a message can say a value must be. For a fixed list the words are made from the choices
// themselves, so a new choice appears without another edit; otherwise they are those given to
// taking, such as "a file name". Ask it only of an option that takes a value, since a plain flag's
// row gives no such words.
std::string value_is(const Option &option) {
  return option.choices != nullptr ? choices_text(option.choices)
                                   : option.value_is;
}

}  // namespace netmask_check
