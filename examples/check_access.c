/*
 * check_access ADDRESS RULE...
 *
 * Tells which of the allow rules lets ADDRESS in, as a host program would
 * check a connecting peer. Exits 0 when a rule allows the address, 1 when none
 * does, and 2 on a usage error. A rule that can't be read allows nothing; the
 * library says why on stderr.
 */
#include <stdio.h>

#include <netmask.h>

/*
 * Texts from outside are echoed as the library quotes them: a backslash as
 * two, any byte outside printable ASCII as \xNN, so that an address can't
 * break the output or forge a line of it.
 */
static void print_quoted(const char *text) {
  for (; *text != '\0'; ++text) {
    const unsigned char byte = (unsigned char)*text;
    if (byte == '\\') {
      fputs("\\\\", stdout);
    } else if (byte >= 0x20 && byte <= 0x7e) {
      putchar(byte);
    } else {
      printf("\\x%02x", byte);
    }
  }
}

int main(int argc, char **argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: check_access ADDRESS RULE...\n");
    return 2;
  }
  const char *address = argv[1];
  print_quoted(address);
  for (int i = 2; i < argc; ++i) {
    if (allow_netmask(argv[i], address)) {
      printf(": allowed by rule %d, ", i - 1);
      print_quoted(argv[i]);
      putchar('\n');
      return 0;
    }
  }
  printf(": denied, no rule allows it\n");
  return 1;
}
