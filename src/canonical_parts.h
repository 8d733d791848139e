// Copyright (c) 2026 The netmask authors. ISC License, see LICENSE.
//
// An exact reader for the addresses that hosts write most, so that they need
// no call to inet_aton. It takes only canonical dotted decimal, on which
// inet_aton can't disagree: parts of decimal digits from 0 to 255 with no
// leading zero ("0" itself is fine), separated by single dots. Everything else
// (octal and hexadecimal parts, parts over 255, empty parts) is refused and
// left to inet_aton. Private to the library; the functions have internal
// linkage so that they never become symbols of it.
#ifndef NETMASK_SRC_CANONICAL_PARTS_H
#define NETMASK_SRC_CANONICAL_PARTS_H

#include <cstdint>

struct CanonicalParts {
  const char *end;      // just past the last part read; null when refused
  std::uint32_t value;  // the parts, first part highest, zeros after them
  int count;            // how many parts were read, 1 to 4
};

static inline unsigned digit_value(char c) {
  return static_cast<unsigned>(static_cast<unsigned char>(c)) - '0';
}

// Reads one to four canonical parts from TEXT, up to the fourth part or to
// the first byte after a part that is not a dot. The caller decides what may
// follow: for a whole address, the terminating zero after four parts.
static inline CanonicalParts read_canonical_parts(const char *text) {
  constexpr CanonicalParts refused{nullptr, 0, 0};
  std::uint32_t value = 0;
  int count = 0;
  for (;;) {
    unsigned part = digit_value(*text);
    if (part > 9) return refused;
    ++text;
    if (digit_value(*text) <= 9) {
      if (part == 0) return refused;  // a leading zero makes a part octal
      part = part * 10 + digit_value(*text++);
      if (digit_value(*text) <= 9) {
        part = part * 10 + digit_value(*text++);
        if (part > 255) return refused;
      }
    }
    value = value << 8 | part;
    ++count;
    if (count == 4 || *text != '.') break;
    ++text;
  }
  return {text, value << (8 * (4 - count)), count};
}

#endif  // NETMASK_SRC_CANONICAL_PARTS_H
