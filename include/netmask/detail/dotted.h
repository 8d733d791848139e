// Copyright (c) 2026 The netmask authors. ISC License, see LICENSE.
//
// The reading of dotted texts: the library's own, so that a rule and an
// address mean the same on every host, whatever its C library (musl's
// inet_aton refuses text after the address; Windows has none). It reads by
// the rules of the classic inet_aton, as glibc applies them, which
// allow_netmask(3) states in full.
// The tests hold it to glibc's inet_aton, byte for byte. A detail of the
// library, its companion and its tools: no host calls it.
#ifndef NETMASK_DETAIL_DOTTED_H
#define NETMASK_DETAIL_DOTTED_H

#include "namespace.h"

#include <stdint.h>

namespace netmask {
inline namespace NETMASK_INLINE_NAMESPACE {
namespace detail {
namespace dotted {

// The C locale's white space: the blank, and \t \n \v \f \r, which are
// consecutive.
NETMASK_DETAIL_LINKAGE constexpr bool is_space(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

NETMASK_DETAIL_LINKAGE constexpr bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The value of C as a digit of BASE, or BASE or more when it is none.
template <unsigned base>
NETMASK_DETAIL_LINKAGE constexpr unsigned digit_value(char c) {
  const unsigned digit = static_cast<unsigned char>(c) - unsigned{'0'};
  if (base != 16 || digit <= 9) return digit;
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  return base;
}

// Reads the digits of BASE at TEXT, up to the first byte that is none, and
// returns where they end; null where their value is beyond 32 bits,
// "4294967296", however many leading zeros come first.
template <unsigned base>
NETMASK_DETAIL_LINKAGE constexpr const char *read_digits(const char *text,
                                                         uint32_t *value) {
  uint64_t read = 0;
  for (unsigned digit = 0; (digit = digit_value<base>(*text)) < base; ++text) {
    read = read * base + digit;
    if (read > UINT32_MAX) return nullptr;
  }
  *value = static_cast<uint32_t>(read);
  return text;
}

// How a part was written.
enum class Base : unsigned char { decimal, octal, hexadecimal };

// Reads one part at TEXT: decimal, octal after a leading 0, hexadecimal
// after 0x or 0X. Returns where it ends, or null when it is refused.
NETMASK_DETAIL_LINKAGE constexpr const char *read_part(const char *text,
                                                       uint32_t *value,
                                                       Base *base) {
  // A part starts with a digit: "+1", " 1", ".1" and "" are refused.
  if (!is_digit(*text)) return nullptr;
  if (text[0] != '0') {
    *base = Base::decimal;
    return read_digits<10>(text, value);
  }
  if (text[1] != 'x' && text[1] != 'X') {
    // "0" alone is an octal zero, and "08" a 0 that 8 follows.
    *base = Base::octal;
    return read_digits<8>(text, value);
  }
  *base = Base::hexadecimal;
  const char *digits = text + 2;
  const char *end = read_digits<16>(digits, value);
  // "0x" alone is no number: "0x.1" is refused.
  return end == digits ? nullptr : end;
}

// The parts of a dotted text, read up to the first byte that continues
// none of them.
struct DottedParts {
  const char *end;   // that byte; null when the parts are refused
  uint32_t leading;  // the parts before the last, each a byte in its place
  uint32_t last;     // the last part's value, any of 32 bits
  int dots;          // how many parts come before the last, 0 to 3
};

NETMASK_DETAIL_LINKAGE constexpr DottedParts refused_parts{nullptr, 0, 0, 0};

// What a reader that wants to know where each part lies is told, once a
// part is read: where it begins and ends, its value and its base. The
// library's own reading is told nothing, and compiles as if it had no
// such step.
struct UnseenParts {
  constexpr void operator()(const char * /*begin*/, const char * /*end*/,
                            uint32_t /*value*/, Base /*base*/) const {}
};

// The general reading: one plain loop over the parts of TEXT, each of which
// SEEN is told of.
template <class SeenParts = UnseenParts>
NETMASK_DETAIL_LINKAGE constexpr DottedParts read_parts(const char *text,
                                                        SeenParts &&seen = {}) {
  uint32_t leading = 0;
  for (int dots = 0;; ++dots) {
    uint32_t value = 0;
    Base base = Base::decimal;
    const char *end = read_part(text, &value, &base);
    if (end == nullptr) return refused_parts;
    seen(text, end, value, base);
    if (*end != '.') return {end, leading, value, dots};
    // A fifth part, "1.2.3.4.5", or a part before a dot that is no byte,
    // "256.1".
    if (dots == 3 || value > 255) return refused_parts;
    leading |= value << (24 - 8 * dots);
    text = end + 1;
  }
}

// Whether PARTS end a whole text: at its end, or at white space, after
// which nothing is read ("10.1.2.3 x" is 10.1.2.3; "10.1.2.3x" is refused).
NETMASK_DETAIL_LINKAGE constexpr bool ends_text(const DottedParts &parts) {
  return *parts.end == '\0' || is_space(*parts.end);
}

// The value of PARTS as a whole text: the last part fills the bytes that
// the others leave, so that "10.1.515" is 10.1.2.3; false where it does not
// fit them, "10.1.2.256".
NETMASK_DETAIL_LINKAGE constexpr bool fill_last_part(const DottedParts &parts,
                                                     uint32_t *value) {
  if (parts.last > UINT32_MAX >> (8 * parts.dots)) return false;
  *value = parts.leading | parts.last;
  return true;
}

// The value of PARTS with zero parts after them up to four, each of them a
// byte; false where the last is none, as in "10.256" with ".0.0" after it.
NETMASK_DETAIL_LINKAGE constexpr bool fill_zero_parts(const DottedParts &parts,
                                                      uint32_t *value) {
  if (parts.last > 255) return false;
  *value = parts.leading | parts.last << (24 - 8 * parts.dots);
  return true;
}

// Reads TEXT, which must not be null, as inet_aton reads an address.
NETMASK_DETAIL_LINKAGE constexpr bool read_dotted(const char *text,
                                                  uint32_t *value) {
  const DottedParts parts = read_parts(text);
  return parts.end != nullptr && ends_text(parts) &&
         fill_last_part(parts, value);
}

}  // namespace dotted
}  // namespace detail
}  // namespace NETMASK_INLINE_NAMESPACE
}  // namespace netmask

#endif  // NETMASK_DETAIL_DOTTED_H
