// A C++ host of the companion alone, through netmask::headers: it links
// no library, and no allow_netmask.
#include <cstdio>
#include <netmask.hpp>

int main() {
  const netmask::RuleReading rule = netmask::read_rule("10.1.2.3/8");
  const netmask::RuleReading bad = netmask::read_rule("10/x");
  if (!rule || rule.rule().masked_network().host_order() != 0x0A000000 ||
      !rule.rule().allows(netmask::Ipv4::from_host_order(0x0A090909)) || bad ||
      bad.refusal().kind != netmask::Refusal::bad_length) {
    std::fputs("netmask companion consumer: wrong answer\n", stderr);
    return 1;
  }
  std::puts("netmask companion consumer: ok");
  return 0;
}
