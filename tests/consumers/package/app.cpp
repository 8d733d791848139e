// A consumer in C++, found through the installed CMake package.
#include <netmask.h>

#include <cstdio>

int main() {
  if (allow_netmask("192.168/16", "192.168.4.7") != 1 ||
      allow_netmask("10/8", "11.0.0.1") != 0) {
    std::fputs("netmask package consumer: wrong answer\n", stderr);
    return 1;
  }
  std::puts("netmask package consumer: ok");
  return 0;
}
