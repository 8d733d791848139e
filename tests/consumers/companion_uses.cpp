// The companion's documented uses, as a daemon builds them: a list file
// read once, peers as accept() gives them, typed socket addresses, texts
// and views. CI builds it warning-clean with g++ and clang++, C++17 and
// C++20, at -O2 and -O3, and runs it on a list of its own.
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>
#include <netmask.hpp>
#include <string>
#include <string_view>

// The reading's own macros stay in the header.
#if defined(NETMASK_INLINE_NAMESPACE) || defined(NETMASK_DETAIL_LINKAGE) || \
    defined(NETMASK_DETAIL_JOIN) || defined(NETMASK_DETAIL_VERSIONED)
#error "netmask.hpp leaks a macro of its reading"
#endif

namespace {

// The first rule that allows PEER, as its index, or -1.
long first(const netmask::List &list, const sockaddr *peer, socklen_t length) {
  const auto found = list.first_allowing(peer, length);
  return found ? static_cast<long>(*found) : -1;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fputs("usage: companion_uses RULE_FILE\n", stderr);
    return 2;
  }
  const netmask::ListReading reading = netmask::read_list_file(argv[1]);
  for (const netmask::Problem &problem : reading.problems) {
    std::fprintf(stderr, "%s\n", problem.text.c_str());
  }
  if (!reading.problems.empty()) return 1;
  sockaddr_storage peer{};
  auto *ipv4 = reinterpret_cast<sockaddr_in *>(&peer);
  ipv4->sin_family = AF_INET;
  const unsigned char ten[4] = {10, 1, 2, 3};
  std::memcpy(&ipv4->sin_addr, ten, sizeof ten);
  const auto *address = reinterpret_cast<const sockaddr *>(&peer);
  sockaddr_in6 mapped{};
  mapped.sin6_family = AF_INET6;
  const unsigned char v6[16] = {0, 0, 0,    0,    0,   0,   0, 0,
                                0, 0, 0xff, 0xff, 192, 168, 4, 7};
  std::memcpy(&mapped.sin6_addr, v6, sizeof v6);
  const netmask::RuleReading rule = netmask::read_rule("10.0.0.0/8");
  const bool agree =
      rule && rule.rule().allows(*ipv4) && rule.rule().allows(peer) &&
      rule.rule().allows(address, sizeof(sockaddr_in)) &&
      !rule.rule().allows(address, 4) &&
      rule.rule().allows(std::string_view("10.9.9.9")) &&
      rule.rule().allows(std::string("10.0.0.1")) &&
      !rule.rule().allows(mapped) &&
      netmask::read_rule(std::string_view("10/33")).rule().allows("10.0.0.1") ==
          netmask::Answer::denied;
  std::printf("%ld %ld %ld\n", first(reading.list, address, sizeof peer),
              first(reading.list, reinterpret_cast<const sockaddr *>(&mapped),
                    sizeof mapped),
              first(reading.list, address, 2));
  return agree ? 0 : 3;
}
