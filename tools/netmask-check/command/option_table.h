// netmask-check's options, one row each: its names, its value, its help,
// its text in the manual, where it may stand and what it does. --help, the
// manual's SYNOPSIS and OPTIONS (help.cpp), and the parser (options.cpp)
// all read it, and nothing else.
#ifndef NETMASK_TOOLS_OPTION_TABLE_H
#define NETMASK_TOOLS_OPTION_TABLE_H

#include <cstddef>
#include <set>
#include <string>

#include "findings.h"
#include "options.h"

namespace netmask_check {

// Where an option may stand, and what it needs.
enum Use : unsigned {
  in_check = 1U << 0,    // a check of lists
  in_diff = 1U << 1,     // a diff, beside its sides
  in_lines = 1U << 2,    // a check with --format=lines
  in_map = 1U << 6,      // a map: --format=svg or --format=html
  side = 1U << 3,        // names a side of a diff, and so makes one
  answers = 1U << 4,     // takes --address or --addresses
  alone = 1U << 5,       // --help and --version, which end the run
  in_startup = 1U << 7,  // --startup: a list checked as a host loads it
};

constexpr unsigned anywhere = in_check | in_diff | in_lines | in_map;

// What an option's action changes: the options parsed so far, and the parse
// itself, for an option that takes the next argument too, or ends the run.
class ParseTarget {
 public:
  virtual Options &options() = 0;
  // Ends the parse with MESSAGE, unless it failed already.
  virtual void fail(const std::string &message) = 0;
  // The kinds NAMES names for OPTION, into KINDS; all is every warning.
  virtual void kinds(const char *option, const std::string &names,
                     std::set<Kind> *kinds) = 0;
  virtual void diff(const std::string &older) = 0;
  virtual void map_of(const std::string &network) = 0;
  virtual void ask_for_help() = 0;
  virtual void ask_for_version() = 0;

 protected:
  ~ParseTarget() = default;
};

// One option. A row is built by name, named("file"), and a call for each
// field it sets, so that each field says what it is.
struct Option {
  const char *name = nullptr;
  char letter = '\0';  // '\0' for none
  const char *value =
      nullptr;  // the value's name in the help, or null for a flag
  // What the value must be, for a message; null where choices says it.
  const char *value_is = nullptr;
  const char *const *choices = nullptr;  // the values it takes, or null for any
  int values = 1;                        // 2 where the value is two arguments
  unsigned use = 0;
  const char *excludes = nullptr;  // the option it can't go with, or null
  const char *help = nullptr;
  // Its entry in the manual, in mdoc; null where it shares the entry of the
  // option before it.
  const char *manual = nullptr;
  // Called by the parser, which cppcheck 2.10 does not see through the
  // table's lambdas.
  // cppcheck-suppress unusedStructMember
  void (*apply)(ParseTarget *target, const std::string &value) = nullptr;

  // This row with FIELD set TO a value.
  template <typename T, typename V>
  constexpr Option with(T Option::*field, V to) const {
    Option row = *this;
    row.*field = to;
    return row;
  }

  constexpr Option with_letter(char letter_) const {
    return with(&Option::letter, letter_);
  }
  // A value named NAME in the help, which must be WHAT.
  constexpr Option taking(const char *name_, const char *what) const {
    return with(&Option::value, name_).with(&Option::value_is, what);
  }
  // A value of two arguments, as --diff OLD NEW.
  constexpr Option taking_two(const char *name_, const char *what) const {
    return taking(name_, what).with(&Option::values, 2);
  }
  // A value that must be one of CHOICES, ended by a null.
  constexpr Option taking_one_of(const char *name_,
                                 const char *const *choices_) const {
    return with(&Option::value, name_).with(&Option::choices, choices_);
  }
  constexpr Option used(unsigned use_) const {
    return with(&Option::use, use_);
  }
  constexpr Option excluding(const char *option) const {
    return with(&Option::excludes, option);
  }
  constexpr Option helped(const char *help_) const {
    return with(&Option::help, help_);
  }
  constexpr Option in_manual(const char *entry) const {
    return with(&Option::manual, entry);
  }
  constexpr Option doing(void (*action)(ParseTarget *,
                                        const std::string &)) const {
    return with(&Option::apply, action);
  }
};

constexpr Option named(const char *name) {
  Option row{};
  row.name = name;
  return row;
}

inline constexpr const char *levels[] = {"error", "warning", nullptr};

// The rows of the table, in the order that --help and the manual show them.
struct OptionRows {
  const Option *first;
  const Option *last;
  const Option *begin() const { return first; }
  const Option *end() const { return last; }
  std::size_t size() const { return static_cast<std::size_t>(last - first); }
  const Option &operator[](std::size_t i) const { return first[i]; }
};
OptionRows option_table();

// The option of that long NAME or LETTER, or null.
const Option *long_option(const std::string &name);
const Option *short_option(char letter);

// The index of VALUE among CHOICES, or -1.
int choice_index(const char *const *choices, const std::string &value);

// What OPTION's value must be: "text, json, sarif or lines", "a file name".
std::string value_is(const Option &option);

}  // namespace netmask_check

#endif  // NETMASK_TOOLS_OPTION_TABLE_H
