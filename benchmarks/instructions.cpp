// netmask_instructions library|floor WORKLOAD ROUNDS: runs a workload's
// pairs ROUNDS times through the library or the floor;
// netmask_instructions workloads: the workloads' names and pair counts;
// netmask_instructions form NAME ROUNDS: one form of the table;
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
using netmask_benchmark::Workload;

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
               "usage: netmask_instructions library|floor WORKLOAD ROUNDS\n"
               "       netmask_instructions workloads\n"
               "       netmask_instructions form NAME ROUNDS\n"
               "       netmask_instructions forms\n"
               "       netmask_instructions quote plain|escaped ROUNDS\n");
  return 2;
}

const Workload *find_workload(const char *name) {
  for (const Workload &workload : netmask_benchmark::workloads) {
    if (std::strcmp(workload.name, name) == 0) return &workload;
  }
  return nullptr;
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
  if (argc == 2 && std::strcmp(argv[1], "workloads") == 0) {
    for (const Workload &workload : netmask_benchmark::workloads) {
      std::printf("%s %d\n", workload.name, workload.pairs());
    }
    return 0;
  }
  if (argc != 4) return usage();
  const long rounds = std::strtol(argv[3], nullptr, 10);
  const std::string mode = argv[1];
  if (std::freopen("/dev/null", "w", stderr) == nullptr) return 2;

  if (mode == "form") {
    for (const auto &form : netmask_benchmark::forms) {
      if (std::strcmp(form.name, argv[2]) == 0) {
        std::printf("%ld allowed\n", repeat(rounds, form.mask, form.address));
        return 0;
      }
    }
    return usage();
  }
  if (mode == "quote") {
    const char byte = std::strcmp(argv[2], "escaped") == 0 ? '\n' : '?';
    const std::string address(quoted_size, byte);
    std::printf("%ld allowed\n", repeat(rounds, "10/8", address.c_str()));
    return 0;
  }

  int (*match)(const Rule &, const char *) = nullptr;
  if (mode == "library") match = library;
  if (mode == "floor") match = netmask_benchmark::floor_allow;
  const Workload *workload = find_workload(argv[2]);
  if (match == nullptr || workload == nullptr) return usage();
  long allowed = 0;
  for (long i = 0; i < rounds; ++i) {
    allowed += netmask_benchmark::run_workload(*workload, match);
  }
  std::printf("%ld pairs, %ld allowed\n", rounds * workload->pairs(), allowed);
  return 0;
}
