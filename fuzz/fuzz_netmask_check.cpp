// Fuzz target for netmask-check: an input is a rule file. Whatever it holds,
// the check must finish with a status of 0, 1 or 2, write a report whose lines
// hold no control byte, and report for each rule a range that allow_netmask
// agrees with at its bounds and just outside them; its summary and its diffs
// against itself and against no list must hold too.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "check.h"
#include "netmask.h"
#include "stderr_capture.h"

namespace {

[[noreturn]] void fail(const char *what, const std::string &detail) {
  std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
  std::abort();
}

bool is_clean_report(const std::string &report) {
  if (!report.empty() && report.back() != '\n') return false;
  for (const char c : report) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte != '\n' && (byte < 0x20 || byte > 0x7e)) return false;
  }
  return true;
}

// Lines of the failing rules go nowhere (see LLVMFuzzerTestOneInput): only
// the answers count here.
int quiet_allow(const std::string &rule, std::uint32_t address) {
  return allow_netmask(rule.c_str(), netmask_check::dotted(address).c_str());
}

void check_bounds(const netmask_check::Rule &rule) {
  const netmask_check::Explanation explained =
      netmask_check::explain(rule.text);
  if (explained.kind != netmask_check::Explanation::allows_range) {
    if (quiet_allow(rule.text, 0) != 0)
      fail("fails closed, yet allows", rule.text);
    return;
  }
  if (quiet_allow(rule.text, explained.first) != 1 ||
      quiet_allow(rule.text, explained.last) != 1) {
    fail("a bound of the range is not allowed", rule.text);
  }
  if ((explained.first > 0 && quiet_allow(rule.text, explained.first - 1)) ||
      (explained.last < 0xffffffff &&
       quiet_allow(rule.text, explained.last + 1))) {
    fail("an address outside the range is allowed", rule.text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data,
                                      std::size_t size) {
  const std::string file(reinterpret_cast<const char *>(data), size);
  const auto rules = netmask_check::rules_of("fuzz", file);
  std::string report;
  const int status =
      netmask_check::check("fuzz", rules, {"10.1.2.3", "x\n"}, &report);
  if (status < 0 || status > 2)
    fail("status out of range", std::to_string(status));
  if (!is_clean_report(report)) fail("report is not clean lines", report);
  const netmask_test::QuietStderr quiet;
  for (const auto &rule : rules) check_bounds(rule);

  // The summary and the diff: a list differs from no list by what it
  // allows, and from itself by nothing; every line stays clean.
  const netmask_check::Output out = [&](const std::string &text) {
    if (!is_clean_report(text)) fail("summary or diff is not clean", text);
  };
  netmask_check::summarize("fuzz", rules, out);
  std::string json;
  netmask_check::check(
      "fuzz", rules, {"10.1.2.3", "x\n"},
      [&](const std::string &text) { json += text; },
      netmask_check::Format::json);
  netmask_check::summarize("fuzz", rules, out, netmask_check::Format::json);
  if (!is_clean_report(json)) fail("the JSON report is not clean lines", json);
  if (netmask_check::diff("fuzz", rules, "same", rules, out) != 0) {
    fail("a list differs from itself", file);
  }
  const bool allows_any = !netmask_check::allowed_blocks(rules).empty();
  if (netmask_check::diff("none", {}, "fuzz", rules, out) !=
      (allows_any ? 1 : 0)) {
    fail("a diff from no list is not what the list allows", file);
  }
  return 0;
}
