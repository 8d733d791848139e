// Copyright (c) 2026 The netmask authors. ISC License, see LICENSE.
//
// What a mask text means: the keyword table, the split at the first slash,
// the prefix length, the completion of the network part and its reading,
// as allow_netmask(3) states the notation.
// allow_netmask answers through read_rule and read_address, and netmask-check
// explains rules from the layouts that the same readings fill in, so that the
// two can never read a rule differently. Private to the library and its
// tools: every function has internal linkage and is never a symbol of
// libnetmask.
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

// The length is a byte, so that a reading takes 24 bytes, not 32: 2
// instructions a pair with clang 14.
struct RuleReading {
  RuleKind kind;
  unsigned char length;     // 1 to 32 when kind is network
  uint32_t network;         // first part highest, when kind is network
  const char *text;         // the mask, or the replacement of its keyword
  const char *network_end;  // in text: its first slash, or its end
};

// Where the pieces of a rule lie in its text, and what the reading found
// that the answer does not show, for a tool that explains a rule.
struct RuleLayout {
  // The network part's parts as its completed text reads them, pointing into
  // the rule's text; a part at or past network_end is one of the ".0" parts.
  // None are read when the length is refused.
  netmask_dotted::PartsLayout parts;
  // Where the reading of the parts stopped; null when they were refused.
  const char *parts_end;
  // The length's digits, after the slash and any blanks and sign before
  // them; null without a slash, or when the length is refused.
  const char *length_digits;
  const char *length_end;
  // The network part had too little room in the working buffer: it was cut
  // at 255 bytes, or not all of its ".0" suffixes fit.
  bool completion_cut;
  // The completed network part reads as an address, network. Length 0
  // never reads it; this says what it would have read.
  bool network_reads;
  uint32_t network;
};

// --- Prefix length ---------------------------------------------------------

// A length of VALUE whose digits lie from DIGITS to END; returns END.
static constexpr const char *note_length(const char *digits, const char *end,
                                         unsigned value, int *length,
                                         RuleLayout *layout) {
  if (layout != nullptr) {
    layout->length_digits = digits;
    layout->length_end = end;
  }
  *length = static_cast<int>(value);
  return end;
}

// Reads the length in TEXT, just after the slash, as atoi does, but fails
// where atoi would give a length that the rule never meant: no digits at all
// (which atoi reads as 0, allowing everyone), or a value outside 0 to 32
// (including one beyond int, where atoi is undefined). Returns where its
// digits end, or null.
static constexpr const char *read_prefix_length(const char *text, int *length,
                                                RuleLayout *layout) {
  // One or two digits straight after the slash, the lengths that hosts
  // write, are read at constant places.
  const unsigned first = netmask_dotted::decimal_value(text[0]);
  if (first <= 9) {
    const unsigned second = netmask_dotted::decimal_value(text[1]);
    if (second > 9) return note_length(text, text + 1, first, length, layout);
    if (!is_digit(text[2])) {
      const unsigned value = first * 10 + second;
      if (value > host_prefix_length) return nullptr;
      return note_length(text, text + 2, value, length, layout);
    }
  }
  bool negative = false;
  if (!is_digit(*text)) {
    while (is_space(*text)) ++text;
    negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    if (!is_digit(*text)) return nullptr;
  }
  const char *digits = text;
  unsigned value = 0;
  // The value only grows with each digit, so stopping above 32 both refuses
  // it and keeps it from overflowing.
  for (unsigned digit = 0; (digit = netmask_dotted::decimal_value(*text)) <= 9;
       ++text) {
    value = value * 10 + digit;
    if (value > host_prefix_length) return nullptr;
  }
  if (negative && value != 0) return nullptr;
  return note_length(digits, text, value, length, layout);
}

// --- Network part ----------------------------------------------------------

// Where the network part of TEXT ends: at its first slash, or its end.
static constexpr const char *network_part_end(const char *text) {
  while (*text != '/' && *text != '\0') ++text;
  return text;
}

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
static inline void complete_network_part(const char *text,
                                         const char *network_end,
                                         NetworkBuffer *buffer) {
  constexpr size_t room = sizeof buffer->text - 1;
  size_t length = 0;
  int dots = 0;
  for (const char *c = text; c != network_end && length < room; ++c) {
    buffer->text[length++] = *c;
    dots += *c == '.' ? 1 : 0;
  }
  for (; dots < 3; ++dots) {
    if (length < room) buffer->text[length++] = '.';
    if (length < room) buffer->text[length++] = '0';
  }
  buffer->text[length] = '\0';
}

// The places of LAYOUT's parts that lie in BUFFER, moved to the same places
// of TEXT: the buffer holds the text's own bytes up to the cut.
static inline void point_into_text(const char *text,
                                   const NetworkBuffer &buffer,
                                   RuleLayout *layout) {
  netmask_dotted::PartsLayout &parts = layout->parts;
  for (int i = 0; i < parts.count; ++i) {
    parts.begins[i] = text + (parts.begins[i] - buffer.text);
    parts.ends[i] = text + (parts.ends[i] - buffer.text);
  }
  if (layout->parts_end != nullptr) {
    layout->parts_end = text + (layout->parts_end - buffer.text);
  }
}

