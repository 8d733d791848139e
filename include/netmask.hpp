// netmask.hpp: the C++ companion of netmask, for hosts that read their
// allow rules once and answer each peer quietly.
//
// Copyright (c) 2026 The netmask authors. ISC License, see LICENSE.
//
// Header-only, C++17, on the library's own reading (netmask/detail/), so
// that every answer is the one allow_netmask gives for the same texts; it
// needs no allow_netmask and links nothing. Nothing here writes to stderr,
// throws on its own, or keeps state between calls; an answer allocates
// nothing and may be asked from any thread. netmask_cpp(3) is the contract.
//
//   netmask::ListReading reading = netmask::read_list_file("/etc/app/allow");
//   for (const netmask::Problem &problem : reading.problems)
//     std::fprintf(stderr, "%s\n", problem.text.c_str());
//   if (auto rule = reading.list.first_allowing(peer, peer_length)) ...
#ifndef NETMASK_HPP
#define NETMASK_HPP

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include "netmask/detail/canonical.h"
#include "netmask/detail/diagnostics.h"
#include "netmask/detail/lines.h"
#include "netmask/detail/rule.h"

namespace netmask {
inline namespace NETMASK_INLINE_NAMESPACE {

// An IPv4 address as a 32-bit number in host order whose highest byte is
// the first part: 10.0.0.1 is Ipv4::from_host_order(0x0A000001). A socket's
// sin_addr is in network order: give it as an in_addr, never as its s_addr.
class Ipv4 {
 public:
  constexpr Ipv4() noexcept = default;  // 0.0.0.0
  static constexpr Ipv4 from_host_order(std::uint32_t value) noexcept {
    return Ipv4(value);
  }
  // The four bytes as they lie in memory, the first highest, on a host of
  // either byte order.
  static Ipv4 from_in_addr(const in_addr &address) noexcept {
    unsigned char bytes[4];
    std::memcpy(bytes, &address, sizeof bytes);
    return from_bytes(bytes);
  }
  static constexpr Ipv4 from_bytes(const unsigned char bytes[4]) noexcept {
    return Ipv4(std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
                std::uint32_t{bytes[2]} << 8 | std::uint32_t{bytes[3]});
  }
  constexpr std::uint32_t host_order() const noexcept { return value_; }
  friend constexpr bool operator==(Ipv4 a, Ipv4 b) noexcept {
    return a.value_ == b.value_;
  }
  friend constexpr bool operator!=(Ipv4 a, Ipv4 b) noexcept {
    return a.value_ != b.value_;
  }

 private:
  constexpr explicit Ipv4(std::uint32_t value) noexcept : value_(value) {}
  std::uint32_t value_ = 0;
};

// What a rule answers for a peer. It converts to true when it allows.
class Answer {
 public:
  enum class Outcome : unsigned char {
    denied,   // an IPv4 address outside the rule's network
    allowed,  // within it, or any peer at all under a rule of length 0
    // No IPv4 address: a text that is none, a sockaddr of another family
    // or an IPv6 address that is not IPv4-mapped. Denied, as allow_netmask
    // denies it, but without its line.
    not_ipv4,
  };
  // The outcomes by their plain names too: Answer::allowed.
  static constexpr Outcome denied = Outcome::denied;
  static constexpr Outcome allowed = Outcome::allowed;
  static constexpr Outcome not_ipv4 = Outcome::not_ipv4;
  // Implicit, so that Answer::allowed is an Answer where one is asked for.
  // cppcheck-suppress noExplicitConstructor
  constexpr Answer(Outcome outcome) noexcept : outcome_(outcome) {}  // NOLINT
  constexpr Outcome outcome() const noexcept { return outcome_; }
  constexpr explicit operator bool() const noexcept {
    return outcome_ == allowed;
  }
  friend constexpr bool operator==(Answer a, Answer b) noexcept {
    return a.outcome_ == b.outcome_;
  }
  friend constexpr bool operator!=(Answer a, Answer b) noexcept {
    return a.outcome_ != b.outcome_;
  }

 private:
  Outcome outcome_;
};

namespace detail {

// A peer read once, to be answered by any number of rules.
struct Peer {
  bool is_ipv4;
  std::uint32_t address;
};

// The library's two steps for an address: its accelerator, and where that
// declines, the general reading of the address alone.
inline Peer peer_of_text(const char *text) noexcept {
  std::uint32_t value = 0;
  if (text == nullptr) return {false, 0};
  const bool read = canonical::read_quad_address(text, &value) ||
                    rule::read_address(text, &value);
  return {read, value};
}

inline Peer peer_of(Ipv4 address) noexcept {
  return {true, address.host_order()};
}
inline Peer peer_of(const in_addr &address) noexcept {
  return {true, Ipv4::from_in_addr(address).host_order()};
}
// The IPv4 address of an IPv6 one that is IPv4-mapped (::ffff:a.b.c.d, as
// a dual-stack socket gives an IPv4 peer); any other is none.
inline Peer peer_of(const in6_addr &address) noexcept {
  unsigned char bytes[16];
  std::memcpy(bytes, &address, sizeof bytes);
  static constexpr unsigned char mapped[12] = {0, 0, 0, 0, 0,    0,
                                               0, 0, 0, 0, 0xff, 0xff};
  if (std::memcmp(bytes, mapped, sizeof mapped) != 0) return {false, 0};
  return {true, Ipv4::from_bytes(bytes + 12).host_order()};
}

// A socket address of LENGTH bytes: AF_INET, or AF_INET6 that is
// IPv4-mapped. Null, a length short for its family, any other IPv6
// address and any other family are no IPv4 address; nothing past LENGTH
// is read.
inline Peer peer_of(const sockaddr *address, std::size_t length) noexcept {
  if (address == nullptr || length < sizeof(sockaddr)) return {false, 0};
  if (address->sa_family == AF_INET && length >= sizeof(sockaddr_in)) {
    sockaddr_in ipv4;
    std::memcpy(&ipv4, address, sizeof ipv4);
    return peer_of(ipv4.sin_addr);
  }
  if (address->sa_family == AF_INET6 && length >= sizeof(sockaddr_in6)) {
    sockaddr_in6 ipv6;
    std::memcpy(&ipv6, address, sizeof ipv6);
    return peer_of(ipv6.sin6_addr);
  }
  return {false, 0};
}
// A socket address by its type, never read past its end: a sockaddr_in
// whose family says AF_INET6 is none.
inline Peer peer_of(const sockaddr_in &address) noexcept {
  if (address.sin_family != AF_INET) return {false, 0};
  return peer_of(address.sin_addr);
}
inline Peer peer_of(const sockaddr_in6 &address) noexcept {
  return peer_of(reinterpret_cast<const sockaddr *>(&address), sizeof address);
}
inline Peer peer_of(const sockaddr_storage &address) noexcept {
  return peer_of(reinterpret_cast<const sockaddr *>(&address), sizeof address);
}
// A bare pointer must point at the whole sockaddr of its family, which is
// read by it: the form with a length is the safe one.
inline Peer peer_of(const sockaddr *address) noexcept {
  if (address == nullptr) return {false, 0};
  return peer_of(address, address->sa_family == AF_INET6 ? sizeof(sockaddr_in6)
                                                         : sizeof(sockaddr_in));
}
inline Peer peer_of(const char *text) noexcept {
  return peer_of_text(text);
}
inline Peer peer_of(const std::string &text) noexcept {
  return peer_of_text(text.c_str());
}
// A view is read as its C text, up to its first NUL byte, as a
// std::string is. Its bytes are copied to the stack to end them; one too
// long to copy is read as the library reads a long line, in bounded memory
// of the stack alone.
inline Peer peer_of(std::string_view text) noexcept {
  const std::size_t end = text.find('\0');
  if (end != std::string_view::npos) text = text.substr(0, end);
  char copy[128];
  if (text.size() < sizeof copy) {
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    return peer_of_text(copy);
  }
  lines::LongLine reduced(lines::LineKind::address);
  reduced.add(text);
  reduced.finish();
  return peer_of_text(reduced.c_text());
}

// The kinds of peer that allows and first_allowing take.
template <typename T>
constexpr bool is_peer =
    std::is_same_v<T, Ipv4> || std::is_same_v<T, in_addr> ||
    std::is_same_v<T, sockaddr_in> || std::is_same_v<T, sockaddr_in6> ||
    std::is_same_v<T, sockaddr_storage> ||
    std::is_convertible_v<const T &, const sockaddr *> ||
    std::is_convertible_v<const T &, const char *> ||
    std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>;

template <typename T>
constexpr bool never = false;

template <typename T>
Peer peer_of_any(const T &peer) noexcept {
  if constexpr (is_peer<T>) {
    return peer_of(peer);
  } else {
    static_assert(never<T>,
                  "netmask: a peer is a netmask::Ipv4, an in_addr, a "
                  "sockaddr_in, sockaddr_in6 or sockaddr_storage, a const "
                  "sockaddr * (with its length where it can be), or a text");
    return {false, 0};
  }
}

// Collects quoted bytes into a string.
struct AppendTo {
  std::string *text;
  void put(const char *bytes, std::size_t count) const {
    text->append(bytes, count);
  }
};

inline std::string line_of(const diagnostics::LineForm &form,
                           const char *text) {
  std::string line = form.start;
  AppendTo sink{&line};
  diagnostics::quote(text, sink);
  return line + form.end;
}

// TEXT between ` and ', quoted as the library quotes it.
inline std::string quoted(const char *text) {
  std::string out = "`";
  AppendTo sink{&out};
  diagnostics::quote(text, sink);
  return out + "'";
}

}  // namespace detail

// The IPv4 address of PEER, of any kind that Rule::allows takes, or none:
// a text that is no address, a sockaddr of another family, an IPv6 address
// that is not IPv4-mapped.
template <typename Peer>
std::optional<Ipv4> ipv4_of(const Peer &peer) noexcept {
  const detail::Peer read = detail::peer_of_any(peer);
  if (!read.is_ipv4) return std::nullopt;
  return Ipv4::from_host_order(read.address);
}

// A rule read once. Its answers are allow_netmask's for the same texts.
class Rule {
 public:
  // The network as written, host bits kept: 10.1.2.3 for 10.1.2.3/8, and
  // 0.0.0.0 for a rule of length 0, whose network is never read.
  constexpr Ipv4 network() const noexcept { return network_; }
  // The network with its host bits clear: 10.0.0.0 for 10.1.2.3/8.
  constexpr Ipv4 masked_network() const noexcept {
    return Ipv4::from_host_order(network_.host_order() &
                                 detail::rule::prefix_mask(length_));
  }
  // 0 to 32; 32 for a rule without a slash.
  constexpr int length() const noexcept { return length_; }
  // A rule of length 0, which allows every peer, and every text.
  constexpr bool allows_all() const noexcept { return length_ == 0; }
  // A rule of length 0 that is none of any, all, 0/0 and 0.0.0.0/0, such as
  // 10/0x8 or 172.16/0junk: it allows every peer, which its writer hardly
  // meant (netmask-check's hidden-allows-all).
  constexpr bool is_accidental_allow_all() const noexcept {
    return accidental_;
  }

  // Whether the rule allows PEER: an Ipv4, an in_addr, a sockaddr_in,
  // sockaddr_in6 or sockaddr_storage (by its type, never read past), a
  // const sockaddr * (which must point at the whole sockaddr of its family;
  // give its length where it has one), or a text as allow_netmask takes it
  // (read up to its first NUL byte; null is no address). A rule of length
  // 0 allows every peer, addresses or not.
  template <typename Peer>
  Answer allows(const Peer &peer) const noexcept {
    return answer(detail::peer_of_any(peer));
  }
  // A socket address of LENGTH bytes, as accept() gives it: one short for
  // its family is no IPv4 address, and nothing past LENGTH is read.
  Answer allows(const sockaddr *address, socklen_t length) const noexcept {
    return answer(detail::peer_of(address, static_cast<std::size_t>(length)));
  }

 private:
  friend class RuleReading;
  friend class List;
  constexpr Rule(Ipv4 network, int length, bool accidental) noexcept
      : network_(network), length_(length), accidental_(accidental) {}
  // What the rule of a refused reading is: one that allows nothing, as
  // allow_netmask allows nothing under it. RuleReading, a friend, makes it.
  // cppcheck-suppress unusedPrivateFunction
  static constexpr Rule allowing_nothing() noexcept {
    Rule rule(Ipv4(), 32, false);
    rule.allows_nothing_ = true;
    return rule;
  }

  Answer answer(const detail::Peer &peer) const noexcept {
    if (allows_nothing_) return Answer::denied;
    if (allows_all()) return Answer::allowed;
    if (!peer.is_ipv4) return Answer::not_ipv4;
    return detail::rule::same_leading_bits(network_.host_order(), peer.address,
                                           length_)
               ? Answer::allowed
               : Answer::denied;
  }

  Ipv4 network_;
  int length_;
  bool accidental_;
  bool allows_nothing_ = false;
};

// Why a rule fails closed: allow_netmask answers 0 for it whatever the
// address, and writes LINE.
struct Refusal {
  enum class Kind : unsigned char {
    bad_length,   // the text after the first slash is no number 0 to 32
    bad_network,  // the completed network is no dotted address
  };
  static constexpr Kind bad_length = Kind::bad_length;
  static constexpr Kind bad_network = Kind::bad_network;
  Kind kind;
  // The line that allow_netmask writes for the rule, byte for byte, its
  // newline included: "allow_netmask: can't interpret mask `10/x': ...".
  std::string line;
};

// A rule, or why the text is none. It converts to true when it is a rule.
class RuleReading {
 public:
  constexpr explicit operator bool() const noexcept { return is_rule_; }
  // The rule when this is true; when it is false, a rule that allows
  // nothing, of length 32, so that a host that forgets to ask fails closed.
  const Rule &rule() const noexcept { return rule_; }
  // Why the text fails closed; only when this is false.
  const Refusal &refusal() const noexcept { return refusal_; }

  // Reads TEXT as allow_netmask reads a mask: up to its first NUL byte,
  // nothing trimmed. Null is refused as allow_netmask refuses it.
  static RuleReading of(const char *text) {
    namespace rule = detail::rule;
    using detail::diagnostics::bad_length_line;
    using detail::diagnostics::bad_network_line;
    if (text == nullptr) {
      return RuleReading(Refusal{
          Refusal::bad_network,
          detail::line_of(bad_network_line, detail::diagnostics::null_text)});
    }
    const rule::RuleReading reading = rule::read_rule(text);
    switch (reading.kind) {
      case rule::RuleKind::bad_length:
        return RuleReading(Refusal{Refusal::bad_length,
                                   detail::line_of(bad_length_line, text)});
      case rule::RuleKind::bad_network: {
        rule::NetworkBuffer completed;
        rule::complete_network_part(reading.text, reading.network_end,
                                    &completed);
        return RuleReading(
            Refusal{Refusal::bad_network,
                    detail::line_of(bad_network_line, completed.text)});
      }
      case rule::RuleKind::allows_all:
        return RuleReading(Rule(Ipv4(), 0, !rule::is_plain_allows_all(text)));
      case rule::RuleKind::network:
        break;
    }
    return RuleReading(
        Rule(Ipv4::from_host_order(reading.network), reading.length, false));
  }

 private:
  explicit RuleReading(const Rule &rule) : is_rule_(true), rule_(rule) {}
  explicit RuleReading(Refusal refusal)
      : is_rule_(false), refusal_(std::move(refusal)) {}

  bool is_rule_;
  Rule rule_ = Rule::allowing_nothing();
  Refusal refusal_{Refusal::bad_network, {}};
};

// Reads TEXT as a rule: see RuleReading::of.
inline RuleReading read_rule(const char *text) {
  return RuleReading::of(text);
}
inline RuleReading read_rule(const std::string &text) {
  return RuleReading::of(text.c_str());
}
// A view is read as its C text, up to its first NUL byte, as a std::string
// is.
inline RuleReading read_rule(std::string_view text) {
  return RuleReading::of(std::string(text).c_str());
}

// A rule of a list: where it stands, its text, and its reading.
struct ListedRule {
  std::uint64_t line;  // from 1
  std::string text;    // the line, without its newline
  RuleReading reading;
};

// Something a host should not start with: a line that can't be a rule, a
// rule that lets every address in by accident, or a list that can't be read
// whole. TEXT is "FILE:LINE: reason", or "FILE: reason" for the file.
struct Problem {
  enum class Kind : unsigned char {
    refused,  // a rule that fails closed
    accidental_allows_all,
    unreadable,  // the file can't be opened or read to its end
    empty,       // no rules: the list allows nothing
  };
  static constexpr Kind refused = Kind::refused;
  static constexpr Kind accidental_allows_all = Kind::accidental_allows_all;
  static constexpr Kind unreadable = Kind::unreadable;
  static constexpr Kind empty = Kind::empty;
  Kind kind;
  std::uint64_t line;  // 0 for the file as a whole
  std::string text;
};

// The rules of one allow list, in the order of their lines.
class List {
 public:
  const std::vector<ListedRule> &rules() const noexcept { return rules_; }
  std::size_t size() const noexcept { return rules_.size(); }

  // The index in rules() of the first rule that allows PEER, as a host's
  // loop over allow_netmask finds it, or none. A rule that fails closed
  // allows nothing; a rule of length 0 allows every peer. The peer is read
  // once and answered from the list's index, in the time of a few rules
  // whatever their number; nothing is allocated.
  template <typename Peer>
  std::optional<std::size_t> first_allowing(const Peer &peer) const noexcept {
    return first_allowing_peer(detail::peer_of_any(peer));
  }
  // A socket address of LENGTH bytes, as accept() gives it: see
  // Rule::allows.
  std::optional<std::size_t> first_allowing(const sockaddr *address,
                                            socklen_t length) const noexcept {
    return first_allowing_peer(
        detail::peer_of(address, static_cast<std::size_t>(length)));
  }

 private:
  friend class ListReader;
  static constexpr std::uint32_t no_rule = UINT32_MAX;

  std::optional<std::size_t> first_allowing_peer(
      const detail::Peer &peer) const noexcept {
    std::uint32_t first = first_of_length_0_;
    if (peer.is_ipv4 && !starts_.empty()) {
      // The last span that starts at or before the address; the first
      // starts at 0.
      const auto after =
          std::upper_bound(starts_.begin(), starts_.end(), peer.address);
      const std::uint32_t in_span =
          firsts_[static_cast<std::size_t>(after - starts_.begin()) - 1];
      if (in_span < first) first = in_span;
    }
    if (first == no_rule) return std::nullopt;
    return first;
  }

  // The answers' index, made once the rules are read: the address space
  // cut into spans, each from its start up to the next one's, with the
  // first rule of the file's order that allows every address of it (the
  // lowest index of the blocks that hold it), or none; and the first rule
  // of length 0, which allows every peer, addresses or not. What an answer
  // reads is these 8 bytes a span, apart from the rules and their texts.
  void index_rules() {
    struct Block {
      std::uint32_t first;
      std::uint32_t last;
      std::uint32_t rule;
    };
    std::vector<Block> blocks;
    for (std::size_t i = 0; i < rules_.size(); ++i) {
      const RuleReading &reading = rules_[i].reading;
      const auto rule = static_cast<std::uint32_t>(i);
      if (!reading) continue;
      const Rule &read = reading.rule();
      if (read.allows_all()) {
        if (first_of_length_0_ == no_rule) first_of_length_0_ = rule;
        continue;
      }
      const std::uint32_t first = read.masked_network().host_order();
      // Length 1 to 32: the bits after the network's, by no shift of 32.
      const std::uint32_t hosts =
          read.length() == 32
              ? 0
              : UINT32_MAX >> static_cast<unsigned>(read.length());
      blocks.push_back({first, first | hosts, rule});
    }
    std::sort(blocks.begin(), blocks.end(),
              [](const Block &a, const Block &b) { return a.first < b.first; });
    // Where the set of blocks that hold an address changes.
    std::vector<std::uint64_t> edges{0};
    for (const Block &block : blocks) {
      edges.push_back(block.first);
      edges.push_back(std::uint64_t{block.last} + 1);
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    // The blocks that hold the span, the first rule on top; one that ends
    // before it leaves when it comes to the top.
    const auto later = [](const Block &a, const Block &b) {
      return a.rule > b.rule;
    };
    std::vector<Block> holding;
    std::size_t next = 0;
    for (const std::uint64_t edge : edges) {
      if (edge > UINT32_MAX) break;
      const auto start = static_cast<std::uint32_t>(edge);
      for (; next < blocks.size() && blocks[next].first <= start; ++next) {
        holding.push_back(blocks[next]);
        std::push_heap(holding.begin(), holding.end(), later);
      }
      while (!holding.empty() && holding.front().last < start) {
        std::pop_heap(holding.begin(), holding.end(), later);
        holding.pop_back();
      }
      const std::uint32_t rule =
          holding.empty() ? no_rule : holding.front().rule;
      if (firsts_.empty() || firsts_.back() != rule) {
        starts_.push_back(start);
        firsts_.push_back(rule);
      }
    }
    starts_.shrink_to_fit();
    firsts_.shrink_to_fit();
  }

  std::vector<ListedRule> rules_;
  std::vector<std::uint32_t> starts_;
  std::vector<std::uint32_t> firsts_;
  std::uint32_t first_of_length_0_ = no_rule;
};

// A list, and what a host should know of it before it starts.
struct ListReading {
  List list;
  std::vector<Problem> problems;
};

// Reads a rule file as netmask-check reads it, by the same reading of its
// lines: one rule a line, the newline left out and nothing else trimmed (a
// CR of a CR LF line stays, and ends the reading as white space does; a
// file of CR line ends is one line; a byte order mark is part of the first
// rule; a rule is read up to its first NUL byte); a line that is blank or
// whose first byte that is not white space is # holds no rule. A line of
// more than 64 KiB keeps its first 64 KiB as its text, and is read as the
// library reads the whole of it; one past 1 GiB ends the reading. NAME
// names the file in the problems.
class ListReader {
 public:
  explicit ListReader(std::string name) : name_(std::move(name)) {}

  // Adds BYTES of the file, which may end within a line.
  void add(const char *bytes, std::size_t count) {
    if (stopped_) return;
    lines_.feed(bytes, count);
    for (detail::lines::Line line{}; lines_.next(&line);) take(line);
    if (lines_.too_long()) stop_at_a_long_line(lines_.number());
  }

  // Ends the file, and gives the list.
  ListReading finish() {
    detail::lines::Line line{};
    if (!stopped_ && lines_.line_under_way() && lines_.end_line(&line)) {
      take(line);
    }
    if (reading_.list.rules_.empty() && reading_.problems.empty()) {
      add_problem(Problem::empty, 0, "no rules: the list allows nothing");
    }
    reading_.list.index_rules();
    return std::move(reading_);
  }

  // The file can't be opened or read: WHY, as strerror says it.
  void fail(const std::string &why) {
    stopped_ = true;
    add_problem(Problem::unreadable, 0, why);
  }

  static constexpr std::size_t longest_line = detail::lines::longest_line;

 private:
  friend ListReading read_list_file(const std::string &path);

  // A problem's text quotes at most this much of a rule, and of the line
  // that the library writes for it, so that it stays within 4 KiB beside a
  // file's name.
  static constexpr std::size_t quoted_bytes = 512;
  static constexpr std::size_t written_bytes = 2048;

  static bool holds_a_rule(std::string_view line) {
    for (const char c : line) {
      if (!detail::dotted::is_space(c)) return c != '#';
    }
    return false;
  }

  static std::string quoted_beginning(std::string_view text,
                                      std::uint64_t length) {
    if (length <= quoted_bytes)
      return detail::quoted(std::string(text).c_str());
    return detail::quoted(std::string(text.substr(0, quoted_bytes)).c_str()) +
           " (the first " + std::to_string(quoted_bytes) + " of its " +
           std::to_string(length) + " bytes)";
  }

  static std::string written_beginning(std::string line) {
    line.pop_back();
    if (line.size() <= written_bytes) return line;
    const std::size_t length = line.size();
    line.resize(written_bytes);
    return line + " (the first " + std::to_string(written_bytes) + " of its " +
           std::to_string(length) + " bytes)";
  }

  void take(const detail::lines::Line &line) {
    if (!holds_a_rule(line.reading)) return;
    const std::uint64_t length = line.text.size() + line.cut;
    RuleReading reading = read_rule(line.reading);
    if (!reading) {
      add_problem(Problem::refused, line.number,
                  quoted_beginning(line.text, length) +
                      " fails closed, allowing nothing; the library "
                      "writes: " +
                      written_beginning(reading.refusal().line));
    } else if (reading.rule().is_accidental_allow_all()) {
      add_problem(Problem::accidental_allows_all, line.number,
                  quoted_beginning(line.text, length) +
                      " has length 0: it allows every address");
    }
    reading_.list.rules_.push_back(
        {line.number, std::string(line.text), std::move(reading)});
  }

  void stop_at_a_long_line(std::uint64_t number) {
    stopped_ = true;
    add_problem(Problem::unreadable, number,
                "the line goes on past 1 GiB, which no rule file has; "
                "the file is read no further");
  }

  void add_problem(Problem::Kind kind, std::uint64_t line,
                   const std::string &reason) {
    // Appended a piece at a time: GCC 12 at -O3 warns of a restrict
    // overlap, wrongly, in a string made by prepending to a temporary.
    std::string text = name_;
    if (line != 0) {
      text += ':';
      text += std::to_string(line);
    }
    text += ": ";
    text += reason;
    reading_.problems.push_back({kind, line, std::move(text)});
  }

  std::string name_;
  detail::lines::LineSplitter lines_{detail::lines::LineKind::rule};
  bool stopped_ = false;
  ListReading reading_;
};

// Reads the rules of STREAM, named NAME in the problems. A stream that has
// failed before its first byte, such as an ifstream that never opened,
// can't be read.
inline ListReading read_list(std::istream &stream, const std::string &name) {
  ListReader reader(name);
  if (!stream) {
    reader.fail("it can't be read: the stream failed before its first byte");
    return reader.finish();
  }
  // On the heap: a thread of musl has 128 KiB of stack in all.
  constexpr std::size_t chunk_size = std::size_t{64} * 1024;
  const std::unique_ptr<char[]> chunk(new char[chunk_size]);
  while (stream) {
    stream.read(chunk.get(), static_cast<std::streamsize>(chunk_size));
    reader.add(chunk.get(), static_cast<std::size_t>(stream.gcount()));
  }
  if (stream.bad()) reader.fail("it can't be read to its end");
  return reader.finish();
}

// Reads the rule file at PATH, as netmask-check reads it, once.
inline ListReading read_list_file(const std::string &path) {
  ListReader reader(path);
  detail::lines::FileLines lines(path.c_str(), detail::lines::LineKind::rule);
  for (detail::lines::Line line{}; lines.next(&line);) reader.take(line);
  if (lines.too_long()) {
    reader.stop_at_a_long_line(lines.too_long_line());
  } else if (lines.failed()) {
    reader.fail(std::strerror(lines.error_number()));
  }
  return reader.finish();
}

}  // namespace NETMASK_INLINE_NAMESPACE
}  // namespace netmask

// The reading's own macros are no host's: they go, and the header that
// makes them may make them again for a detail header included later.
#undef NETMASK_DETAIL_JOIN
#undef NETMASK_DETAIL_VERSIONED
#undef NETMASK_INLINE_NAMESPACE
#undef NETMASK_DETAIL_LINKAGE
#undef NETMASK_DETAIL_NAMESPACE_H

#endif  // NETMASK_HPP
