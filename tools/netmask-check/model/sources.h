// Where rules and addresses come from, as every layer of the tool names
// them.
#ifndef NETMASK_TOOLS_SOURCES_H
#define NETMASK_TOOLS_SOURCES_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace netmask_check {

// A source of rules or addresses: a file as named, "-" for the standard
// input, or the command line. Each is named once; rules and findings point
// at it by its index.
struct Source {
  std::string name;
};
constexpr char command_line_name[] = "<command-line>";
// The index of a source that a run has none of.
constexpr std::uint32_t no_source = UINT32_MAX;

// How many sources one run reads at most, each named once for the run.
constexpr std::size_t most_sources = std::size_t{UINT16_MAX} + 1;

}  // namespace netmask_check

#endif  // NETMASK_TOOLS_SOURCES_H