// The notation's own steps, for a network part too long to be read in place:
// cut and completed in the working buffer, then read there as a whole text.
// Returns its parts, whose end is null unless they end the text. Out of
// line, so that the common call's frame does not hold the buffer.
[[gnu::noinline]] static netmask_dotted::DottedParts read_completed_network(
    const char *text, const char *network_end, RuleLayout *layout) {
  NetworkBuffer buffer;
  complete_network_part(text, network_end, &buffer);
  netmask_dotted::DottedParts parts = netmask_dotted::read_any_parts(
      buffer.text, 0, 0, layout != nullptr ? &layout->parts : nullptr);
  if (layout != nullptr) {
    layout->completion_cut = true;
    layout->parts_end = parts.end;
    point_into_text(text, buffer, layout);
  }
  if (parts.end != nullptr && !netmask_dotted::ends_text(parts)) {
    parts.end = nullptr;
  }
  return parts;
}

// Reads the network part that ends at NETWORK_END, whose parts are PARTS,
// as its completed text reads, without completing it: each ".0" suffix is
// one more part of 0.
static constexpr bool read_network_part(
    const char *text, const char *network_end,
    const netmask_dotted::DottedParts &parts, uint32_t *value,
    RuleLayout *layout) {
  if (static_cast<size_t>(network_end - text) >= completion_room) {
    const netmask_dotted::DottedParts cut =
        read_completed_network(text, network_end, layout);
    return cut.end != nullptr && netmask_dotted::fill_last_part(cut, value);
  }
  // A suffix's dot follows the last part, or a fourth part ends the text:
  // either way it is a byte, and the parts after it are zeros.
  if (parts.end == network_end) {
    return netmask_dotted::fill_zero_parts(parts, value);
  }
  // The reading ends at a blank, before the suffixes: as a whole text. Any
  // other byte that continues no part is in the completed text too.
  return parts.end != nullptr && is_space(*parts.end) &&
         netmask_dotted::fill_last_part(parts, value);
}

// A rule that is no keyword: the network part, read up to the first byte
// that continues none of its parts, and the length after its first slash.
// A refused length fails whatever the network holds, and length 0 allows
// all whatever it holds. Out of line, so that the fast path's caller holds
// none of its registers: 2 instructions a pair of either workload with
// gcc 12, 10 with clang 14.
[[gnu::noinline]] static constexpr RuleReading read_network_rule(
    const char *text, RuleLayout *layout) {
  netmask_dotted::PartsLayout *parts_layout =
      layout != nullptr ? &layout->parts : nullptr;
  const netmask_dotted::DottedParts parts =
      netmask_dotted::read_any_parts(text, 0, 0, parts_layout);
  if (layout != nullptr) layout->parts_end = parts.end;
  // Where the network part ends: where its parts do, at its slash or the
  // end of the text, or further on, past the byte they end at.
  const char *network_end = parts.end;
  if (network_end == nullptr) {
    network_end = network_part_end(text);
  } else if (*network_end != '/' && *network_end != '\0') {
    network_end = network_part_end(network_end + 1);
  }

  int length = host_prefix_length;
  if (*network_end == '/' &&
      read_prefix_length(network_end + 1, &length, layout) == nullptr) {
    if (layout != nullptr) layout->parts = {};
    return {RuleKind::bad_length, 0, 0, text, network_end};
  }
  // Length 0 never reads the network; a tool is told what it would read.
  if (length == 0 && layout == nullptr) {
    return {RuleKind::allows_all, 0, 0, text, network_end};
  }
  uint32_t network = 0;
  const bool network_reads =
      read_network_part(text, network_end, parts, &network, layout);
  if (layout != nullptr) {
    layout->network_reads = network_reads;
    layout->network = network;
  }
  if (length == 0) return {RuleKind::allows_all, 0, 0, text, network_end};
  if (!network_reads) return {RuleKind::bad_network, 0, 0, text, network_end};
  return {RuleKind::network, static_cast<unsigned char>(length), network, text,
          network_end};
}

// --- Keywords --------------------------------------------------------------

struct Keyword {
  const char *name;
  const char *replacement;
  RuleReading reading;  // of the replacement, made once
};

// Each replacement is read at compile time, so that a keyword costs no more
// than finding it.
static constexpr Keyword keyword(const char *name, const char *replacement) {
  return {name, replacement, read_network_rule(replacement, nullptr)};
}

// Ended by a row whose name is null.
constexpr Keyword keywords[] = {
    keyword("any", "0/0"),
    keyword("all", "0/0"),
    keyword("none", "0/32"),
    {nullptr, nullptr, {}},
};

// Exact byte comparison of two whole texts. It stops at the first
// difference, so it never reads TEXT past its terminating zero.
static constexpr bool is_whole_text(const char *text, const char *word) {
  for (; *word != '\0'; ++text, ++word) {
    if (*text != *word) return false;
  }
  return *text == '\0';
}

