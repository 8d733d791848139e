// netmask_instructions library|floor WORKLOAD ROUNDS: runs a workload's
// pairs ROUNDS times through the library or the floor;
// netmask_instructions workloads: the workloads' names and pair counts;
// netmask_instructions form|form_floor NAME ROUNDS: one form of the table,
// through the library or the floor;
// netmask_instructions forms: the table's names, each with the canonical
// form it is compared with, "floor", or "-";
// netmask_instructions quote plain|escaped ROUNDS: a failing call that quotes
// an address of quoted_size bytes, each one standing for itself or escaped;
// netmask_instructions companion WORKLOAD ROUNDS: the workload's rules read
// once by netmask.hpp, each answering its addresses as sockaddr_in peers;
// netmask_instructions list first_allowing|c_face|linear|host_loop COUNT
// ROUNDS: a peer that none of COUNT rules allows, by first_allowing of a
// list read once, by netmask_list_first_allowing of the same list, by a
// scan of its rules, or by a host's loop over allow_netmask.
// Run under callgrind twice, with ROUNDS and with 0, the difference in
// instructions is the work's own. Lines go to /dev/null.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "netmask.h"
#include "netmask.hpp"
#include "netmask_list.h"
#include "workload.h"

namespace {

using netmask_benchmark::Form;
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

// The floor of a form's own texts.
long repeat_floor(long rounds, const Form &form) {
  long allowed = 0;
  for (long i = 0; i < rounds; ++i) {
    allowed += netmask_benchmark::floor_allow(form.floor, form.address);
  }
  return allowed;
}

sockaddr_in peer_of(const char *address) {
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  const std::uint32_t value =
      netmask::read_rule(address).rule().network().host_order();
  const unsigned char bytes[4] = {static_cast<unsigned char>(value >> 24),
                                  static_cast<unsigned char>(value >> 16),
                                  static_cast<unsigned char>(value >> 8),
                                  static_cast<unsigned char>(value)};
  std::memcpy(&peer.sin_addr, bytes, sizeof bytes);
  return peer;
}

// Out of main, so that what main holds does not change how the compiler
// builds the loop that is counted.
#if defined(__GNUC__) || defined(__clang__)
#define BENCHMARK_OWN_FUNCTION __attribute__((noinline))
#else
#define BENCHMARK_OWN_FUNCTION
#endif

// The workload's rules read once, against its addresses as peers.
BENCHMARK_OWN_FUNCTION long companion(const Workload &workload, long rounds) {
  std::vector<netmask::Rule> rules;
  for (int r = 0; r < workload.rule_count; ++r) {
    const netmask::RuleReading reading =
        netmask::read_rule(workload.rules[r].mask);
    if (reading) rules.push_back(reading.rule());
  }
  std::vector<sockaddr_in> peers;
  for (int a = 0; a < workload.address_count; ++a) {
    peers.push_back(peer_of(workload.addresses[a]));
  }
  long allowed = 0;
  for (long i = 0; i < rounds; ++i) {
    for (const netmask::Rule &rule : rules) {
      for (const sockaddr_in &peer : peers)
        allowed += rule.allows(peer) ? 1 : 0;
    }
  }
  return allowed;
}

// Tells the compiler that what is at VALUE may have changed.
template <typename T>
void fresh(T *value) {
#if defined(__GNUC__) || defined(__clang__)
  asm volatile("" : : "r"(value) : "memory");
#else
  (void)value;
#endif
}

// VALUE, which the compiler no longer knows, as a server knows nothing of
// the peer and length that accept() gives it until it has them.
template <typename T>
T unknown(T value) {
#if defined(__GNUC__) || defined(__clang__)
  asm volatile("" : "+r"(value));
#endif
  return value;
}

// COUNT rules of /24 networks, none of which holds the peer.
long list(const std::string &how, int count, long rounds) {
  std::string file;
  std::vector<std::string> rules;
  for (int i = 0; i < count; ++i) {
    // The /24 networks from 10.0.0.0 on, into 11/8 past the 65536th.
    const std::uint32_t network =
        0x0A000000U + static_cast<std::uint32_t>(i) * 256;
    rules.push_back(std::to_string(network >> 24) + "." +
                    std::to_string(network >> 16 & 255) + "." +
                    std::to_string(network >> 8 & 255) + ".0/24");
    file += rules.back() + "\n";
  }
  const char *address = "192.0.2.1";
  long allowed = 0;
  if (how == "c_face") {
    netmask_list *read =
        netmask_list_read_memory(file.data(), file.size(), "rules");
    if (read == nullptr) return -1;
    const sockaddr_in peer = peer_of(address);
    const auto *peer_address = reinterpret_cast<const sockaddr *>(&peer);
    for (long i = 0; i < rounds; ++i) {
      allowed +=
          netmask_list_first_allowing(read, peer_address, sizeof peer) >= 0;
    }
    netmask_list_free(read);
    return allowed;
  }
  if (how == "first_allowing" || how == "linear") {
    netmask::ListReader reader("rules");
    reader.add(file.data(), file.size());
    const netmask::ListReading reading = reader.finish();
    sockaddr_in peer = peer_of(address);
    if (how == "first_allowing") {
      for (long i = 0; i < rounds; ++i) {
        // Each round reads the peer anew, as each connection brings its
        // own, where the compiler would read it once for every round.
        fresh(&peer);
        allowed += reading.list.first_allowing(
                       unknown(reinterpret_cast<const sockaddr *>(&peer)),
                       unknown(static_cast<socklen_t>(sizeof peer)))
                       ? 1
                       : 0;
      }
      return allowed;
    }
    // The scan that the list's index replaced: each rule asked in turn.
    std::vector<netmask::Rule> read;
    for (const netmask::ListedRule &rule : reading.list.rules()) {
      read.push_back(rule.reading.rule());
    }
    for (long i = 0; i < rounds; ++i) {
      for (const netmask::Rule &rule : read) {
        if (rule.allows(peer)) {
          ++allowed;
          break;
        }
      }
    }
    return allowed;
  }
  for (long i = 0; i < rounds; ++i) {
    for (const std::string &rule : rules) {
      if (allow_netmask(rule.c_str(), address) == 1) {
        ++allowed;
        break;
      }
    }
  }
  return allowed;
}

int usage() {
  std::fprintf(stderr,
               "usage: netmask_instructions library|floor WORKLOAD ROUNDS\n"
               "       netmask_instructions workloads\n"
               "       netmask_instructions form|form_floor NAME ROUNDS\n"
               "       netmask_instructions forms\n"
               "       netmask_instructions quote plain|escaped ROUNDS\n"
               "       netmask_instructions companion WORKLOAD ROUNDS\n"
               "       netmask_instructions list "
               "first_allowing|c_face|linear|host_loop "
               "COUNT ROUNDS\n");
  return 2;
}

const Form *find_form(const char *name) {
  for (const Form &form : netmask_benchmark::forms) {
    if (std::strcmp(form.name, name) == 0) return &form;
  }
  return nullptr;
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
  if (argc == 5 && std::strcmp(argv[1], "list") == 0) {
    const int count = std::atoi(argv[3]);
    const long rounds = std::strtol(argv[4], nullptr, 10);
    std::printf("%ld allowed\n", list(argv[2], count, rounds));
    return 0;
  }
  if (argc != 4) return usage();
  const long rounds = std::strtol(argv[3], nullptr, 10);
  const std::string mode = argv[1];
  if (std::freopen("/dev/null", "w", stderr) == nullptr) return 2;

  if (mode == "form" || mode == "form_floor") {
    const Form *form = find_form(argv[2]);
    if (form == nullptr) return usage();
    if (mode == "form") {
      std::printf("%ld allowed\n", repeat(rounds, form->mask, form->address));
    } else {
      if (form->floor.completed_network == nullptr) return usage();
      std::printf("%ld allowed\n", repeat_floor(rounds, *form));
    }
    return 0;
  }
  if (mode == "quote") {
    const char byte = std::strcmp(argv[2], "escaped") == 0 ? '\n' : '?';
    const std::string address(quoted_size, byte);
    std::printf("%ld allowed\n", repeat(rounds, "10/8", address.c_str()));
    return 0;
  }

  if (mode == "companion") {
    const Workload *workload = find_workload(argv[2]);
    if (workload == nullptr) return usage();
    std::printf("%ld allowed\n", companion(*workload, rounds));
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
