// A host's own handling of a rule file, the plain baseline that the
// companion, its C face and netmask-check are held to: the lines that a
// host takes for rules, and its loop over allow_netmask.
#ifndef NETMASK_TESTS_HOST_LOOP_H
#define NETMASK_TESTS_HOST_LOOP_H

#include <sstream>
#include <string>
#include <vector>

#include "netmask.h"
#include "stderr_capture.h"

namespace netmask_test {

// The lines of TEXT that a host takes for rules, as a host's loop reads a
// file with getline: the newline left out, a line that is blank or whose
// first byte that is not white space is # skipped.
inline std::vector<std::string> host_rules(const std::string &text) {
  std::vector<std::string> rules;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t visible = line.find_first_not_of(" \t\n\v\f\r");
    if (visible != std::string::npos && line[visible] != '#') {
      rules.push_back(line);
    }
  }
  return rules;
}

// A host's loop over allow_netmask: the index of the first rule that
// allows ADDRESS, or -1.
inline long host_loop(const std::vector<std::string> &rules,
                      const char *address) {
  QuietStderr quiet;
  for (std::size_t i = 0; i < rules.size(); ++i) {
    if (allow_netmask(rules[i].c_str(), address) == 1) {
      return static_cast<long>(i);
    }
  }
  return -1;
}

}  // namespace netmask_test

#endif  // NETMASK_TESTS_HOST_LOOP_H