// The row whose keyword is the whole of MASK, or null.
static constexpr const Keyword *find_keyword(const char *mask) {
  for (const Keyword *row = keywords; row->name != nullptr; ++row) {
    if (is_whole_text(mask, row->name)) return row;
  }
  return nullptr;
}

// --- Reading ---------------------------------------------------------------

// A rule whose canonical parts, of value NETWORK, a blank at BLANK ends:
// the reading stops there, before the ".0" suffixes, so that the parts read
// as a whole text however long the network part is, and the network part
// runs on to the slash. Read here, not by the general reading, which reads
// the parts again: 47 instructions fewer for "10 /8" with gcc 12, 63 with
// clang 14. Out of line, and given the parts' value rather than the parts,
// so that the fast path keeps its registers.
[[gnu::noinline]] static RuleReading read_blank_ended_rule(const char *mask,
                                                           const char *blank,
                                                           uint32_t network) {
  const char *network_end = network_part_end(blank);
  int length = host_prefix_length;
  if (*network_end == '/' &&
      read_prefix_length(network_end + 1, &length, nullptr) == nullptr) {
    return {RuleKind::bad_length, 0, 0, mask, network_end};
  }
  if (length == 0) return {RuleKind::allows_all, 0, 0, mask, network_end};
  return {RuleKind::network, static_cast<unsigned char>(length), network, mask,
          network_end};
}

// The fast path: a rule of canonical parts that end at its end, at a blank,
// or at a slash followed by one digit that no digit follows or two that end
// the text. Parts that end at the slash or the end are far shorter than
// completion_room, so that their ".0" suffixes are zero parts. Returns
// false for the general reading to read MASK.
static constexpr bool read_canonical_rule(const char *mask, RuleReading *rule) {
  netmask_dotted::DottedParts parts{};
  if (!netmask_dotted::read_canonical_parts<true>(mask, &parts) ||
      parts.end == nullptr) {
    return false;
  }
  const char *network_end = parts.end;
  int length = host_prefix_length;
  // One or two digits read here, not by read_prefix_length, whose other
  // forms cost clang 14 4 instructions a pair even where unused.
  if (parts.end_value == netmask_dotted::decimal_value('/')) {
    const char *digits = network_end + 1;
    const unsigned first = netmask_dotted::decimal_value(digits[0]);
    if (first > 9) return false;
    const unsigned second = netmask_dotted::decimal_value(digits[1]);
    if (second > 9) {
      length = static_cast<int>(first);
    } else {
      const unsigned value = first * 10 + second;
      if (digits[2] != '\0' || value > host_prefix_length) return false;
      length = static_cast<int>(value);
    }
  } else if (parts.end_value != netmask_dotted::decimal_value('\0')) {
    // Parts that end the text here end at a blank.
    if (!netmask_dotted::ends_text(parts)) return false;
    // Copied for the same reason as the general reading's, in read_rule.
    const RuleReading read =
        read_blank_ended_rule(mask, network_end, parts.leading | parts.last);
    *rule = {read.kind, read.length, read.network, read.text, read.network_end};
    return true;
  }
  if (length == 0) {
    *rule = {RuleKind::allows_all, 0, 0, mask, network_end};
  } else {
    const uint32_t network =
        parts.leading | (parts.last << (24 - 8 * parts.dots));
    *rule = {RuleKind::network, static_cast<unsigned char>(length), network,
             mask, network_end};
  }
  return true;
}

// Reads MASK, which must not be null, as the notation says: a keyword stands
// for its replacement, any other text is a network part and a length.
// LAYOUT, when not null, gets where the pieces of the text read lie.
static constexpr RuleReading read_rule(const char *mask,
                                       RuleLayout *layout = nullptr) {
  RuleReading rule{};
  if (layout == nullptr && read_canonical_rule(mask, &rule)) return rule;
  if (layout != nullptr) *layout = {};
  // No keyword starts with a digit, and a network part does.
  const Keyword *row = is_digit(mask[0]) ? nullptr : find_keyword(mask);
  if (row == nullptr) {
    // A copy, so that the fast path's reading stays in registers rather
    // than in the slot that the call returns to: 4 and 5 instructions a
    // pair of the two workloads with clang 14.
    const RuleReading general = read_network_rule(mask, layout);
    return {general.kind, general.length, general.network, general.text,
            general.network_end};
  }
  if (layout == nullptr) return row->reading;
  return read_network_rule(row->replacement, layout);
}

// Reads TEXT, which must not be null, as an address: as given, never
// completed, so that a lone number is all 32 bits.
static constexpr bool read_address(const char *text, uint32_t *value) {
  return netmask_dotted::read_dotted(text, value);
}

// length is 1 to 32 here, so the shift is 0 to 31 and always defined.
static constexpr bool same_leading_bits(uint32_t network, uint32_t address,
                                        int length) {
  const auto shift = static_cast<unsigned>(host_prefix_length - length);
  return ((network ^ address) >> shift) == 0;
}

}  // namespace netmask_rule

#endif  // NETMASK_SRC_RULE_H
