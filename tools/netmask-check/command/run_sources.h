// The sources of a run, each named once, in the order the command line
// gives them: rule files, the rules given as arguments, address files, and
// a diff's two sides; and the reading of one into a list.
#ifndef NETMASK_TOOLS_RUN_SOURCES_H
#define NETMASK_TOOLS_RUN_SOURCES_H

#include <cstdint>
#include <string>
#include <vector>

#include "gate.h"
#include "lists.h"
#include "options.h"
#include "sources.h"
#include "text.h"

namespace netmask_check {

// How a source was read into a list: whole, up to the list's limit, after
// which it and the sources after it are read no further, or not at all.
enum class Read { whole, full, unreadable };

class RunSources {
 public:
  explicit RunSources(const Options &options);

  const std::vector<Source> &all() const { return sources_; }
  // "FILE:LINE".
  std::string place_of(Place place) const {
    return sources_[place.source].place + ":" + std::to_string(place.line);
  }
  // The names of LIST's sources, as a report names the list.
  std::string list_names(const RuleList &list) const {
    return list_name(list.sources, sources_);
  }
  std::uint32_t command_line() const { return command_line_; }
  const std::vector<std::uint32_t> &address_sources() const {
    return address_sources_;
  }
  const std::vector<std::uint32_t> &old_sources() const { return old_sources_; }
  const std::vector<std::uint32_t> &new_sources() const { return new_sources_; }
  // The lists a check reads: each rule source, or all of them as one.
  std::vector<std::vector<std::uint32_t>> lists_asked_for() const;

  // Reads SOURCE into LIST, or says through GATE why it can't. A list that
  // reaches a limit keeps what it read, and reads no further; the limit is
  // said where the list is reported.
  Read read(std::uint32_t source, RuleList *list, Gate *gate) const;

 private:
  std::uint32_t add(const std::string &name);
  void add_each(const std::vector<std::string> &names,
                std::vector<std::uint32_t> *sources);

  const Options &options_;
  std::vector<Source> sources_;
  std::uint32_t command_line_ = no_source;
  std::vector<std::uint32_t> rule_sources_;
  std::vector<std::uint32_t> address_sources_;
  std::vector<std::uint32_t> old_sources_;
  std::vector<std::uint32_t> new_sources_;
};

}  // namespace netmask_check

#endif  // NETMASK_TOOLS_RUN_SOURCES_H
