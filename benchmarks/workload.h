// The fixed workload: rules and addresses in the forms hosts write, every
// rule checked against every address. Each rule also carries the network text
// it completes to and its length, for the floor: the least any matcher built
// on inet_aton can do, two conversions and a comparison.
#ifndef NETMASK_BENCHMARKS_WORKLOAD_H
#define NETMASK_BENCHMARKS_WORKLOAD_H

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdint>

namespace netmask_benchmark {

struct Rule {
  const char *mask;
  const char *completed_network;  // what the mask's network part completes to
  int length;
};

// A mix of rules against a mix of addresses, every pair once.
struct Workload {
  const char *name;
  const Rule *rules;
  int rule_count;
  const char *const *addresses;
  int address_count;

  int pairs() const { return rule_count * address_count; }
};

// The project's own: the forms of the rules table, short and full, with the
// keywords, against addresses inside and outside them.
inline constexpr Rule host_rules[] = {
    {"any", "0.0.0.0", 0},
    {"none", "0.0.0.0", 32},
    {"10/8", "10.0.0.0", 8},
    {"192.168/16", "192.168.0.0", 16},
    {"172.16.5/24", "172.16.5.0", 24},
    {"100.64/10", "100.64.0.0", 10},
    {"169.254/16", "169.254.0.0", 16},
    {"10.0.0.0/8", "10.0.0.0", 8},
    {"172.16.0.0/12", "172.16.0.0", 12},
    {"192.168.1.0/24", "192.168.1.0", 24},
    {"198.51.100.0/24", "198.51.100.0", 24},
    {"224.0.0.0/4", "224.0.0.0", 4},
    {"127.0.0.1", "127.0.0.1", 32},
    {"203.0.113.7", "203.0.113.7", 32},
    {"8.8.8.8", "8.8.8.8", 32},
    {"0/0", "0.0.0.0", 0},
};

inline constexpr const char *host_addresses[] = {
    "10.1.2.3",    "192.168.4.7",   "172.16.5.200", "127.0.0.1",
    "203.0.113.7", "8.8.8.8",       "100.64.1.1",   "169.254.10.20",
    "224.0.0.251", "198.51.100.42", "172.20.1.1",   "11.0.0.1",
    "192.169.0.1", "1.1.1.1",       "0.0.0.0",      "255.255.255.255",
};

// A second mix, as the allow lists of web servers and proxies write them:
// full quads with the lengths of real networks, single hosts, no keywords,
// against peers' addresses as the kernel gives them, mostly of three-digit
// parts. The reader is measured on both, so that a gain on one form alone
// shows as none on the other.
inline constexpr Rule server_rules[] = {
    {"127.0.0.1", "127.0.0.1", 32},
    {"10.0.0.0/8", "10.0.0.0", 8},
    {"172.16.0.0/12", "172.16.0.0", 12},
    {"192.168.0.0/16", "192.168.0.0", 16},
    {"192.168.100.0/24", "192.168.100.0", 24},
    {"203.0.113.0/24", "203.0.113.0", 24},
    {"198.51.100.17", "198.51.100.17", 32},
    {"100.64.0.0/10", "100.64.0.0", 10},
    {"10.20.30.0/24", "10.20.30.0", 24},
    {"52.95.110.1", "52.95.110.1", 32},
    {"34.120.0.0/14", "34.120.0.0", 14},
    {"185.199.108.0/22", "185.199.108.0", 22},
    {"140.82.112.0/20", "140.82.112.0", 20},
    {"8.8.4.4", "8.8.4.4", 32},
    {"45.33.32.156", "45.33.32.156", 32},
    {"13.107.42.0/24", "13.107.42.0", 24},
};

inline constexpr const char *server_addresses[] = {
    "192.168.1.23",    "10.20.30.41",     "203.0.113.250", "172.31.255.1",
    "8.8.4.4",         "100.127.255.254", "52.95.110.1",   "34.121.7.9",
    "185.199.110.153", "127.0.0.1",       "198.51.100.17", "93.184.216.34",
    "140.82.112.3",    "13.107.42.14",    "192.0.2.1",     "45.33.32.156",
};

// A third mix, as the allow lists of daemons and their docs write them:
// /24, /16 and /32 rules, some of them abbreviated, one keyword, against
// peers as accept gives them, dotted quads of every length of part.
inline constexpr Rule allow_list_rules[] = {
    {"127.0.0.1", "127.0.0.1", 32},
    {"192.168.1.0/24", "192.168.1.0", 24},
    {"192.168.2.0/24", "192.168.2.0", 24},
    {"10.8.0.0/16", "10.8.0.0", 16},
    {"10.9/16", "10.9.0.0", 16},
    {"172.17/16", "172.17.0.0", 16},
    {"192.0.2.0/24", "192.0.2.0", 24},
    {"203.0.113.5", "203.0.113.5", 32},
    {"198.51.100.0/24", "198.51.100.0", 24},
    {"10.10.10/24", "10.10.10.0", 24},
    {"100.100.100.100", "100.100.100.100", 32},
    {"192.168.178.0/24", "192.168.178.0", 24},
    {"172.20.0.0/16", "172.20.0.0", 16},
    {"8.8.8.8", "8.8.8.8", 32},
    {"1.1.1.1", "1.1.1.1", 32},
    {"none", "0.0.0.0", 32},
};

inline constexpr const char *allow_list_addresses[] = {
    "192.168.1.17",   "10.8.3.44",   "172.17.0.2",      "127.0.0.1",
    "192.168.178.23", "203.0.113.5", "100.100.100.100", "77.12.190.3",
    "10.10.10.250",   "192.0.2.77",  "172.20.14.9",     "198.51.100.200",
    "1.1.1.1",        "8.8.4.4",     "45.60.70.80",     "10.9.255.1",
};

template <typename T, int N>
constexpr int count_of(const T (&)[N]) {
  return N;
}

inline constexpr Workload workloads[] = {
    {"hosts", host_rules, count_of(host_rules), host_addresses,
     count_of(host_addresses)},
    {"servers", server_rules, count_of(server_rules), server_addresses,
     count_of(server_addresses)},
    {"allow_lists", allow_list_rules, count_of(allow_list_rules),
     allow_list_addresses, count_of(allow_list_addresses)},
};

// The floor for one pair: length 0 answers at once, as the library does.
inline int floor_allow(const Rule &rule, const char *address) {
  if (rule.length == 0) return 1;
  in_addr network{};
  in_addr tested{};
  if (inet_aton(rule.completed_network, &network) == 0) return 0;
  if (inet_aton(address, &tested) == 0) return 0;
  const auto shift = static_cast<unsigned>(32 - rule.length);
  return (ntohl(network.s_addr) >> shift) == (ntohl(tested.s_addr) >> shift);
}

// One call of each form a host writes, and of each failure; the benchmarks
// time them and instructions.sh counts them. A form that is no canonical
// dotted quad names the canonical form of about its length that it is
// measured against.
struct Form {
  const char *name;
  const char *mask;
  const char *address;
  const char *canonical;  // the form to compare with, "floor", or null
  Rule floor;             // the floor's rule, where canonical is "floor"
};

inline constexpr Form forms[] = {
    {"keyword", "any", "192.168.4.7", nullptr},
    {"none", "none", "192.168.4.7", nullptr},
    {"length_0", "10.0.0.0/0", "192.168.4.7", nullptr},
    {"abbreviated", "192.168/16", "192.168.4.7", nullptr},
    {"full_quad", "192.168.0.0/16", "192.168.4.7", nullptr},
    {"host", "192.168.4.7", "192.168.4.7", nullptr},
    {"miss", "10/8", "192.168.4.7", nullptr},
    // Each form that is no canonical quad, after a canonical one of the same
    // lengths.
    {"host_12", "192.168.40.7", "192.168.4.7", nullptr},
    {"blank_host", "192.168.4.7 ", "192.168.4.7", "host_12"},
    {"newline_host", "192.168.4.7\n", "192.168.4.7", "host_12"},
    {"network_5", "10/16", "10.1.2.3", nullptr},
    {"octal_network", "010/8", "8.1.2.3", "network_5"},
    {"blank_network", "10 /8", "0.1.2.3", "network_5"},
    {"length_newline", "10/8\n", "10.1.2.3", "network_5"},
    {"length_blank", "10/8 ", "10.1.2.3", "network_5"},
    {"network_6", "10.0/8", "10.1.2.3", nullptr},
    {"hex_network", "0x0a/8", "10.1.2.3", "network_6"},
    {"quad_11", "10.10.0.0/8", "10.1.2.3", nullptr},
    {"octal_quad", "012.0.0.0/8", "10.1.2.3", "quad_11"},
    {"hex_quad", "0xa.0.0.0/8", "10.1.2.3", "quad_11"},
    {"quad_16", "192.168.100.0/24", "192.168.1.7", nullptr},
    {"padded_quad", "192.168.001.0/24", "192.168.1.7", "quad_16"},
    {"address_9", "10/8", "10.10.0.1", nullptr},
    {"lone_address", "10/8", "167772161", "address_9"},
    {"address_10", "10/8", "10.10.10.1", nullptr},
    {"blank_address", "10/8", "10.1.2.3 x", "address_10"},
    {"address_11", "10/8", "10.100.20.1", nullptr},
    {"hex_address", "10/8", "0xa.0xa.0.1", "address_11"},
    {"octal_address", "10/8", "10.100.20.01", "address_11"},
    {"short_quad", "192.168/16", "192.1.0.1", nullptr},
    {"short_address", "192.168/16", "192.168.1", "short_quad"},
    {"address_8", "10/8", "10.1.2.3", nullptr},
    {"wide_last_part", "10/8", "10.1.515", "address_8"},
    {"lone_10_digits", "10/8", "3232235777", "address_10"},
    // A network part of 250 bytes, against two inet_aton of its texts: a
    // comment before the slash, and the network itself, with leading zeros.
    {"long_comment",
     "10.1.2.0 xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
     "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
     "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
     "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
     "xxxxxxxxxx"
     "/24",
     "10.1.2.3",
     "floor",
     {nullptr,
      "10.1.2.0 xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
      "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
      "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
      "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
      "xxxxxxxxxx",
      24}},
    {"long_network",
     "000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000"
     "0012.1.2.0"
     "/24",
     "10.1.2.3",
     "floor",
     {nullptr,
      "000000000000000000000000000000000000000000000000000000000000"
      "000000000000000000000000000000000000000000000000000000000000"
      "000000000000000000000000000000000000000000000000000000000000"
      "000000000000000000000000000000000000000000000000000000000000"
      "0012.1.2.0",
      24}},
    {"bad_mask", "bad/8", "192.168.4.7", nullptr},
    {"bad_address", "10/8", "nonsense", nullptr},
};

// Runs every pair of WORKLOAD once through MATCH and returns how many were
// allowed.
template <typename Match>
int run_workload(const Workload &workload, Match match) {
  int allowed = 0;
  for (int r = 0; r < workload.rule_count; ++r) {
    for (int a = 0; a < workload.address_count; ++a) {
      allowed += match(workload.rules[r], workload.addresses[a]);
    }
  }
  return allowed;
}

}  // namespace netmask_benchmark

#endif  // NETMASK_BENCHMARKS_WORKLOAD_H
