// Copyright (c) 2026 The netmask authors. ISC License, see LICENSE.
//
// What a mask text means: the keyword table, the split at the first slash,
// the prefix length, the completion of the network part and its reading.
// allow_netmask answers through read_rule and read_address, and netmask-check
// explains rules through them, so that the two can never read a rule
// differently. Private to the library and its tools: every function has
// internal linkage and is never a symbol of libnetmask.
#ifndef NETMASK_SRC_RULE_H
#define NETMASK_SRC_RULE_H

#include <stddef.h>
#include <stdint.h>

#include "dotted.h"

namespace netmask_rule {

using netmask_dotted::is_digit;
using netmask_dotted::is_space;

constexpr int host_prefix_length = 32;

enum class RuleKind : unsigned char {
  network,      // the address must share the network's leading bits
  allows_all,   // length 0: every address, neither text read further
  bad_length,   // fails closed: the length is no number from 0 to 32
  bad_network,  // fails closed: the completed network is no address
};

struct RuleReading {
  RuleKind kind;
  int length;               // 1 to 32 when kind is network
  uint32_t network;         // first part highest, when kind is network
  const char *text;         // the mask, or the replacement of its keyword
  const char *network_end;  // in text: its first slash, or its end
};

// --- Prefix length ---------------------------------------------------------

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

// --- Network part ----------------------------------------------------------

constexpr size_t network_buffer_size = 256;

// A network part of fewer bytes than this has room for all of its ".0"
// suffixes in the working buffer, so that completing it and reading the
// completed text is the same as reading its parts with zeros after them.
constexpr size_t completion_room = network_buffer_size - 1 - size_t{3} * 2;

// The network part as the working buffer holds it: the text before the first
// slash, cut to 255 bytes as strlcpy would cut it, then completed in place.
struct NetworkBuffer {
  char text[network_buffer_size];
};

// Abbreviated networks are completed at their end, so that "192.168" names
// 192.168.0.0 and not what a dotted reading makes of it, 192.0.0.168. Each
// ".0" is written as snprintf into the room left would write it: a suffix
// that does not fit whole is cut short, and a full buffer takes nothing more.
static inline void complete_network_part(const RuleReading &rule,
                                         NetworkBuffer *buffer) {
  constexpr size_t room = sizeof buffer->text - 1;
  size_t length = 0;
  int dots = 0;
  for (const char *c = rule.text; c != rule.network_end && length < room; ++c) {
    buffer->text[length++] = *c;
    dots += *c == '.' ? 1 : 0;
  }
  for (; dots < 3; ++dots) {
    if (length < room) buffer->text[length++] = '.';
    if (length < room) buffer->text[length++] = '0';
  }
  buffer->text[length] = '\0';
}

// The notation's own steps, for a network part too long to be read in place
// (see read_network_part): cut, completed in the working buffer, then read.
// Out of line, so that the common call's frame does not hold the buffer.
[[gnu::noinline]] static bool read_completed_network(const RuleReading &rule,
                                                     uint32_t *value) {
  NetworkBuffer buffer;
  complete_network_part(rule, &buffer);
  return netmask_dotted::read_dotted(buffer.text, value);
}

// Reads the network part of RULE, whose parts are PARTS, as its completed
// text reads, without completing it: each ".0" suffix is one more part of 0.
static constexpr bool read_network_part(
    const netmask_dotted::DottedParts &parts, const RuleReading &rule,
    uint32_t *value) {
  if (static_cast<size_t>(rule.network_end - rule.text) >= completion_room) {
    return read_completed_network(rule, value);
  }
  if (parts.end == rule.network_end) {
    // A suffix's dot follows the last part, or a fourth part ends the text:
    // either way it is a byte, and the parts after it are zeros.
    if (parts.last > 255) return false;
    *value = parts.leading | parts.last << (24 - 8 * parts.dots);
    return true;
  }
  // The reading ends at a blank, before the suffixes: as a whole text. Any
  // other byte that continues no part is in the completed text too.
  return parts.end != nullptr && is_space(*parts.end) &&
         netmask_dotted::fill_last_part(parts, value);
}

// Where the network part ends: the reading of its parts stopped there, or
// somewhere before.
static constexpr const char *find_network_end(
    const char *text, const netmask_dotted::DottedParts &parts) {
  const char *end = parts.end != nullptr ? parts.end : text;
  while (*end != '/' && *end != '\0') ++end;
  return end;
}

// --- The rule --------------------------------------------------------------

// Reads the length after the network part, if the rule has one. The length is
// read before the network, since length 0 allows all whatever it holds.
static constexpr void read_length(RuleReading *rule) {
  if (*rule->network_end != '/') return;
  if (!read_prefix_length(rule->network_end + 1, &rule->length)) {
    rule->kind = RuleKind::bad_length;
  } else if (rule->length == 0) {
    rule->kind = RuleKind::allows_all;
  }
}

// A rule that is no keyword: the network part and the length.
static constexpr RuleReading read_network_rule(const char *mask) {
  const netmask_dotted::DottedParts parts =
      netmask_dotted::read_dotted_parts(mask);
  RuleReading rule{RuleKind::network, host_prefix_length, 0, mask,
                   find_network_end(mask, parts)};
  read_length(&rule);
  if (rule.kind == RuleKind::network &&
      !read_network_part(parts, rule, &rule.network)) {
    rule.kind = RuleKind::bad_network;
  }
  return rule;
}

// A rule whose network part is canonical, the form that hosts write, as the
// shortcut read it: completed, it is a canonical quad of the same parts with
// zeros after them.
static constexpr RuleReading canonical_rule(
    const char *mask, const netmask_dotted::CanonicalParts &parts) {
  RuleReading rule{RuleKind::network, host_prefix_length, parts.value, mask,
                   parts.end};
  read_length(&rule);
  return rule;
}

// --- Keywords --------------------------------------------------------------

struct Keyword {
  const char *name;
  const char *replacement;
  RuleReading reading;  // what the replacement reads as, computed once
};

// Keywords' replacements are read here at compile time, so that a keyword
// costs no more than the rule it stands for.
static constexpr Keyword keyword(const char *name, const char *replacement) {
  return {name, replacement, read_network_rule(replacement)};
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

static constexpr size_t longest_keyword() {
  size_t longest = 0;
  for (const Keyword *row = keywords; row->name != nullptr; ++row) {
    size_t size = 0;
    while (row->name[size] != '\0') ++size;
    longest = size > longest ? size : longest;
  }
  return longest;
}
constexpr size_t longest_keyword_size = longest_keyword();

// Exact byte comparison of a text with a keyword. It stops at the first
// difference, so it never reads TEXT past its terminating zero; the bound
// lets compilers unroll it.
static constexpr bool is_whole_text(const char *text, const char *word) {
  for (size_t i = 0; i <= longest_keyword_size; ++i) {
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

// --- Reading ---------------------------------------------------------------

static constexpr bool starts_with_a_digit(const Keyword *row) {
  return row->name != nullptr &&
         (is_digit(row->name[0]) || starts_with_a_digit(row + 1));
}
static_assert(!starts_with_a_digit(keywords),
              "a keyword that starts with a digit would need to be looked "
              "up before the canonical rules");

// Reads MASK, which must not be null, as the notation says, and returns what
// USE returns for the reading: a keyword stands for its replacement, any
// other text is a network part and a length. A canonical rule starts with a
// digit, so it is never a keyword, and is read first as the common case.
// Each way of reading hands USE a reading of its own, so that the common
// one is never merged with the others in memory.
template <typename Use>
[[gnu::noinline]] static constexpr auto use_other_rule(const char *mask,
                                                       Use use) {
  // No keyword starts with a digit, and a network part does.
  if (!is_digit(mask[0])) {
    const Keyword *row = find_keyword(mask);
    if (row != nullptr) return use(row->reading);
  }
  return use(read_network_rule(mask));
}

// Canonical parts that a blank ends ("10 /8", or a rule with a comment after
// it): completed, the text is read up to the blank, so the parts are read as
// a whole address, however long the text after them.
template <typename Use>
[[gnu::noinline]] static constexpr auto use_blank_ended_rule(
    const char *mask, const netmask_dotted::CanonicalParts &parts, Use use) {
  const char *end = parts.end;
  while (*end != '/' && *end != '\0') ++end;
  RuleReading rule{RuleKind::network, host_prefix_length,
                   netmask_dotted::canonical_value(parts), mask, end};
  read_length(&rule);
  return use(rule);
}

template <typename Use>
static constexpr auto use_rule(const char *mask, Use use) {
  const netmask_dotted::CanonicalParts parts = netmask_dotted::read_canonical<
      netmask_dotted::CanonicalText::network_part>(mask);
  // Each rare way out of line, so that the common call needs no registers
  // saved.
  if (parts.end == nullptr) return use_other_rule(mask, use);
  if (*parts.end == '/') return use(canonical_rule(mask, parts));
  if (*parts.end != '\0') return use_blank_ended_rule(mask, parts, use);
  return use(RuleReading{RuleKind::network, host_prefix_length, parts.value,
                         mask, parts.end});
}

static constexpr RuleReading read_rule(const char *mask) {
  return use_rule(mask, [](const RuleReading &rule) { return rule; });
}

// length is 1 to 32 here, so the shift is 0 to 31 and always defined.
static constexpr bool same_leading_bits(uint32_t network, uint32_t address,
                                        int length) {
  const auto shift = static_cast<unsigned>(host_prefix_length - length);
  return (network >> shift) == (address >> shift);
}

// Reads TEXT, which must not be null, as an address: as given, never
// completed, so that a lone number is all 32 bits.
static constexpr bool read_address(const char *text, uint32_t *value) {
  const netmask_dotted::CanonicalParts parts =
      netmask_dotted::read_canonical<netmask_dotted::CanonicalText::address>(
          text);
  if (parts.end == nullptr) return netmask_dotted::read_dotted(text, value);
  *value = netmask_dotted::canonical_value(parts);
  return true;
}

// answer_address for the addresses that the shortcut does not take: out of
// line, as the rare case.
template <typename NoAddress>
[[gnu::noinline]] static constexpr int answer_other_address(
    uint32_t network, int length, const char *text, NoAddress no_address) {
  uint32_t value = 0;
  if (!netmask_dotted::read_dotted(text, &value)) return no_address(text);
  return same_leading_bits(network, value, length) ? 1 : 0;
}

// answer_address for a canonical address of fewer than four parts.
[[gnu::noinline]] static constexpr int answer_short_address(
    uint32_t network, int length, netmask_dotted::CanonicalParts parts) {
  return same_leading_bits(network, netmask_dotted::canonical_value(parts),
                           length)
             ? 1
             : 0;
}

// Reads TEXT as read_address does, and answers 1 when it lies within the
// LENGTH leading bits of NETWORK and 0 when it does not, or what
// NO_ADDRESS(TEXT) returns when it is no address. Each way ends in a return
// or a call, so that the common one needs no registers saved.
template <typename NoAddress>
static constexpr int answer_address(uint32_t network, int length,
                                    const char *text, NoAddress no_address) {
  const netmask_dotted::CanonicalParts parts =
      netmask_dotted::read_canonical<netmask_dotted::CanonicalText::address>(
          text);
  if (parts.end == nullptr) {
    return answer_other_address(network, length, text, no_address);
  }
  if (parts.count != 4) return answer_short_address(network, length, parts);
  return same_leading_bits(network, parts.value, length) ? 1 : 0;
}

}  // namespace netmask_rule

#endif  // NETMASK_SRC_RULE_H
