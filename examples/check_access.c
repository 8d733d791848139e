/*
 * check_access ADDRESS RULE...
 *
 * Tells which of the allow rules lets ADDRESS in, as a host program would
 * check a connecting peer. Exits 0 when a rule allows the address, 1 when none
 * does, and 2 on a usage error. A rule that can't be read allows nothing; the
 * library says why on stderr.
 */
#include <stdio.h>

#include "netmask.h"

int main(int argc, char **argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: check_access ADDRESS RULE...\n");
    return 2;
  }
  const char *address = argv[1];
  for (int i = 2; i < argc; ++i) {
    if (allow_netmask(argv[i], address)) {
      printf("%s: allowed by rule %d, %s\n", address, i - 1, argv[i]);
      return 0;
    }
  }
  printf("%s: denied, no rule allows it\n", address);
  return 1;
}
