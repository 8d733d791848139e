// Fuzz target for netmask-check: an input is a rule file. Whatever it holds,
// every finding's message must be printable ASCII, each rule's range must
// agree with allow_netmask at its bounds and just outside them, the text of
// each rule must come back as written, and the summary and the diffs against
// itself and against no list must hold.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis.h"
#include "explain.h"
#include "lists.h"
#include "netmask.h"
#include "stderr_capture.h"
#include "text.h"

namespace {

[[noreturn]] void fail(const char *what, const std::string &detail) {
  std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
  std::abort();
}

bool is_clean(const std::string &text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte > 0x7e) return false;
  }
  return true;
}

int quiet_allow(const std::string &rule, std::uint32_t address) {
  return allow_netmask(std::string(netmask_check::as_read(rule)).c_str(),
                       netmask_check::dotted(address).c_str());
}

void check_bounds(const std::string &rule) {
  const netmask_check::Explanation explained = netmask_check::explain(rule);
  if (!explained.allows) {
    if (quiet_allow(rule, 0) != 0) fail("fails closed, yet allows", rule);
    return;
  }
  if (quiet_allow(rule, explained.first) != 1 ||
      quiet_allow(rule, explained.last) != 1) {
    fail("a bound of the range is not allowed", rule);
  }
  if ((explained.first > 0 && quiet_allow(rule, explained.first - 1)) ||
      (explained.last < 0xffffffff && quiet_allow(rule, explained.last + 1))) {
    fail("an address outside the range is allowed", rule);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data,
                                      std::size_t size) {
  const std::string file(reinterpret_cast<const char *>(data), size);
  const std::vector<netmask_check::Source> sources = {{"fuzz"}};
  netmask_check::RuleList list;
  list.sources.push_back(0);
  netmask_check::add_file_text(&list, 0, file);
  netmask_check::find(list, sources,
                      [](const netmask_check::Finding &finding, std::uint32_t) {
                        if (!is_clean(finding.message)) {
                          fail("a finding is not printable", finding.message);
                        }
                      });
  const netmask_test::QuietStderr quiet;
  // Each rule's line, which the list gives back as written.
  std::size_t rule = 0;
  for (std::size_t start = 0; start < file.size();) {
    std::size_t end = file.find('\n', start);
    if (end == std::string::npos) end = file.size();
    const std::string line = file.substr(start, end - start);
    start = end + 1;
    const std::size_t first = line.find_first_not_of(" \t\n\v\f\r");
    if (first == std::string::npos || line[first] == '#') continue;
    if (rule >= list.size()) fail("a rule went missing", line);
    if (!list.records[rule].has(netmask_check::Record::too_long)) {
      if (list.text(rule) != line) fail("a rule's text changed", line);
      check_bounds(line);
    }
    ++rule;
  }
  if (rule != list.size()) fail("a rule came from nowhere", file);

  // A list differs from itself by nothing, and from no list by what it
  // allows.
  const auto allowed = netmask_check::allowed_by(list);
  if (!netmask_check::difference(allowed.ranges, allowed.ranges).empty()) {
    fail("a list differs from itself", file);
  }
  const auto blocks = netmask_check::blocks_of(allowed.ranges);
  std::uint64_t in_ranges = 0;
  for (const auto &range : allowed.ranges) {
    in_ranges += std::uint64_t{range.last} - range.first + 1;
  }
  if (netmask_check::count_blocks(allowed.ranges).addresses != in_ranges) {
    fail("the blocks do not hold what the ranges do", file);
  }
  netmask_check::LettingIn letting_in(list);
  const netmask_check::AddressIndex index(list);
  for (const auto &block : blocks) {
    if (letting_in.of(block).count == 0) {
      fail("no rule lets an allowed block in", file);
    }
    if (index.first_allowing(block.network) == netmask_check::no_rule) {
      fail("an allowed block has no rule", file);
    }
  }
  return 0;
}
