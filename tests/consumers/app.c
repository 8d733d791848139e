/* A consumer in C: one allowing and one denying call. */
#include <netmask.h>
#include <stdio.h>

int main(void) {
  if (allow_netmask("192.168/16", "192.168.4.7") != 1 ||
      allow_netmask("10/8", "11.0.0.1") != 0) {
    fputs("netmask consumer: wrong answer\n", stderr);
    return 1;
  }
  puts("netmask consumer: ok");
  return 0;
}
