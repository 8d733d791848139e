// allow_server: a TCP server that reads its allow list once, at start-up,
// with netmask.hpp, and answers each peer by it:
//   allow_server RULE_FILE CONNECTIONS ADDRESS...
// It refuses to start on a list with a rule that fails closed or that lets
// every address in by accident, telling each as FILE:LINE: reason. It
// listens on each ADDRESS, which must be a loopback one: 127.0.0.1 for IPv4
// peers, ::1 for IPv6 ones, ::ffff:127.0.0.1 for IPv4 peers of an IPv6
// socket, each on a port of the kernel's choosing, which it prints. Each
// peer is told "allowed" or "refused" and logged, with the rule that let it
// in; after CONNECTIONS peers it exits.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netmask.hpp>
#include <string>
#include <vector>

namespace {

struct Listener {
  std::string address;
  int socket;
};

// Whether TEXT is a loopback address, and if so the socket address for it.
bool loopback(const char *text, sockaddr_storage *address) {
  std::memset(address, 0, sizeof *address);
  auto *ipv4 = reinterpret_cast<sockaddr_in *>(address);
  auto *ipv6 = reinterpret_cast<sockaddr_in6 *>(address);
  if (inet_pton(AF_INET, text, &ipv4->sin_addr) == 1) {
    ipv4->sin_family = AF_INET;
    return (ntohl(ipv4->sin_addr.s_addr) >> 24) == 127;
  }
  if (inet_pton(AF_INET6, text, &ipv6->sin6_addr) != 1) return false;
  ipv6->sin6_family = AF_INET6;
  if (IN6_IS_ADDR_LOOPBACK(&ipv6->sin6_addr)) return true;
  const auto mapped = netmask::ipv4_of(*ipv6);
  return mapped && (mapped->host_order() >> 24) == 127;
}

// A socket listening on TEXT, or -1 after saying why.
int listen_on(const char *text) {
  sockaddr_storage address;
  if (!loopback(text, &address)) {
    std::fprintf(stderr, "allow_server: %s is no loopback address\n", text);
    return -1;
  }
  const int family = address.ss_family;
  const int listener = socket(family, SOCK_STREAM, 0);
  if (listener < 0) {
    std::perror("allow_server: socket");
    return -1;
  }
  if (family == AF_INET6) {
    // ::1 takes IPv6 peers alone; an IPv4-mapped address takes IPv4 ones.
    const auto &ipv6 = reinterpret_cast<const sockaddr_in6 &>(address);
    const int v6_only = IN6_IS_ADDR_LOOPBACK(&ipv6.sin6_addr) ? 1 : 0;
    setsockopt(listener, IPPROTO_IPV6, IPV6_V6ONLY, &v6_only, sizeof v6_only);
  }
  const socklen_t size =
      family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
  if (bind(listener, reinterpret_cast<sockaddr *>(&address), size) != 0 ||
      listen(listener, 16) != 0) {
    std::fprintf(stderr, "allow_server: %s: %s\n", text, std::strerror(errno));
    close(listener);
    return -1;
  }
  socklen_t bound_size = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr *>(&address), &bound_size);
  const unsigned port =
      ntohs(family == AF_INET
                ? reinterpret_cast<const sockaddr_in &>(address).sin_port
                : reinterpret_cast<const sockaddr_in6 &>(address).sin6_port);
  std::printf("listening on %s port %u\n", text, port);
  std::fflush(stdout);
  return listener;
}

std::string text_of(const sockaddr_storage &peer) {
  char text[INET6_ADDRSTRLEN] = "?";
  if (peer.ss_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in &>(peer).sin_addr,
              text, sizeof text);
  } else if (peer.ss_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6 &>(peer).sin6_addr,
              text, sizeof text);
  }
  return text;
}

// Answers one peer of LISTENER, and logs it.
void answer(int listener, const char *file, const netmask::List &rules) {
  sockaddr_storage peer;
  socklen_t size = sizeof peer;
  const int client =
      accept(listener, reinterpret_cast<sockaddr *>(&peer), &size);
  if (client < 0) return;
  const std::string who = text_of(peer);
  const auto rule =
      rules.first_allowing(reinterpret_cast<const sockaddr *>(&peer), size);
  if (rule) {
    const netmask::ListedRule &by = rules.rules()[*rule];
    std::printf("allowed %s by %s:%llu\n", who.c_str(), file,
                static_cast<unsigned long long>(by.line));
  } else {
    std::printf("refused %s%s\n", who.c_str(),
                netmask::ipv4_of(peer) ? "" : ": no IPv4 address");
  }
  std::fflush(stdout);
  const char *reply = rule ? "allowed\n" : "refused\n";
  if (write(client, reply, std::strlen(reply)) < 0) {
    // A peer that has gone is no matter of the server's.
  }
  close(client);
}

}  // namespace

int main(int argc, char *argv[]) {
  if (argc < 4) {
    std::fputs("usage: allow_server RULE_FILE CONNECTIONS ADDRESS...\n",
               stderr);
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  const netmask::ListReading reading = netmask::read_list_file(argv[1]);
  for (const netmask::Problem &problem : reading.problems) {
    std::fprintf(stderr, "allow_server: %s\n", problem.text.c_str());
  }
  if (!reading.problems.empty()) return 2;
  std::vector<pollfd> listeners;
  for (int i = 3; i < argc; ++i) {
    const int listener = listen_on(argv[i]);
    if (listener < 0) return 2;
    listeners.push_back({listener, POLLIN, 0});
  }
  for (long left = std::strtol(argv[2], nullptr, 10); left > 0;) {
    if (poll(listeners.data(), listeners.size(), -1) < 0) return 2;
    for (pollfd &listener : listeners) {
      if ((listener.revents & POLLIN) != 0 && left > 0) {
        answer(listener.fd, argv[1], reading.list);
        --left;
      }
    }
  }
  return 0;
}
