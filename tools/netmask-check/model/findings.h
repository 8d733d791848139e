// What netmask-check finds, apart from how it is printed: every kind of
// finding has a stable name, shown in both formats and taken by --hide.
#ifndef NETMASK_TOOLS_FINDINGS_H
#define NETMASK_TOOLS_FINDINGS_H

#include <cstdint>
#include <string>
#include <utility>

namespace netmask_check {

enum class Severity : unsigned char { error, warning };

enum class Kind : unsigned char {
  // Errors: the rule allows nothing, or is too long to show; the list
  // holds no more.
  fails_closed,
  line_too_long,
  list_limit,
  // What the notation does that the rule may not mean.
  octal_part,
  hex_part,
  blank_ends_network,
  network_cut,
  host_bits,
  length_form,
  text_after_length,
  keyword_lookalike,
  leading_blank,
  no_length,
  nul_byte,
  none_keyword,
  // Rules beside the others of their list.
  allows_all,
  hidden_allows_all,
  same_range,
  covered,
  // A list as a whole.
  unused_allow,
  crlf,
  empty_list,
  byte_order_mark,
  // What a rule looks like that the notation has no reading of.
  ipv6,
  address_port,
  dotted_mask,
  dash_range,
  no_octal_digit,
  lone_number,
  wildcard,
  host_name,
};

struct KindInfo {
  Kind kind;
  const char *name;
  Severity severity;
  const char *what;  // for --help
};

constexpr KindInfo kinds[] = {
    {Kind::fails_closed, "fails-closed", Severity::error,
     "a rule that allows nothing"},
    {Kind::line_too_long, "line-too-long", Severity::error,
     "a line of more than 64 KiB, shown cut"},
    {Kind::list_limit, "list-limit", Severity::error,
     "a list that reached a limit: the rest is not read"},
    {Kind::octal_part, "octal-part", Severity::warning,
     "a part with a leading 0, read as octal"},
    {Kind::hex_part, "hex-part", Severity::warning,
     "a part with 0x, read as hexadecimal"},
    {Kind::blank_ends_network, "blank-ends-network", Severity::warning,
     "white space that ends the reading of the network"},
    {Kind::network_cut, "network-cut", Severity::warning,
     "a network part cut at 255 characters, or completed short"},
    {Kind::host_bits, "host-bits", Severity::warning,
     "host bits set in the network"},
    {Kind::length_form, "length-form", Severity::warning,
     "white space, a sign or leading zeros in the length"},
    {Kind::text_after_length, "text-after-length", Severity::warning,
     "text after the length, which is ignored"},
    {Kind::keyword_lookalike, "keyword-lookalike", Severity::warning,
     "a keyword in another case or with white space around it"},
    {Kind::leading_blank, "leading-blank", Severity::warning,
     "white space at the start of a rule"},
    {Kind::no_length, "no-length", Severity::warning,
     "an abbreviated network without a length, which is one host"},
    {Kind::nul_byte, "nul-byte", Severity::warning,
     "a NUL byte, which ends the rule for a host"},
    {Kind::none_keyword, "none-keyword", Severity::warning,
     "none, 0.0.0.0 or 0/32, which allow the one address 0.0.0.0"},
    {Kind::allows_all, "allows-all", Severity::warning,
     "any, all, 0/0 or 0.0.0.0/0: the list allows everything"},
    {Kind::hidden_allows_all, "hidden-allows-all", Severity::error,
     "any other rule of length 0, such as 10/0x8: the same, unmeant"},
    {Kind::same_range, "same-range", Severity::warning,
     "a rule whose range another rule of its list has too"},
    {Kind::covered, "covered", Severity::warning,
     "a rule inside another rule of its list"},
    {Kind::unused_allow, "unused-allow", Severity::warning,
     "an allow comment that keeps no finding out"},
    {Kind::crlf, "crlf", Severity::warning, "lines that end in CR LF"},
    {Kind::empty_list, "empty-list", Severity::warning,
     "a list with no rules, which allows nothing"},
    {Kind::byte_order_mark, "byte-order-mark", Severity::warning,
     "a UTF-8 byte order mark at the start of a file"},
    {Kind::ipv6, "ipv6", Severity::warning,
     "a rule that looks like an IPv6 address or network"},
    {Kind::address_port, "address-port", Severity::warning,
     "an address and a port, such as 10.0.0.1:8080"},
    {Kind::dotted_mask, "dotted-mask", Severity::warning,
     "a dotted or wildcard mask after the slash or a blank"},
    {Kind::dash_range, "dash-range", Severity::warning,
     "a range of addresses with a dash"},
    {Kind::no_octal_digit, "no-octal-digit", Severity::warning,
     "a part such as 08, whose 0 makes it octal"},
    {Kind::lone_number, "lone-number", Severity::warning,
     "a lone number as a mask, which is completed"},
    {Kind::wildcard, "wildcard", Severity::warning,
     "a * for any part, such as 10.*.*.*"},
    {Kind::host_name, "host-name", Severity::warning,
     "a host name, which the library never looks up"},
};

constexpr bool kinds_in_order() {
  unsigned index = 0;
  for (const KindInfo &info : kinds) {
    if (static_cast<unsigned>(info.kind) != index++) return false;
  }
  return true;
}
static_assert(kinds_in_order(), "kinds[] has a row for each Kind, in order");
static_assert(sizeof kinds / sizeof kinds[0] <= 64,
              "a set of kinds fits a 64-bit mask");

constexpr std::uint64_t kind_bit(Kind kind) {
  return std::uint64_t{1} << static_cast<unsigned>(kind);
}

inline const KindInfo &about(Kind kind) {
  return kinds[static_cast<unsigned>(kind)];
}

// Whether NAME names a kind; if so, which.
inline bool kind_named(const std::string &name, Kind *kind) {
  for (const KindInfo &info : kinds) {
    if (name == info.name) {
      *kind = info.kind;
      return true;
    }
  }
  return false;
}

// Where a finding is: a line of one of the run's sources, or line 0 for the
// source, or the list, as a whole.
struct Place {
  std::uint32_t source = 0;
  std::uint64_t line = 0;
};

struct Finding {
  Finding(Kind kind_, Place place_, std::string message_)
      : kind(kind_),
        severity(about(kind_).severity),
        place(place_),
        message(std::move(message_)) {}

  Kind kind;
  Severity severity;  // its kind's, unless --error makes it an error
  // An allow comment before its rule keeps it out of the report.
  bool allowed_by_comment = false;
  Place place;
  std::string message;  // with every text in it quoted
  // The other rule of the list that it names, where it names one.
  bool names_another = false;
  Place other;
  std::uint32_t other_rule = 0;
};

// A trap of the notation, of a rule alone.
struct Trap {
  Kind kind;
  std::string message;
};

}  // namespace netmask_check

#endif  // NETMASK_TOOLS_FINDINGS_H
