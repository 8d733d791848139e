// Copyright (c) 2026 The netmask authors. ISC License, see LICENSE.
//
// What a mask text means: the keyword table, the split at the first slash,
// the prefix length, the completion of the network part and its reading,
// as allow_netmask(3) states the notation.
// allow_netmask answers through read_rule and read_address wherever its
// accelerator declines, and netmask-check answers through them always.
// netmask.hpp reads its rules through them too. A detail of the library, its
// companion and its tools: no host calls it.
#ifndef NETMASK_DETAIL_RULE_H
#define NETMASK_DETAIL_RULE_H

#include "namespace.h"

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "dotted.h"
#include "inlining.h"

namespace netmask {
inline namespace NETMASK_INLINE_NAMESPACE {
namespace detail {
namespace rule {

using dotted::is_digit;
using dotted::is_space;

constexpr int host_prefix_length = 32;

enum class RuleKind : unsigned char {
  network,      // the address must share the network's leading bits
  allows_all,   // length 0: every address, neither text read further
  bad_length,   // fails closed: the length is no number from 0 to 32
  bad_network,  // fails closed: the completed network is no address
};

struct RuleReading {
  RuleKind kind;
  unsigned char length;     // 1 to 32 when kind is network
  uint32_t network;         // first part highest, when kind is network
  const char *text;         // the mask, or the replacement of its keyword
  const char *network_end;  // in text: its first slash, or its end
};

// --- Prefix length ---------------------------------------------------------

// What a reader that wants to know where the length's digits lie is told,
// once it is read; the library's own reading is told nothing.
struct UnseenDigits {
  constexpr void operator()(const char * /*begin*/,
                            const char * /*end*/) const {}
};

// Reads the length in TEXT, just after the slash, as atoi does, but refuses
// what atoi would read as a length that the rule never meant. Text after
// the digits is ignored: "10/8 x" is 10/8. SEEN is told where the digits
// of a length read begin and end.
template <class SeenDigits = UnseenDigits>
NETMASK_DETAIL_LINKAGE constexpr bool read_prefix_length(
    const char *text, int *length, SeenDigits &&seen = {}) {
  // atoi skips white space and takes a sign: "/ 8" and "/+8" are 8.
  while (is_space(*text)) ++text;
  const bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  // No digits, "/" or "/x", which atoi reads as 0, allowing everyone.
  if (!is_digit(*text)) return false;
  const char *digits = text;
  int value = 0;
  for (; is_digit(*text); ++text) {
    value = value * 10 + (*text - '0');
    // Above 32, "/33", or beyond int, where atoi is undefined; stopping
    // here also keeps the value from overflowing.
    if (value > host_prefix_length) return false;
  }
  // "/-0" is 0, and "/-8" no length.
  if (negative && value != 0) return false;
  seen(digits, text);
  *length = value;
  return true;
}

// --- Network part ----------------------------------------------------------

// How many bytes of a network part are searched one at a time, which is
// quicker than a call for the parts that hosts write.
constexpr int short_network_part = 16;

// Where the network part of TEXT ends: at its first slash, or its end. A
// longer text, a comment before the slash, is left to the C library's
// search, which reads many bytes a step.
NETMASK_DETAIL_LINKAGE constexpr const char *network_part_end(
    const char *text) {
  for (int i = 0; i < short_network_part; ++i, ++text) {
    if (*text == '/' || *text == '\0') return text;
  }
  return text + strcspn(text, "/");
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
NETMASK_DETAIL_LINKAGE void complete_network_part(const char *text,
                                                  const char *network_end,
                                                  NetworkBuffer *buffer) {
  constexpr size_t room = sizeof buffer->text - 1;
  const auto part = static_cast<size_t>(network_end - text);
  size_t length = part < room ? part : room;
  memcpy(buffer->text, text, length);
  // Only whether three dots were copied matters, so the count stops there.
  int dots = 0;
  const char *copied_end = buffer->text + length;
  for (const char *c = buffer->text; dots < 3; ++c, ++dots) {
    c = static_cast<const char *>(
        memchr(c, '.', static_cast<size_t>(copied_end - c)));
    if (c == nullptr) break;
  }
  for (; dots < 3; ++dots) {
    if (length < room) buffer->text[length++] = '.';
    if (length < room) buffer->text[length++] = '0';
  }
  buffer->text[length] = '\0';
}

// A network part too long for its suffixes in place, read as the notation
// says: cut and completed in the working buffer, then read as a whole text.
// Out of line, so that no common call's frame holds the buffer.
NETMASK_OUT_OF_LINE NETMASK_DETAIL_LINKAGE bool read_completed_network(
    const char *text, const char *network_end, uint32_t *value) {
  NetworkBuffer buffer;
  complete_network_part(text, network_end, &buffer);
  return dotted::read_dotted(buffer.text, value);
}

// Reads the network part of TEXT that ends at NETWORK_END as its completed
// text reads, without completing it: each ".0" suffix is one more zero part.
NETMASK_DETAIL_LINKAGE constexpr bool read_network_part(const char *text,
                                                        const char *network_end,
                                                        uint32_t *value) {
  if (static_cast<size_t>(network_end - text) >= completion_room) {
    return read_completed_network(text, network_end, value);
  }
  const dotted::DottedParts parts = dotted::read_parts(text);
  if (parts.end == nullptr) return false;
  // The parts run to the slash or the end, and the suffixes follow them.
  if (parts.end == network_end) {
    return dotted::fill_zero_parts(parts, value);
  }
  // White space ends the reading before the suffixes, so the parts read as
  // a whole text: "10 /8" is 0.0.0.10/8. Any other byte, "10x/8", is in the
  // completed text too, which is no address.
  return is_space(*parts.end) && dotted::fill_last_part(parts, value);
}

// --- Reading ---------------------------------------------------------------

// A rule that is no keyword: the network part before the first slash, and
// the length after it.
NETMASK_DETAIL_LINKAGE constexpr RuleReading read_network_rule(
    const char *text) {
  const char *network_end = network_part_end(text);
  int length = host_prefix_length;
  // A refused length fails closed, whatever the network part holds.
  if (*network_end == '/' && !read_prefix_length(network_end + 1, &length)) {
    return {RuleKind::bad_length, 0, 0, text, network_end};
  }
  // Length 0 allows every address, and its network part is never read:
  // "x/0" allows all, as "0/0" does.
  if (length == 0) return {RuleKind::allows_all, 0, 0, text, network_end};
  uint32_t network = 0;
  if (!read_network_part(text, network_end, &network)) {
    return {RuleKind::bad_network, 0, 0, text, network_end};
  }
  return {RuleKind::network, static_cast<unsigned char>(length), network, text,
          network_end};
}

struct Keyword {
  const char *name;
  const char *replacement;
};

// Ended by a row whose name is null.
NETMASK_DETAIL_LINKAGE constexpr Keyword keywords[] = {
    {"any", "0/0"},
    {"all", "0/0"},
    {"none", "0/32"},
    {nullptr, nullptr},
};

// Exact byte comparison of two whole texts. It stops at the first
// difference, so it never reads TEXT past its terminating zero.
NETMASK_DETAIL_LINKAGE constexpr bool is_whole_text(const char *text,
                                                    const char *word) {
  for (; *word != '\0'; ++text, ++word) {
    if (*text != *word) return false;
  }
  return *text == '\0';
}

// The row whose keyword is the whole of MASK, or null: "any", but neither
// "ANY" nor "any ".
NETMASK_DETAIL_LINKAGE constexpr const Keyword *find_keyword(const char *mask) {
  for (const Keyword *row = keywords; row->name != nullptr; ++row) {
    if (is_whole_text(mask, row->name)) return row;
  }
  return nullptr;
}

// The text that MASK stands for: a keyword's replacement, or MASK itself.
NETMASK_DETAIL_LINKAGE constexpr const char *expand_keyword(const char *mask) {
  // No keyword starts with a digit, and nearly every rule does.
  if (is_digit(*mask)) return mask;
  const Keyword *row = find_keyword(mask);
  return row != nullptr ? row->replacement : mask;
}

// Whether MASK allows all as its writer plainly meant: a keyword, or a
// length 0 written as such with the network 0. Any other text of length 0
// (10/0x8, 172.16/0junk, 192.168.1.0/-0, bad/0) hides what it does.
NETMASK_DETAIL_LINKAGE constexpr bool is_plain_allows_all(const char *mask) {
  const Keyword *row = find_keyword(mask);
  const char *text = row != nullptr ? row->replacement : mask;
  return is_whole_text(text, "0/0") || is_whole_text(text, "0.0.0.0/0");
}

// Reads MASK, which must not be null, as the notation says: a keyword stands
// for its replacement, and the text is a network part and a length.
NETMASK_DETAIL_LINKAGE constexpr RuleReading read_rule(const char *mask) {
  return read_network_rule(expand_keyword(mask));
}

// Reads TEXT, which must not be null, as an address: as given, never
// completed, so that a lone number is all 32 bits.
NETMASK_DETAIL_LINKAGE constexpr bool read_address(const char *text,
                                                   uint32_t *value) {
  return dotted::read_dotted(text, value);
}

// The mask of a prefix of LENGTH, 0 to 32: its leading LENGTH bits set. The
// one definition of it for the companion and the tools; the library's own
// answer compares the leading bits by a shift.
NETMASK_DETAIL_LINKAGE constexpr uint32_t prefix_mask(int length) {
  return length == 0
             ? 0
             : UINT32_MAX << static_cast<unsigned>(host_prefix_length - length);
}

// The last address of the block of NETWORK, its host bits clear, and LENGTH.
NETMASK_DETAIL_LINKAGE constexpr uint32_t last_address(uint32_t network,
                                                       int length) {
  return network | ~prefix_mask(length);
}

// length is 1 to 32 here, so the shift is 0 to 31 and always defined.
NETMASK_DETAIL_LINKAGE constexpr bool same_leading_bits(uint32_t network,
                                                        uint32_t address,
                                                        int length) {
  const auto shift = static_cast<unsigned>(host_prefix_length - length);
  return ((network ^ address) >> shift) == 0;
}

}  // namespace rule
}  // namespace detail
}  // namespace NETMASK_INLINE_NAMESPACE
}  // namespace netmask

#endif  // NETMASK_DETAIL_RULE_H
