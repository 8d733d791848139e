// netmask_instructions MODE ROUNDS: runs the workload ROUNDS times through
// MODE (library or floor);
// netmask_instructions form NAME ROUNDS: one form of the workload's table;
// netmask_instructions forms: the table's names, each with the canonical
// form it is compared with, or "-";
// netmask_instructions quote plain|escaped ROUNDS: a failing call that quotes
// an address of quoted_size bytes, each one standing for itself or escaped.
// Run under callgrind twice, with ROUNDS and with 0, the difference in
// instructions is the work's own. Lines go to /dev/null.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "netmask.h"
#include "workload.h"

namespace {

using netmask_benchmark::Rule;

constexpr std::size_t quoted_size = 1 << 16;

int library(const Rule &rule, const char *address) {
  return allow_netmask(rule.mask, address);
}

long repeat(long rounds, const char *mask, const char *address) {
  long allowed = 0;
  for (long i = 0; i < rounds; ++i) allowed += allow_netmask(mask, address);
  return allowed;
}

int usage() {
  std::fprintf(stderr,
               "usage: netmask_instructions library|floor "
               "ROUNDS\n"
               "       netmask_instructions form NAME ROUNDS\n"
               "       netmask_instructions forms\n"
               "       netmask_instructions quote plain|escaped ROUNDS\n");
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 2 && std::strcmp(argv[1], "forms") == 0) {
    for (const auto &form : netmask_benchmark::forms) {
      std::printf("%s %s\n", form.name,
                  form.canonical != nullptr ? form.canonical : "-");
    }
    return 0;
  }
  if (argc < 3) return usage();
  const long rounds = std::strtol(argv[argc - 1], nullptr, 10);
  const std::string mode = argv[1];
  if (std::freopen("/dev/null", "w", stderr) == nullptr) return 2;

  if (mode == "form" && argc == 4) {
    for (const auto &form : netmask_benchmark::forms) {
      if (std::strcmp(form.name, argv[2]) == 0) {
        std::printf("%ld allowed\n", repeat(rounds, form.mask, form.address));
        return 0;
      }
    }
    return usage();
  }
  if (mode == "quote" && argc == 4) {
    const char byte = std::strcmp(argv[2], "escaped") == 0 ? '\n' : '?';
    const std::string address(quoted_size, byte);
    std::printf("%ld allowed\n", repeat(rounds, "10/8", address.c_str()));
    return 0;
  }

  int (*match)(const Rule &, const char *) = nullptr;
  if (mode == "library") match = library;
  if (mode == "floor") match = netmask_benchmark::floor_allow;
  if (match == nullptr || argc != 3) return usage();
  long allowed = 0;
  for (long i = 0; i < rounds; ++i) {
    allowed += netmask_benchmark::run_workload(match);
  }
  std::printf("%ld pairs, %ld allowed\n",
              rounds * netmask_benchmark::pair_count, allowed);
  return 0;
}
