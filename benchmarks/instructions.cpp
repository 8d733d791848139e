// netmask_instructions MODE ROUNDS: runs the workload ROUNDS times through
// MODE (library, platform-only or floor). Run under callgrind twice, with
// ROUNDS and with 0, the difference in instructions is the workload's own.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "netmask.h"
#include "workload.h"

extern "C" int netmask_platform_only_allow_netmask(const char *mask,
                                                   const char *address);

namespace {

using netmask_benchmark::Rule;

int library(const Rule &rule, const char *address) {
  return allow_netmask(rule.mask, address);
}

int platform_only(const Rule &rule, const char *address) {
  return netmask_platform_only_allow_netmask(rule.mask, address);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: netmask_instructions MODE ROUNDS\n");
    return 2;
  }
  int (*match)(const Rule &, const char *) = nullptr;
  if (std::strcmp(argv[1], "library") == 0) match = library;
  if (std::strcmp(argv[1], "platform-only") == 0) match = platform_only;
  if (std::strcmp(argv[1], "floor") == 0)
    match = netmask_benchmark::floor_allow;
  if (match == nullptr) {
    std::fprintf(stderr, "netmask_instructions: unknown mode %s\n", argv[1]);
    return 2;
  }
  const long rounds = std::strtol(argv[2], nullptr, 10);
  long allowed = 0;
  for (long i = 0; i < rounds; ++i) {
    allowed += netmask_benchmark::run_workload(match);
  }
  std::printf("%ld pairs, %ld allowed\n",
              rounds * netmask_benchmark::pair_count, allowed);
  return 0;
}
