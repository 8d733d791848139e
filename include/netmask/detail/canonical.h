// Copyright (c) 2026 The netmask authors. ISC License, see LICENSE.
//
// The accelerator. Hosts write their rules and get their peers as dotted
// quads of decimal parts, so nearly every call reads such texts. This reads
// one text whole, a rule or an address, or declines it; a declined text is
// read by the general reading of rule.h from its start, and nothing read
// here of it is used, while a text taken here is never read again. The
// tests hold every text taken here to the general reading's.
#ifndef NETMASK_DETAIL_CANONICAL_H
#define NETMASK_DETAIL_CANONICAL_H

#include "namespace.h"

#include <stdint.h>

#include "rule.h"

namespace netmask {
inline namespace NETMASK_INLINE_NAMESPACE {
namespace detail {
namespace canonical {

using dotted::is_digit;

// Reads a byte at TEXT as hosts write one: "0", or one to three decimal
// digits without a leading zero, of at most 255. Returns where its first
// three digits end, or null for any other text, which the general reading
// may read all the same. A fourth digit is left to the caller, which
// takes no digit after a byte.
NETMASK_DETAIL_LINKAGE constexpr const char *read_byte(const char *text,
                                                       uint32_t *value) {
  constexpr auto decimal_digit = dotted::digit_value<10>;
  uint32_t read = decimal_digit(*text);
  // No digit: "", ".1", " 1", "+1".
  if (read > 9) return nullptr;
  unsigned digit = decimal_digit(*++text);
  if (digit <= 9) {
    // A leading zero makes a part octal: "010" is 8, "0x0a" hexadecimal.
    if (read == 0) return nullptr;
    read = read * 10 + digit;
    digit = decimal_digit(*++text);
    if (digit <= 9) {
      read = read * 10 + digit;
      ++text;
      // No byte: "256".
      if (read > 255) return nullptr;
    }
  }
  *value = read;
  return text;
}

// Where the text at TAIL ends where it holds nothing but white space, as
// fgets leaves a line; otherwise TAIL.
NETMASK_DETAIL_LINKAGE constexpr const char *skip_blank_tail(const char *tail) {
  const char *end = tail;
  while (dotted::is_space(*end)) ++end;
  return *end == '\0' ? end : tail;
}

// Reads from LEAST_PARTS to four bytes joined by dots, the first highest,
// and returns where they end, or null; PARTS is told how many were read.
template <int least_parts>
NETMASK_DETAIL_LINKAGE constexpr const char *read_bytes(const char *text,
                                                        uint32_t *value,
                                                        int *parts) {
  uint32_t read = 0;
  for (int i = 0; i < 4; ++i) {
    uint32_t byte = 0;
    text = read_byte(text, &byte);
    if (text == nullptr) return nullptr;
    read |= byte << (24 - 8 * i);
    if (*text != '.' || i == 3) {
      *value = read;
      *parts = i + 1;
      return i + 1 >= least_parts ? text : nullptr;
    }
    ++text;
  }
  return nullptr;
}

// Reads a rule of one to four bytes, whose missing parts are zeros, ending
// at its end or at a slash and a length of one or two digits: "10/8",
// "192.168.1.0/24", "127.0.0.1"; or a host of four bytes with a blank tail,
// "127.0.0.1\n". What follows the length is never read, so that "10/8\n",
// as fgets leaves a line, is 10/8 here as everywhere. MASK is a keyword's
// replacement already.
NETMASK_DETAIL_LINKAGE constexpr bool read_quad_rule(const char *mask,
                                                     uint32_t *network,
                                                     int *length) {
  constexpr auto decimal_digit = dotted::digit_value<10>;
  // A part that is no byte as hosts write one: "010/8", "10.256/16",
  // "10.1000/16", "0x0a/8"; or a fifth part: "1.2.3.4.5".
  int parts = 0;
  const char *end = read_bytes<1>(mask, network, &parts);
  if (end == nullptr) return false;
  if (*end == '\0') {
    *length = rule::host_prefix_length;
    return true;
  }
  // Anything else after the parts: "10 /8", "10x", "any/8"; but white space
  // ends a network's reading, so that four bytes with nothing but white
  // space after them are a host: "192.168.4.7\n". Fewer parts with a blank
  // after them read as a whole text, "10.1 " as 10.0.0.1.
  if (*end != '/') {
    if (parts != 4 || *skip_blank_tail(end) != '\0') return false;
    *length = rule::host_prefix_length;
    return true;
  }
  const unsigned first = decimal_digit(end[1]);
  // No digit just after the slash: "10/ 8", "10/+8", "10/x", "10/".
  if (first > 9) return false;
  const unsigned second = decimal_digit(end[2]);
  if (second > 9) {
    *length = static_cast<int>(first);
    return true;
  }
  *length = static_cast<int>(first * 10 + second);
  // Three digits, "10/123", "10/008", or above 32, "10/33".
  return !is_digit(end[3]) && *length <= rule::host_prefix_length;
}

// Reads an address of four bytes that end it: "192.168.1.7". Declined: fewer
// parts, "10.1.515", "167772161"; anything after them, "10.1.2.3 ",
// "10.1.2.3x"; and the parts that read_byte declines.
NETMASK_DETAIL_LINKAGE constexpr bool read_quad_address(const char *text,
                                                        uint32_t *value) {
  int parts = 0;  // four, or the text is declined
  const char *end = read_bytes<4>(text, value, &parts);
  return end != nullptr && *end == '\0';
}

}  // namespace canonical
}  // namespace detail
}  // namespace NETMASK_INLINE_NAMESPACE
}  // namespace netmask

#endif  // NETMASK_DETAIL_CANONICAL_H
