// netmask-check: shows what IPv4 allow rules let in, as allow_netmask reads
// them, and what of them needs a reviewer's eye. See netmask-check(1).
#include <cstdio>
#include <exception>
#include <string>

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

#include "netmask.h"
#include "options.h"
#include "run.h"

namespace {

constexpr int failure = 2;

int show(const std::string &text) {
  const bool written =
      std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
  if (!written) netmask_check::complain_to(stderr, "can't write the help");
  return written ? 0 : failure;
}

// A report to a file or a pipe is written in 64 KiB blocks, where the C
// library's own are as small as 4 KiB: a diff of two lists of 1M rules
// writes 250 MB, and took 70,000 writes. A terminal keeps its own, so that
// answers show as they come.
void buffer_the_report() {
  if (isatty(fileno(stdout)) == 0) {
    static char buffer[64 * 1024];
    // Where it can't be had, the C library's own buffer serves.
    (void)std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  }
}

std::string kinds_help() {
  std::string text;
  for (const netmask_check::KindInfo &kind : netmask_check::kinds) {
    std::string line = std::string("  ") + kind.name;
    line.resize(22, ' ');
    text += line + " " + kind.what + "\n";
  }
  return text;
}

}  // namespace

int main(int argc, char **argv) {
  try {
    const netmask_check::Parsed parsed =
        netmask_check::parse_options(argc, argv);
    if (!parsed.error.empty()) {
      netmask_check::complain_to(stderr, parsed.error);
      (void)std::fputs(netmask_check::usage, stderr);
      return failure;
    }
    const netmask_check::Options &options = parsed.options;
    switch (options.mode) {
      case netmask_check::Options::Mode::help:
        return show(std::string(netmask_check::help) + kinds_help());
      case netmask_check::Options::Mode::version:
        return show("netmask-check " + std::to_string(NETMASK_VERSION_MAJOR) +
                    "." + std::to_string(NETMASK_VERSION_MINOR) + "." +
                    std::to_string(NETMASK_VERSION_PATCH) + "\n");
      case netmask_check::Options::Mode::check:
      case netmask_check::Options::Mode::diff:
        break;
    }
    buffer_the_report();
    return netmask_check::run(options, stdout, stderr);
  } catch (const std::exception &error) {
    // Nothing here throws but the allocator, at the limits of memory.
    netmask_check::complain_to(stderr, error.what());
    return failure;
  }
}
