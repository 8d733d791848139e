/*
 * Recognises rules written in another notation, such as IPv6, dotted masks, dash ranges, stars or
 * host names, and appends a Trap for what it finds, with a rewrite where one can be worked out.
 * One Hints object is built for a rule from the library's reading of it, and all() runs the checks
 * in a fixed order over the network part and the text after the slash. The checks share that state
 * without changing it and write only to the caller's list. Rewrites made from stars, or from a
 * mask after a blank, are read back by the library before they are offered.
 */
#include "foreign.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "ranges.h"
#include "text.h"

namespace netmask_check {
namespace {

using netmask::detail::rule::is_digit;

bool reads_as_address(const std::string &text, std::uint32_t *value) {
  return netmask::detail::rule::read_address(text.c_str(), value);
}

// The length of a mask of contiguous leading ones, or -1.
int prefix_length_of(std::uint32_t mask) {
  // The count has to stop at 32, because shifting a 32-bit value by 32 is undefined. A mask of 0
  // gives length 0.
  int ones = 0;
  while (ones < 32 && (mask & (0x80000000U >> ones)) != 0) ++ones;
  return mask == prefix_mask(ones) ? ones : -1;
}

class Hints {
 public:
  Hints(const std::string &rule,
        const netmask::detail::rule::RuleReading &reading, bool allows,
        std::vector<Trap> *traps)
      : rule_(rule),
        network_(reading.text, reading.network_end),
        after_slash_(*reading.network_end == '/' ? reading.network_end + 1
                                                 : nullptr),
        allows_(allows),
        traps_(traps) {}

  void all() {
    if (colons()) return;
    dotted_mask();
    dash_range();
    wildcard();
    host_name();
    // Of a rule that fails closed only: an abbreviated network is a lone
    // number or has a 0 before its digits as often as not.
    if (allows_) return;
    no_octal_digit();
    lone_number();
  }

 private:
  void add(Kind kind, std::string message) {
    traps_->push_back({kind, std::move(message)});
  }

  // An IPv6 text, or an address with a port after one colon.
  bool colons() {
    const std::size_t colon = network_.find(':');
    if (colon == std::string::npos) return false;
    std::uint32_t address = 0;
    // A port needs exactly one colon, an address before it and a dot in that address. Without a
    // dot, find returns npos, which is never less than colon, so 1:80 goes on to the IPv6 hint.
    if (network_.find(':', colon + 1) == std::string::npos &&
        reads_as_address(network_.substr(0, colon), &address) &&
        network_.find('.') < colon) {
      add(Kind::address_port,
          quoted(rule_) +
              " looks like an address and a port, and a rule takes no port: "
              "write " +
              dotted(address));
      return true;
    }
    add(Kind::ipv6, quoted(rule_) +
                        " looks like an IPv6 address or network, which no "
                        "IPv4 rule can name");
    return true;
  }

  // A dotted mask after the slash, or after a blank in place of one.
  void dotted_mask() {
    std::string mask;
    std::string written;
    if (after_slash_ != nullptr) {
      mask = trimmed(after_slash_);
    } else {
      const std::size_t blank = network_.find_first_of(" \t");
      if (blank == std::string::npos) return;
      written = network_.substr(0, blank);
      mask = trimmed(network_.substr(blank));
    }
    std::uint32_t value = 0;
    if (mask.find('.') == std::string::npos ||
        !reads_as_address(mask, &value)) {
      return;
    }
    int length = prefix_length_of(value);
    std::string kind_of_mask = "a dotted mask";
    if (length < 0 && prefix_length_of(~value) >= 0) {
      length = prefix_length_of(~value);
      kind_of_mask = "a wildcard mask, of the bits that may differ";
    }
    std::string message =
        (after_slash_ != nullptr ? "the length " + quoted(mask)
                                 : quoted(mask) + " after a blank") +
        " is " + kind_of_mask + ", which the notation does not take";
    if (length < 0) {
      message += ", and it names no length";
    } else {
      // The network before the blank, where it is one, escaped as every
      // text of a message is.
      const std::string meant =
          (written.empty() ? "" : written + "/") + std::to_string(length);
      const bool reads = written.empty() ||
                         netmask::detail::rule::read_rule(meant.c_str()).kind ==
                             netmask::detail::rule::RuleKind::network;
      if (reads) {
        message += ": write " + shown(written) + "/" + std::to_string(length);
      }
    }
    if (after_slash_ == nullptr) {
      message += "; white space ends the reading of the network before it";
    } else if (allows_ && *after_slash_ == '0') {
      message += "; its length reads as 0, which allows every address";
    }
    add(Kind::dotted_mask, message);
  }

  void dash_range() {
    const std::size_t dash = network_.find('-');
    if (dash == std::string::npos || dash == 0) return;
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    // Trimming lets the dash have blanks around it. Ends that don't read, or that run backwards,
    // get the hint without blocks, so blocks_of is only called with first <= last.
    if (!reads_as_address(trimmed(network_.substr(0, dash)), &first) ||
        !reads_as_address(trimmed(network_.substr(dash + 1)), &last) ||
        last < first) {
      add(Kind::dash_range, quoted(rule_) +
                                " looks like a range with a dash, which the "
                                "notation does not take");
      return;
    }
    add(Kind::dash_range, quoted(rule_) +
                              " is a range with a dash, which the notation "
                              "does not take: write " +
                              blocks_of(first, last));
  }

