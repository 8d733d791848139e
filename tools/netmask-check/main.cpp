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
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "gate.h"
#include "help.h"
#include "netmask.h"
#include "parser.h"
#include "run.h"
#include "startup.h"

namespace {

constexpr int failure = 2;

int show(const std::string &text) {
  const bool written =
      std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
  if (!written) netmask_check::complain_to(stderr, "can't write the help");
  return written ? 0 : failure;
}

// A report to a file or a pipe is written in 64 KiB blocks, where the C
// library's own may be as small as a page, so that a diff of two large
// lists, which writes hundreds of megabytes, is not a write a page. A
// terminal keeps its own, so that answers show as they come.
void buffer_the_report() {
  if (isatty(fileno(stdout)) == 0) {
    static char buffer[64 * 1024];
    // Where it can't be had, the C library's own buffer serves.
    (void)std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  }
}

// glibc serves a large block by mmap, and gives it back when it is freed,
// until the first such block is freed: then it raises its threshold to that
// block's size, and serves the next ones from the heap, where what one step
// of a run frees (a list's order of ranges, what a side allows) stays held
// beside what the next step takes. A threshold that is set stays fixed.
void give_back_large_blocks() {
#ifdef __GLIBC__
  (void)mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

}  // namespace

int main(int argc, char **argv) {
  try {
    const netmask_check::Parsed parsed =
        netmask_check::parse_options(argc, argv);
    if (!parsed.error.empty()) {
      netmask_check::complain_to(stderr, parsed.error);
      (void)std::fputs(netmask_check::usage_text().c_str(), stderr);
      return failure;
    }
    const netmask_check::Options &options = parsed.options;
    switch (options.mode) {
      case netmask_check::Options::Mode::help:
        return show(netmask_check::help_text());
      case netmask_check::Options::Mode::version:
        return show("netmask-check " + std::to_string(NETMASK_VERSION_MAJOR) +
                    "." + std::to_string(NETMASK_VERSION_MINOR) + "." +
                    std::to_string(NETMASK_VERSION_PATCH) + "\n");
      case netmask_check::Options::Mode::check:
      case netmask_check::Options::Mode::diff:
        break;
    }
    if (options.startup) {
      return netmask_check::check_startup(options, stdout, stderr);
    }
    buffer_the_report();
    give_back_large_blocks();
    return netmask_check::run(options, stdout, stderr);
  } catch (const std::exception &error) {
    // Nothing here throws but the allocator, at the limits of memory.
    netmask_check::complain_to(stderr, error.what());
    return failure;
  }
}
