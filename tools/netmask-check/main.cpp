// netmask-check [-f FILE]... [--address ADDRESS]... [RULE]...
//
// Shows what each allow rule lets in, as allow_netmask reads it, and warns
// about the notation's traps. See netmask-check(1).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "check.h"
#include "netmask.h"

namespace {

constexpr int usage_error = 2;

const char usage[] =
    "usage: netmask-check [-f FILE]... [--address ADDRESS]... [RULE]...\n";

const char help[] =
    "Shows what each allow rule lets in, as allow_netmask reads it, and warns\n"
    "about the traps of the notation.\n"
    "\n"
    "  -f FILE            read rules from FILE, one a line ('-' for stdin);\n"
    "                     blank lines and lines starting with # are skipped\n"
    "  --address ADDRESS  say which rules allow ADDRESS, and which first\n"
    "  --help             show this help\n"
    "  --version          show the version\n"
    "\n"
    "Exit status: 0 when every rule reads cleanly, 1 when there are warnings,\n"
    "2 when a rule fails closed or on a usage error.\n";

bool read_file(const std::string &name, std::string *text) {
  if (name == "-") {
    *text = {std::istreambuf_iterator<char>(std::cin), {}};
    return !std::cin.bad();
  }
  std::ifstream file(name, std::ios::binary);
  if (!file) return false;
  *text = {std::istreambuf_iterator<char>(file), {}};
  return !file.bad();
}

int fail(const std::string &message) {
  std::cerr << "netmask-check: " << message << "\n" << usage;
  return usage_error;
}

}  // namespace

int main(int argc, char **argv) {
  std::vector<netmask_check::Rule> rules;
  std::vector<std::string> addresses;
  int argument_rules = 0;
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    const bool has_value = i + 1 < argc;
    if (options_end || argument.empty() || argument[0] != '-' ||
        argument == "-") {
      rules.push_back({"<command-line>", ++argument_rules, argument});
    } else if (argument == "--") {
      options_end = true;
    } else if (argument == "--help") {
      std::cout << usage << help;
      return 0;
    } else if (argument == "--version") {
      std::cout << "netmask-check " << NETMASK_VERSION_MAJOR << "."
                << NETMASK_VERSION_MINOR << "." << NETMASK_VERSION_PATCH
                << "\n";
      return 0;
    } else if (argument == "-f" && has_value) {
      std::string text;
      const std::string name = argv[++i];
      if (!read_file(name, &text)) {
        return fail("can't read " + netmask_check::quoted(name) + ": " +
                    std::strerror(errno));
      }
      const auto read = netmask_check::rules_of(name, text);
      rules.insert(rules.end(), read.begin(), read.end());
    } else if (argument == "--address" && has_value) {
      addresses.emplace_back(argv[++i]);
    } else if (argument.rfind("--address=", 0) == 0) {
      addresses.push_back(argument.substr(std::strlen("--address=")));
    } else {
      return fail("unknown option or missing value: " +
                  netmask_check::quoted(argument));
    }
  }
  if (rules.empty()) return fail("no rules to check");

  std::string report;
  const int status = netmask_check::check(rules, addresses, &report);
  std::cout << report << std::flush;
  return std::cout ? status : usage_error;
}