  // The fewest CIDR blocks from FIRST to LAST, the first few of them.
  static std::string blocks_of(std::uint64_t at, std::uint64_t last) {
    std::string blocks;
    for (int told = 0; at <= last && told < 4; ++told) {
      const Block block = widest_block(at, last);
      blocks += (told == 0 ? "" : ", ") +
                std::string(DottedText(block.network, block.length).view());
      at += block.size();
    }
    return blocks + (at <= last ? ", and more" : "");
  }

  // A * for the parts that may be anything: 10.*.*.* or *.
  void wildcard() {
    const std::size_t star = network_.find('*');
    if (star == std::string::npos) return;
    std::string message = quoted(rule_) +
                          " has a * for any part, which the notation does not "
                          "take";
    const std::string stars = network_.substr(star);
    std::string written = network_.substr(0, star);
    int parts = 0;
    for (const char c : written) parts += c == '.' ? 1 : 0;
    const bool stars_only = stars == "*" || stars == "*.*" ||
                            stars == "*.*.*" || stars == "*.*.*.*";
    // The first branch takes the empty case, so back() below is never called on an empty string.
    if (stars_only && written.empty()) {
      message += ": write any";
    } else if (stars_only && written.back() == '.' && parts <= 3) {
      // With a dot just before the star, the dots count the parts written: 192.168.*.* has 2 and
      // is tried as 192.168/16. The library completes the short network when it reads it.
      written.pop_back();
      const std::string meant = written + "/" + std::to_string(8 * parts);
      if (netmask::detail::rule::read_rule(meant.c_str()).kind ==
          netmask::detail::rule::RuleKind::network) {
        message += ": write " + shown(meant);
      }
    }
    add(Kind::wildcard, message);
  }

  // A name, which the library never looks up: localhost, www.example.
  void host_name() {
    if (allows_ || !is_name(network_)) return;
    add(Kind::host_name,
        quoted(network_) + " is a host name, which the library never looks " +
            "up: write " +
            (network_ == "localhost" ? "127.0.0.1" : "its address"));
  }

  // localhost, or parts of letters, digits and dashes of which the first
  // and the last start with a letter.
  static bool is_name(const std::string &text) {
    if (text == "localhost") return true;
    const auto letter = [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    };
    const std::size_t last_dot = text.rfind('.');
    // A dot is required, so a bare word other than localhost is no name. The letter after the last
    // dot keeps out numeric addresses.
    if (text.empty() || last_dot == std::string::npos ||
        last_dot + 1 == text.size() || !letter(text[0]) ||
        !letter(text[last_dot + 1])) {
      return false;
    }
    return std::all_of(text.begin(), text.end(), [&](char c) {
      return letter(c) || is_digit(c) || c == '.' || c == '-';
    });
  }

  void no_octal_digit() {
    for (std::size_t start = 0; start < network_.size();) {
      std::size_t end = network_.find('.', start);
      if (end == std::string::npos) end = network_.size();
      const std::string part = network_.substr(start, end - start);
      // The size test comes first because a lone 0 has no second character to look at. Parts
      // starting with 0x are hexadecimal, where 8 and 9 are digits.
      const bool octal =
          part.size() > 1 && part[0] == '0' && part[1] != 'x' && part[1] != 'X';
      const std::size_t digit = part.find_first_of("89");
      if (octal && digit != std::string::npos) {
        add(Kind::no_octal_digit, "part " + quoted(part) +
                                      " starts with 0, so it is octal, and " +
                                      part[digit] + " is no octal digit");
        return;
      }
      start = end + 1;
    }
  }

  // One part and no dot, in any base: a number meant as an address.
  void lone_number() {
    if (network_.empty() || network_.find('.') != std::string::npos) return;
    std::uint32_t value = 0;
    netmask::detail::dotted::Base base = netmask::detail::dotted::Base::decimal;
    const char *end =
        netmask::detail::dotted::read_part(network_.c_str(), &value, &base);
    // The number must take up the whole part. 2130706433 passes, and is shown both as
    // 2130706433.0.0.0 and as the address 127.0.0.1.
    if (end == nullptr || *end != '\0') return;
    std::string completed = network_ + ".0.0.0";
    add(Kind::lone_number, "a lone number as a mask is completed to " +
                               quoted(completed) +
                               "; as an address, it would be " + dotted(value));
  }

  const std::string &rule_;
  // A copy, since the reading's text runs on past the slash while read_part needs a string that
  // ends with the part.
  const std::string network_;
  // Points into the reading's text; null when the rule has no slash, which the checks test before
  // they use it.
  const char *after_slash_;
  bool allows_;
  std::vector<Trap> *traps_;
};

}  // namespace

// The Hints object lasts for this call only, so the rule and the text behind the reading need to
// live no longer than that.
void add_foreign_notations(const std::string &rule,
                           const netmask::detail::rule::RuleReading &reading,
                           bool allows, std::vector<Trap> *traps) {
  Hints(rule, reading, allows, traps).all();
}

}  // namespace netmask_check
