// A consumer in C++, found through the installed CMake package: the
// library, and its C++ companion beside it, which must answer alike.
#include <netmask.h>

#include <cstdio>
#include <netmask.hpp>

int main() {
  const netmask::RuleReading rule = netmask::read_rule("192.168/16");
  if (allow_netmask("192.168/16", "192.168.4.7") != 1 ||
      allow_netmask("10/8", "11.0.0.1") != 0 || !rule ||
      !rule.rule().allows("192.168.4.7") || rule.rule().allows("192.169.0.1")) {
    std::fputs("netmask package consumer: wrong answer\n", stderr);
    return 1;
  }
  std::puts("netmask package consumer: ok");
  return 0;
}
