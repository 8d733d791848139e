// Copyright (c) 2026 The netmask authors. ISC License, see LICENSE.
//
// What a mask text means: the keyword table, the split at the first slash,
// the prefix length, the completion of the network part and its conversion.
// allow_netmask answers with it, and netmask-check explains rules with it, so
// that the two can never read a rule differently. Private to the library and
// its tools: every function has internal linkage and is never a symbol of
// libnetmask.
#ifndef NETMASK_SRC_RULE_H
#define NETMASK_SRC_RULE_H

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "canonical_parts.h"

namespace netmask_rule {

constexpr int host_prefix_length = 32;

enum class RuleKind : unsigned char {
  other,        // not read yet: no canonical rule (see read_canonical_rule)
  network,      // the address must share the network's leading bits
  allows_all,   // length 0: every address, neither text read further
  bad_length,   // fails closed: the length is no number from 0 to 32
  bad_network,  // fails closed: inet_aton rejects the completed network
};

struct RuleReading {
  RuleKind kind;
  int length;                // 1 to 32 when kind is network
  std::uint32_t network;     // first part highest, when kind is network
  const char *text;          // the mask, or the replacement of its keyword
  const char *network_end;   // in text: its first slash, or its end
  bool completed_in_buffer;  // the network was copied, completed, converted
};

// --- Prefix length ---------------------------------------------------------

// The C locale's white space, as atoi skips it, whatever the host's locale:
// the blank, and \t \n \v \f \r, which are consecutive.
static constexpr bool is_space(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

static constexpr bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Reads decimal digits up to the first byte that is not one. The value can
// only grow with each digit, so stopping above 32 both rejects it and avoids
// overflow.
static constexpr bool read_digits(const char *text, int *value) {
  int read = 0;
  for (; is_digit(*text); ++text) {
    read = read * 10 + (*text - '0');
    if (read > host_prefix_length) return false;
  }
  *value = read;
  return true;
}

// Reads the length as atoi does, but fails where atoi would give a length that
// the rule never meant: no digits at all (which atoi reads as 0, allowing
// everyone), or a value outside 0 to 32 (including one beyond int, where atoi
// is undefined). Digits straight after the slash are the common case.
static constexpr bool read_prefix_length(const char *text, int *length) {
  if (is_digit(*text)) return read_digits(text, length);
  while (is_space(*text)) ++text;
  const bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  if (!is_digit(*text)) return false;
  int value = 0;
  if (!read_digits(text, &value) || (negative && value != 0)) return false;
  *length = value;
  return true;
}

// --- Keywords --------------------------------------------------------------

struct Keyword {
  const char *name;
  const char *replacement;
  RuleReading reading;  // what the replacement reads as, computed once
};

// Keywords' replacements are canonical rules, read here at compile time so
// that a keyword costs no more than the rule it stands for. A replacement
// that is not canonical leaves parts.end null, and does not compile.
static constexpr Keyword keyword(const char *name, const char *replacement) {
  const CanonicalParts parts = read_canonical_network_part(replacement);
  int length = host_prefix_length;
  if (*parts.end == '/') read_prefix_length(parts.end + 1, &length);
  const RuleKind kind = length == 0 ? RuleKind::allows_all : RuleKind::network;
  const char *end = parts.end;
  return {
      name, replacement, {kind, length, parts.value, replacement, end, false}};
}

// Ended by a row whose name is null.
constexpr Keyword keywords[] = {
    keyword("any", "0/0"),
    keyword("all", "0/0"),
    keyword("none", "0/32"),
    {nullptr, nullptr, {}},
};

// For each byte, 1 + the index of the first row whose keyword starts with it,
// or 0: the first byte settles most texts, and leads to the right row at once.
constexpr struct KeywordIndex {
  unsigned char first_row[256];
  constexpr KeywordIndex() : first_row() {
    for (unsigned char row = sizeof keywords / sizeof keywords[0] - 1;
         row-- > 0;) {
      first_row[static_cast<unsigned char>(keywords[row].name[0])] =
          static_cast<unsigned char>(row + 1);
    }
  }
} keyword_index;

static constexpr std::size_t longest_keyword() {
  std::size_t longest = 0;
  for (const Keyword *row = keywords; row->name != nullptr; ++row) {
    std::size_t size = 0;
    while (row->name[size] != '\0') ++size;
    longest = size > longest ? size : longest;
  }
  return longest;
}
constexpr std::size_t longest_keyword_size = longest_keyword();

// Exact byte comparison of a text with a keyword. It stops at the first
// difference, so it never reads TEXT past its terminating zero; the bound
// lets compilers unroll it.
static constexpr bool is_whole_text(const char *text, const char *word) {
  for (std::size_t i = 0; i <= longest_keyword_size; ++i) {
    if (text[i] != word[i]) return false;
    if (word[i] == '\0') return true;
  }
  return false;
}

// Keywords are whole texts, so at most one row can match, and rows before the
// first with MASK's first byte can't.
static constexpr const Keyword *find_keyword(const char *mask) {
  const unsigned first_row =
      keyword_index.first_row[static_cast<unsigned char>(mask[0])];
  if (first_row == 0) return nullptr;
  for (const Keyword *row = keywords + first_row - 1; row->name != nullptr;
       ++row) {
    if (row->name[0] == mask[0] && is_whole_text(mask + 1, row->name + 1)) {
      return row;
    }
  }
  return nullptr;
}

// --- Network part ----------------------------------------------------------

constexpr std::size_t network_buffer_size = 256;

// The network part as the working buffer holds it: the text before the first
// slash, cut to 255 bytes as strlcpy would cut it, then completed in place.
struct NetworkBuffer {
  char text[network_buffer_size];
  std::size_t length;
  int dots;
};

// Copies the network part in the same pass that looks for the slash; bytes
// beyond the cut are passed over, not kept. Returns where the network part
// ends in the rule: at its first slash, or at its end.
static inline const char *copy_network_part(const char *rule,
                                            NetworkBuffer *buffer) {
  constexpr std::size_t room = sizeof buffer->text - 1;
  std::size_t length = 0;
  int dots = 0;
  for (char c; length < room && (c = rule[length]) != '/' && c != '\0';
       ++length) {
    buffer->text[length] = c;
    dots += c == '.' ? 1 : 0;
  }
  buffer->text[length] = '\0';
  buffer->length = length;
  buffer->dots = dots;
  const char *cursor = rule + length;
  while (*cursor != '/' && *cursor != '\0') ++cursor;
  return cursor;
}

// Abbreviated networks are completed at their end, so that "192.168" names
// 192.168.0.0 and not what inet_aton makes of it, 192.0.0.168. Each ".0" is
// written as snprintf into the room left would write it: a suffix that does
// not fit whole is cut short, and a full buffer takes nothing more.
static inline void complete_network(NetworkBuffer *buffer) {
  constexpr std::size_t room = sizeof buffer->text - 1;
  std::size_t length = buffer->length;
  for (int dots = buffer->dots; dots < 3; ++dots) {
    if (length < room) buffer->text[length++] = '.';
    if (length < room) buffer->text[length++] = '0';
  }
  buffer->text[length] = '\0';
  buffer->length = length;
}

// --- Conversion ------------------------------------------------------------

// A C library's inet_aton may leave errno changed (glibc's keeps it, through
// strtoul, but that is not promised), and the caller's errno is theirs.
static inline bool convert_with_inet_aton(const char *text,
                                          std::uint32_t *value) {
  const int saved_errno = errno;
  in_addr address{};
  const bool converted = inet_aton(text, &address) != 0;
  errno = saved_errno;
  if (converted) *value = ntohl(address.s_addr);
  return converted;
}

// A second build for the benchmarks leaves every conversion to inet_aton.
#ifdef NETMASK_PLATFORM_CONVERSION_ONLY
constexpr bool read_canonical_texts = false;
#else
constexpr bool read_canonical_texts = true;
#endif

// The address is never completed, so only a whole canonical quad is read
// here; inet_aton reads anything else, a lone number included.
static inline bool read_address(const char *text, std::uint32_t *value) {
  if (read_canonical_texts) {
    const CanonicalParts parts = read_canonical_address(text);
    if (parts.end != nullptr) {
      *value = parts.value;
      return true;
    }
  }
  return convert_with_inet_aton(text, value);
}

// --- The rule --------------------------------------------------------------

// Reads the length after the network part, if the rule has one.
static constexpr void read_length(RuleReading *rule) {
  if (*rule->network_end != '/') return;
  if (!read_prefix_length(rule->network_end + 1, &rule->length)) {
    rule->kind = RuleKind::bad_length;
  } else if (rule->length == 0) {
    rule->kind = RuleKind::allows_all;
  }
}

// A rule whose network part is canonical (decimal parts without leading
// zeros, the form that hosts write) is read here at once: completed, it is a
// canonical quad of the same parts with zeros after them. No keyword starts
// with a digit (see below), so such a rule is never a keyword. Any other rule
// reads as RuleKind::other.
static constexpr RuleReading read_canonical_rule(const char *mask) {
  const CanonicalParts parts = read_canonical_texts
                                   ? read_canonical_network_part(mask)
                                   : CanonicalParts{nullptr, 0, 0};
  if (parts.end == nullptr) {
    return {RuleKind::other, 0, 0, mask, nullptr, false};
  }
  RuleReading rule{RuleKind::network, host_prefix_length,
                   parts.value,       mask,
                   parts.end,         false};
  read_length(&rule);
  return rule;
}

static constexpr bool starts_with_a_digit(const Keyword *row) {
  return row->name != nullptr &&
         (is_digit(row->name[0]) || starts_with_a_digit(row + 1));
}
static_assert(!starts_with_a_digit(keywords),
              "a keyword that starts with a digit would need to be looked "
              "up before the canonical reading");

// A keyword reads as the rule it stands for, any other text as
// RuleKind::other.
static constexpr RuleReading read_keyword_rule(const char *mask) {
  const Keyword *row = find_keyword(mask);
  return row != nullptr
             ? row->reading
             : RuleReading{RuleKind::other, 0, 0, mask, nullptr, false};
}

// Every other rule, as the notation reads it: the split at the first slash,
// the length, then completion in BUFFER and inet_aton. For a rule that reads
// as bad_network, BUFFER holds the completed text.
static inline RuleReading read_buffered_rule(const char *mask,
                                             NetworkBuffer *buffer) {
  RuleReading rule{RuleKind::network,
                   host_prefix_length,
                   0,
                   mask,
                   copy_network_part(mask, buffer),
                   true};
  read_length(&rule);
  if (rule.kind != RuleKind::network) return rule;
  complete_network(buffer);
  if (!convert_with_inet_aton(buffer->text, &rule.network)) {
    rule.kind = RuleKind::bad_network;
  }
  return rule;
}

// Reads MASK, which must not be null: the canonical reading, else the keyword
// table, else the working buffer. The first two can't both apply (see the
// static_assert above), so this is the notation's order.
static inline RuleReading read_rule(const char *mask, NetworkBuffer *buffer) {
  RuleReading rule = read_canonical_rule(mask);
  if (rule.kind == RuleKind::other) rule = read_keyword_rule(mask);
  if (rule.kind == RuleKind::other) rule = read_buffered_rule(mask, buffer);
  return rule;
}

// length is 1 to 32 here, so the shift is 0 to 31 and always defined.
static constexpr bool same_leading_bits(std::uint32_t network,
                                        std::uint32_t address, int length) {
  const auto shift = static_cast<unsigned>(host_prefix_length - length);
  return (network >> shift) == (address >> shift);
}

}  // namespace netmask_rule

#endif  // NETMASK_SRC_RULE_H
