/*
 * Gives each source of the command line an index into one table, and reads a source into a rule
 * list by that index. The constructor alone fills the table, so indices stay valid as long as the
 * object does. The options are kept by reference and must outlive it.
 */
#include "run_sources.h"

#include "input.h"
#include "text.h"

namespace netmask_check {

// The order of these calls fixes the indices: two rule files are 0 and 1, the rules given as
// arguments 2, and an address file 3.
RunSources::RunSources(const Options &options) : options_(options) {
  add_each(options.files, &rule_sources_);
  if (!options.rules.empty()) {
    command_line_ = add(command_line_name);
    rule_sources_.push_back(command_line_);
  }
  add_each(options.address_files, &address_sources_);
  add_each(options.old_files, &old_sources_);
  add_each(options.new_files, &new_sources_);
}

std::uint32_t RunSources::add(const std::string &name) {
  sources_.push_back({name});
  return static_cast<std::uint32_t>(sources_.size() - 1);
}

// A file named as the rules given as arguments are is told apart from them
// by a step of the path that names the same file.
void RunSources::add_each(const std::vector<std::string> &names,
                          std::vector<std::uint32_t> *sources) {
  for (const std::string &name : names) {
    sources->push_back(add(name == command_line_name ? "./" + name : name));
  }
}

std::vector<std::vector<std::uint32_t>> RunSources::lists_asked_for() const {
  // With rule sources 0 and 1 this gives {{0, 1}}, and the loop below gives {{0}, {1}}. Without
  // any, this is one empty list, and the loop gives none.
  if (options_.one_list) return {rule_sources_};
  std::vector<std::vector<std::uint32_t>> lists;
  for (const std::uint32_t source : rule_sources_) lists.push_back({source});
  return lists;
}

Read RunSources::read(std::uint32_t source, RuleList *list, Gate *gate) const {
  // A list filled by an earlier source returns before this source is added to its sources, so its
  // names leave this one out.
  if (!list->limit.empty()) return Read::full;
  // Zero leaves the list's own limit as it is.
  if (options_.most_rules != 0) list->most = options_.most_rules;
  list->sources.push_back(source);
  if (source == command_line_) {
    std::uint64_t number = 0;
    for (const std::string &rule : options_.rules) {
      if (!list->add_rule(source, ++number, rule)) return Read::full;
    }
    return Read::whole;
  }
  LineReader reader(sources_[source].name, LineKind::rule);
  for (Line line{}; reader.next(&line);) {
    if (!list->add_line(source, line)) return Read::full;
  }
  // The reader stops alike at the end and at an error, and only error() tells them apart. Lines
  // added before an error stay in the list.
  if (reader.error().empty()) return Read::whole;
  gate->complain(quoted(sources_[source].name) + ": " + reader.error());
  return Read::unreadable;
}

}  // namespace netmask_check
