// Copyright (c) 2026 The netmask authors. ISC License, see LICENSE.
//
// The accelerator. Hosts write their rules and get their peers as dotted
// quads of decimal parts, so nearly every call is a pair of such texts.
// This reads a pair whole and answers it, or declines; a declined pair is
// read by the general reading of rule.h from the start, and nothing read
// here is used. The tests hold every answer given here to the general
// reading's.
#ifndef NETMASK_SRC_CANONICAL_H
#define NETMASK_SRC_CANONICAL_H

#include <stdint.h>

#include "rule.h"

namespace netmask_canonical {

using netmask_dotted::is_digit;

// Reads a byte at TEXT as hosts write one: "0", or one to three decimal
// digits without a leading zero, of at most 255. Returns where its first
// three digits end, or null for any other text, which the general reading
// may read all the same. A fourth digit is left to the caller, which
// takes no digit after a byte.
static constexpr const char *read_byte(const char *text, uint32_t *value) {
  constexpr auto decimal_digit = netmask_dotted::digit_value<10>;
  uint32_t read = decimal_digit(*text);
  if (read > 9) return nullptr;
  unsigned digit = decimal_digit(*++text);
  if (digit <= 9) {
    // A leading zero makes a part octal: "010" is 8.
    if (read == 0) return nullptr;
    read = read * 10 + digit;
    digit = decimal_digit(*++text);
    if (digit <= 9) {
      read = read * 10 + digit;
      ++text;
      if (read > 255) return nullptr;
    }
  }
  *value = read;
  return text;
}

// Reads from LEAST_PARTS to four bytes joined by dots, the first highest,
// and returns where they end, or null.
template <int least_parts>
static constexpr const char *read_bytes(const char *text, uint32_t *value) {
  uint32_t read = 0;
  for (int i = 0; i < 4; ++i) {
    uint32_t byte = 0;
    text = read_byte(text, &byte);
    if (text == nullptr) return nullptr;
    read |= byte << (24 - 8 * i);
    if (*text != '.' || i == 3) {
      *value = read;
      return i + 1 >= least_parts ? text : nullptr;
    }
    ++text;
  }
  return nullptr;
}

// Reads a rule of one to four bytes, whose missing parts are zeros, ending
// at its end or at a slash and a length of one or two digits: "10/8",
// "192.168.1.0/24", "127.0.0.1". What follows the length is never read, so
// that "10/8\n", as fgets leaves a line, is 10/8 here as everywhere.
static constexpr bool read_rule(const char *mask, uint32_t *network,
                                int *length) {
  constexpr auto decimal_digit = netmask_dotted::digit_value<10>;
  const char *end = read_bytes<1>(mask, network);
  if (end == nullptr) return false;
  if (*end == '\0') {
    *length = netmask_rule::host_prefix_length;
    return true;
  }
  if (*end != '/') return false;
  const unsigned first = decimal_digit(end[1]);
  if (first > 9) return false;
  const unsigned second = decimal_digit(end[2]);
  if (second > 9) {
    *length = static_cast<int>(first);
    return true;
  }
  *length = static_cast<int>(first * 10 + second);
  return !is_digit(end[3]) && *length <= netmask_rule::host_prefix_length;
}

// Reads an address of four bytes that end it: "192.168.1.7".
static constexpr bool read_address(const char *text, uint32_t *value) {
  const char *end = read_bytes<4>(text, value);
  return end != nullptr && *end == '\0';
}

// allow_netmask's answer for MASK, which must not be null, and ADDRESS,
// where both are canonical; false where either is not. A rule of length 0
// allows every address, which is then not read, as the general reading
// does not read it.
static constexpr bool answer_pair(const char *mask, const char *address,
                                  int *answer) {
  uint32_t network = 0;
  int length = 0;
  if (!read_rule(mask, &network, &length)) return false;
  if (length == 0) {
    *answer = 1;
    return true;
  }
  uint32_t value = 0;
  if (address == nullptr || !read_address(address, &value)) return false;
  *answer = netmask_rule::same_leading_bits(network, value, length) ? 1 : 0;
  return true;
}

}  // namespace netmask_canonical

#endif  // NETMASK_SRC_CANONICAL_H
