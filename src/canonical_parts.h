// Copyright (c) 2026 The netmask authors. ISC License, see LICENSE.
//
// An exact reader for the addresses that hosts write most, so that they need
// no call to inet_aton. It takes only canonical dotted decimal, on which
// inet_aton can't disagree: parts of decimal digits from 0 to 255 with no
// leading zero ("0" itself is fine), separated by single dots. Everything else
// (octal and hexadecimal parts, parts over 255, empty parts) is refused and
// left to inet_aton. Private to the library. The functions are constexpr, so
// that the keyword table is read at compile time, and have internal linkage
// (a namespace-scope constexpr function is inline; static keeps it out of
// the symbol table of an archive too).
#ifndef NETMASK_SRC_CANONICAL_PARTS_H
#define NETMASK_SRC_CANONICAL_PARTS_H

#include <cstdint>

struct CanonicalParts {
  const char *end;      // just past the last part read; null when refused
  std::uint32_t value;  // the parts, first part highest, zeros after them
  int count;            // how many parts were read, 1 to 4
};

static constexpr unsigned digit_value(char c) {
  return static_cast<unsigned>(static_cast<unsigned char>(c)) - '0';
}

// What may follow the parts: a network part ends at the rule's first slash or
// at its end, and an address is four parts and nothing after them.
enum class CanonicalText { network_part, address };

// Reads TEXT as canonical parts of the kind given, or refuses it. Each kind
// is its own function with a single caller in the library, which every
// compiler inlines, however long it is.
template <CanonicalText kind>
static constexpr CanonicalParts read_canonical(const char *text) {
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
    value |= part << (24 - 8 * count);
    ++count;
    if (count == 4 || *text != '.') break;
    ++text;
  }
  const bool ends_well = kind == CanonicalText::address
                             ? count == 4 && *text == '\0'
                             : *text == '/' || *text == '\0';
  if (!ends_well) return refused;
  return {text, value, count};
}

static constexpr CanonicalParts read_canonical_network_part(const char *text) {
  return read_canonical<CanonicalText::network_part>(text);
}

static constexpr CanonicalParts read_canonical_address(const char *text) {
  return read_canonical<CanonicalText::address>(text);
}

#endif  // NETMASK_SRC_CANONICAL_PARTS_H
