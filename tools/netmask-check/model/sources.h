// Where rules and addresses come from, as every layer of the tool names
// them.
#ifndef NETMASK_TOOLS_SOURCES_H
#define NETMASK_TOOLS_SOURCES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "text.h"

namespace netmask_check {

// A source of rules or addresses: a file as named, "-" for the standard
// input, or the command line. Each is named once; rules and findings point
// at it by its index.
struct Source {
  // Implicit, so that a source is made of its name, and its place with it.
  // cppcheck-suppress noExplicitConstructor
  Source(std::string named) : name(std::move(named)), place(place_name(name)) {}

  std::string name;
  // The name as a place of a report names it, made once.
  std::string place;
};
constexpr char command_line_name[] = "<command-line>";
// The index of a source that a run has none of.
constexpr std::uint32_t no_source = UINT32_MAX;

// How many sources one run reads at most, each named once for the run.
constexpr std::size_t most_sources = std::size_t{UINT16_MAX} + 1;

// The places of LIST's sources, as a report names a list: "a.rules, b.rules".
inline std::string list_name(const std::vector<std::uint32_t> &list,
                             const std::vector<Source> &sources) {
  std::string name;
  for (const std::uint32_t source : list) {
    name += (name.empty() ? "" : ", ") + sources[source].place;
  }
  return name;
}

}  // namespace netmask_check

#endif  // NETMASK_TOOLS_SOURCES_H
