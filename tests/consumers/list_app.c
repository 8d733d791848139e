/* A C99 host of libnetmask_list, as its manual page builds one: a list read
 * from memory, its problem told, a peer answered. Exits 0 when each answer
 * is the library's. */
#include <netinet/in.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>

#include <netmask_list.h>

int main(void) {
  static const char rules[] = "# the office\n10.1.0.0/16\r\n192.168/16\nbad\n";
  struct netmask_list *list =
      netmask_list_read_memory(rules, sizeof rules - 1, "office.rules");
  struct sockaddr_in peer;
  static const unsigned char address[4] = {192, 168, 4, 7};
  int fine;
  if (list == NULL) return 1;
  memset(&peer, 0, sizeof peer);
  peer.sin_family = AF_INET;
  memcpy(&peer.sin_addr, address, sizeof address);
  fine = netmask_list_problem_count(list) == 1 &&
         strncmp(netmask_list_problem(list, 0), "office.rules:4: `bad'", 21) ==
             0 &&
         netmask_list_first_allowing(list, (const struct sockaddr *)&peer,
                                     sizeof peer) == 1 &&
         netmask_list_first_allowing_text(list, "10.1.2.3") == 0 &&
         netmask_list_first_allowing_text(list, "10.2.0.1") == -1 &&
         netmask_list_rule_line(list, 1) == 3;
  printf("libnetmask_list %s: %s\n", netmask_list_version(),
         fine ? "answered as the library" : "answered otherwise");
  netmask_list_free(list);
  return fine ? 0 : 1;
}
