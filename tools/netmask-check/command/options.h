// netmask-check's command line, parsed into one struct before anything runs.
#ifndef NETMASK_TOOLS_OPTIONS_H
#define NETMASK_TOOLS_OPTIONS_H

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "findings.h"

namespace netmask_check {

enum class Format { text, json, sarif, lines, svg, html };

// In the order of Format, and ended by a null, as --format's choices.
inline constexpr const char *format_names[] = {"text", "json", "sarif", "lines",
                                               "svg",  "html", nullptr};

inline bool is_map(Format format) {
  return format == Format::svg || format == Format::html;
}

struct Options {
  enum class Mode { check, diff, help, version } mode = Mode::check;
  Format format = Format::text;
  bool one_list = false;
  bool ranges = false;             // each rule's range as well as the findings
  bool summary = false;            // what each list allows, after it
  bool summary_only = false;       // that alone
  std::vector<std::string> files;  // -f, in order; "-" is stdin
  std::vector<std::string> rules;  // the RULE arguments
  std::vector<std::string> addresses;  // --address
  std::vector<std::string> address_files;
  std::vector<std::string> old_files;  // --diff OLD NEW, --old, --new
  std::vector<std::string> new_files;
  bool only_widening = false;      // a diff of what NEW lets in alone
  bool no_allow_comments = false;  // the files' allow comments keep nothing out
  bool fail_on_warnings = true;    // --fail-on=warning, the default
  bool startup = false;            // lists checked as a host loads them
  std::string baseline;            // an earlier --format=json report, or ""
  // --map: the network that a map draws, the whole space unless given.
  std::uint32_t map_network = 0;
  int map_length = 0;
  std::set<Kind> hidden;
  std::set<Kind> errors;  // --error: findings of these kinds are errors
  // --allowed-only, --denied-only: which answers are written.
  enum class Answers { all, allowed, denied } answers = Answers::all;
  // Fewer rules than a list holds at most, or 0: no option sets it, but a
  // test may, so that a list can reach its limit.
  std::uint64_t most_rules = 0;
};

// The options, or the message of a usage error.
// "--format=svg".
inline std::string format_option(Format format) {
  return std::string("--format=") +
         format_names[static_cast<std::size_t>(format)];
}

}  // namespace netmask_check

#endif  // NETMASK_TOOLS_OPTIONS_H
