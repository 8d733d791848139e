/*
 * list_server: a TCP server in C that reads its allow list once, at
 * start-up, with netmask_list.h, and answers each peer by it:
 *   list_server RULE_FILE CONNECTIONS ADDRESS...
 * It refuses to start on a list with a problem, telling each as
 * FILE:LINE: reason. It listens on each ADDRESS, which must be a loopback
 * one: 127.0.0.1 for IPv4 peers, ::1 for IPv6 ones, ::ffff:127.0.0.1 for
 * IPv4 peers of an IPv6 socket, each on a port of the kernel's choosing,
 * which it prints. Each peer is told "allowed" or "refused" and logged,
 * with the rule that let it in; after CONNECTIONS peers it exits. On
 * SIGHUP it reads the file again, and takes the new list only where it has
 * no problem, keeping the one it has otherwise.
 *
 * Copyright (c) 2026 The netmask authors. ISC License, see LICENSE.
 */
#define _POSIX_C_SOURCE 200809L

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <netmask_list.h>

#define MOST_LISTENERS 8

/* Reading a file is no work for a handler: it writes a byte to this pipe,
 * which the loop polls beside the listeners, so that no SIGHUP is missed
 * between two polls. */
static int reload_pipe[2] = {-1, -1};

static void ask_for_reload(int signal_number) {
  const int saved = errno;
  (void)signal_number;
  if (write(reload_pipe[1], "", 1) < 0) {
    /* A full pipe has a reload asked already. */
  }
  errno = saved;
}

/* The list at PATH, or NULL after telling each of its problems. */
static struct netmask_list *read_list(const char *path) {
  struct netmask_list *list = netmask_list_read_file(path);
  size_t i;
  if (list == NULL) {
    fprintf(stderr, "list_server: %s: out of memory\n", path);
    return NULL;
  }
  for (i = 0; i < netmask_list_problem_count(list); ++i) {
    fprintf(stderr, "list_server: %s\n", netmask_list_problem(list, i));
  }
  if (netmask_list_problem_count(list) > 0) {
    netmask_list_free(list);
    return NULL;
  }
  return list;
}

/* Whether TEXT is a loopback address, and if so the socket address for it. */
static int loopback(const char *text, struct sockaddr_storage *address,
                    socklen_t *size) {
  struct sockaddr_in *ipv4 = (struct sockaddr_in *)address;
  struct sockaddr_in6 *ipv6 = (struct sockaddr_in6 *)address;
  memset(address, 0, sizeof *address);
  if (inet_pton(AF_INET, text, &ipv4->sin_addr) == 1) {
    ipv4->sin_family = AF_INET;
    *size = sizeof *ipv4;
    return (ntohl(ipv4->sin_addr.s_addr) >> 24) == 127;
  }
  if (inet_pton(AF_INET6, text, &ipv6->sin6_addr) != 1) return 0;
  ipv6->sin6_family = AF_INET6;
  *size = sizeof *ipv6;
  if (IN6_IS_ADDR_LOOPBACK(&ipv6->sin6_addr)) return 1;
  return IN6_IS_ADDR_V4MAPPED(&ipv6->sin6_addr) &&
         ipv6->sin6_addr.s6_addr[12] == 127;
}

/* A socket listening on TEXT, or -1 after saying why. */
static int listen_on(const char *text) {
  struct sockaddr_storage address;
  socklen_t size = 0;
  int listener;
  unsigned port;
  if (!loopback(text, &address, &size)) {
    fprintf(stderr, "list_server: %s is no loopback address\n", text);
    return -1;
  }
  listener = socket(address.ss_family, SOCK_STREAM, 0);
  if (listener < 0) {
    perror("list_server: socket");
    return -1;
  }
  if (address.ss_family == AF_INET6) {
    /* ::1 takes IPv6 peers alone; an IPv4-mapped address takes IPv4 ones. */
    const struct sockaddr_in6 *ipv6 = (const struct sockaddr_in6 *)&address;
    const int v6_only = IN6_IS_ADDR_LOOPBACK(&ipv6->sin6_addr) ? 1 : 0;
    setsockopt(listener, IPPROTO_IPV6, IPV6_V6ONLY, &v6_only, sizeof v6_only);
  }
  if (bind(listener, (struct sockaddr *)&address, size) != 0 ||
      listen(listener, 16) != 0) {
    fprintf(stderr, "list_server: %s: %s\n", text, strerror(errno));
    close(listener);
    return -1;
  }
  size = sizeof address;
  getsockname(listener, (struct sockaddr *)&address, &size);
  port = ntohs(address.ss_family == AF_INET
                   ? ((const struct sockaddr_in *)&address)->sin_port
                   : ((const struct sockaddr_in6 *)&address)->sin6_port);
  printf("listening on %s port %u\n", text, port);
  fflush(stdout);
  return listener;
}

/* Answers one peer of LISTENER by LIST, and logs it. */
static void answer(int listener, const char *file,
                   const struct netmask_list *list) {
  struct sockaddr_storage peer;
  socklen_t size = sizeof peer;
  char who[INET6_ADDRSTRLEN] = "?";
  const char *reply;
  long rule;
  int has_ipv4 = 1;
  const int client = accept(listener, (struct sockaddr *)&peer, &size);
  if (client < 0) return;
  if (peer.ss_family == AF_INET) {
    inet_ntop(AF_INET, &((const struct sockaddr_in *)&peer)->sin_addr, who,
              sizeof who);
  } else if (peer.ss_family == AF_INET6) {
    const struct sockaddr_in6 *ipv6 = (const struct sockaddr_in6 *)&peer;
    inet_ntop(AF_INET6, &ipv6->sin6_addr, who, sizeof who);
    has_ipv4 = IN6_IS_ADDR_V4MAPPED(&ipv6->sin6_addr);
  }
  rule =
      netmask_list_first_allowing(list, (const struct sockaddr *)&peer, size);
  if (rule >= 0) {
    printf("allowed %s by %s:%llu\n", who, file,
           netmask_list_rule_line(list, (size_t)rule));
  } else {
    printf("refused %s%s\n", who, has_ipv4 ? "" : ": no IPv4 address");
  }
  fflush(stdout);
  reply = rule >= 0 ? "allowed\n" : "refused\n";
  if (write(client, reply, strlen(reply)) < 0) {
    /* A peer that has gone is no matter of the server's. */
  }
  close(client);
}

/* The list read anew where it has no problem, else the one it has. */
static struct netmask_list *reload(const char *file,
                                   struct netmask_list *list) {
  struct netmask_list *fresh;
  char asked[64];
  while (read(reload_pipe[0], asked, sizeof asked) > 0) continue;
  fresh = read_list(file);
  if (fresh == NULL) {
    fprintf(stderr, "list_server: %s: kept the list it had\n", file);
    return list;
  }
  netmask_list_free(list);
  printf("reloaded %s\n", file);
  fflush(stdout);
  return fresh;
}

int main(int argc, char *argv[]) {
  /* The listeners, and the reload pipe after them. */
  struct pollfd listeners[MOST_LISTENERS + 1];
  struct netmask_list *list;
  struct sigaction action;
  nfds_t count = 0;
  long left;
  int i;
  if (argc < 4 || argc - 3 > MOST_LISTENERS) {
    fputs("usage: list_server RULE_FILE CONNECTIONS ADDRESS...\n", stderr);
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  if (pipe(reload_pipe) != 0 ||
      fcntl(reload_pipe[0], F_SETFL, O_NONBLOCK) != 0 ||
      fcntl(reload_pipe[1], F_SETFL, O_NONBLOCK) != 0) {
    perror("list_server: pipe");
    return 2;
  }
  memset(&action, 0, sizeof action);
  action.sa_handler = ask_for_reload;
  action.sa_flags = SA_RESTART;
  sigaction(SIGHUP, &action, NULL);
  list = read_list(argv[1]);
  if (list == NULL) return 2;
  for (i = 3; i < argc; ++i) {
    const int listener = listen_on(argv[i]);
    if (listener < 0) {
      netmask_list_free(list);
      return 2;
    }
    listeners[count].fd = listener;
    listeners[count].events = POLLIN;
    ++count;
  }
  listeners[count].fd = reload_pipe[0];
  listeners[count].events = POLLIN;
  for (left = strtol(argv[2], NULL, 10); left > 0;) {
    nfds_t l;
    if (poll(listeners, count + 1, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if ((listeners[count].revents & POLLIN) != 0) {
      list = reload(argv[1], list);
    }
    for (l = 0; l < count && left > 0; ++l) {
      if ((listeners[l].revents & POLLIN) != 0) {
        answer(listeners[l].fd, argv[1], list);
        --left;
      }
    }
  }
  netmask_list_free(list);
  return left > 0 ? 2 : 0;
}
