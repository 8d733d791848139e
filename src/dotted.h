// Copyright (c) 2026 The netmask authors. ISC License, see LICENSE.
//
// The reader of dotted texts: the library's own, so that a rule and an
// address mean the same on every host, whatever its C library (musl's
// inet_aton refuses text after the address; Windows has none). It reads by
// the rules of the classic inet_aton, as glibc applies them, which
// allow_netmask(3) states in full.
// The tests hold it to glibc's inet_aton, byte for byte. Private to the
// library and its tools; the functions are constexpr, so that the keyword
// table is read at compile time, and static, so that none is a symbol.
#ifndef NETMASK_SRC_DOTTED_H
#define NETMASK_SRC_DOTTED_H

#include <stdint.h>

namespace netmask_dotted {

// The C locale's white space: the blank, and \t \n \v \f \r, which are
// consecutive.
static constexpr bool is_space(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// A byte's value as a decimal digit: above 9 for any other byte.
static constexpr unsigned decimal_value(char c) {
  const unsigned byte = static_cast<unsigned char>(c);
  return byte - 48U;
}

static constexpr bool is_digit(char c) {
  return decimal_value(c) <= 9;
}

// A byte's value as a digit of BASE, or BASE or more when it is none. Hex
// digits come from a table, so that a part costs one load a byte whatever
// its base.
constexpr struct HexValues {
  unsigned char of[256];
  constexpr HexValues() : of() {
    for (unsigned byte = 0; byte < 256; ++byte) {
      of[byte] = static_cast<unsigned char>(
          byte >= '0' && byte <= '9'   ? byte - '0'
          : byte >= 'a' && byte <= 'f' ? byte - 'a' + 10
          : byte >= 'A' && byte <= 'F' ? byte - 'A' + 10
                                       : 16);
    }
  }
} hex_values;

template <unsigned base>
static constexpr unsigned digit_value(char c) {
  if (base == 16) return hex_values.of[static_cast<unsigned char>(c)];
  return decimal_value(c);
}

// How many digits of BASE always fit in 32 bits, leading zeros or not.
template <unsigned base>
constexpr int digits_that_fit = base == 8    ? 10
                                : base == 10 ? 9
                                             : 8;

// Reads the digits of BASE from TEXT up to the first byte that is no such
// digit, and returns where they end; null when their value is beyond 32
// bits, however many leading zeros there are. The digits that always fit
// are read unrolled and unchecked, so that each is one load, one test and
// one multiply at a constant place: 70 instructions for the hexadecimal
// address 0xa.0xa.0.1 with gcc 12.
template <unsigned base>
[[gnu::always_inline]] static constexpr const char *read_digits(
    const char *text, uint32_t *value) {
  uint32_t read = 0;
#pragma GCC unroll 10
  for (int i = 0; i < digits_that_fit<base>; ++i) {
    const unsigned digit = digit_value<base>(text[i]);
    if (digit >= base) {
      *value = read;
      return text + i;
    }
    read = read * base + digit;
  }
  text += digits_that_fit<base>;
  uint64_t wide = read;
  for (unsigned digit = 0; (digit = digit_value<base>(*text)) < base; ++text) {
    wide = wide * base + digit;
    if (wide > UINT32_MAX) return nullptr;
  }
  *value = static_cast<uint32_t>(wide);
  return text;
}

// How a part was written, for the tools that explain a reading.
enum class Base : unsigned char { decimal, octal, hexadecimal };

// Reads a part that starts with 0: octal, or hexadecimal after 0x or 0X.
static constexpr const char *read_prefixed_part(const char *text,
                                                uint32_t *value, Base *base) {
  // Only x and X are x with the lowercase bit set.
  if ((text[1] | 0x20) != 'x') {
    *base = Base::octal;
    return read_digits<8>(text + 1, value);
  }
  *base = Base::hexadecimal;
  const char *digits = text + 2;
  const char *end = read_digits<16>(digits, value);
  // "0x" alone is no number.
  return end == digits ? nullptr : end;
}

// Reads one part, decimal, octal after a leading 0 or hexadecimal after 0x
// or 0X, and returns where it ends, or null when it is refused.
static constexpr const char *read_part(const char *text, uint32_t *value,
                                       Base *base) {
  // A part starts with a digit: a sign, a blank, a dot or the end refuses.
  if (!is_digit(*text)) return nullptr;
  if (*text != '0') {
    *base = Base::decimal;
    return read_digits<10>(text, value);
  }
  return read_prefixed_part(text, value, base);
}

// The parts of a dotted text, read up to the first byte that continues
// none.
struct DottedParts {
  // Where the reading stopped: the first byte that continues no part (or,
  // from the fast path, a fourth digit or the x of 0x, which it does not
  // read). Null when the text is refused, whatever follows.
  const char *end;
  uint32_t leading;  // the parts before the last, first highest, in place
  uint32_t last;     // the last part's value, any of 32 bits
  int dots;          // how many parts come before the last, 0 to 3
  // decimal_value(*end), tested in place of the byte, so that the fast
  // path keeps no copy of each byte it reads: 11 instructions a pair of
  // the servers' workload with clang 14.
  unsigned end_value;
};

constexpr DottedParts refused_parts{nullptr, 0, 0, 0, 0};

// Whether PARTS end a whole text: at its terminating zero, or at white
// space, after which nothing is read. A byte from '0' on, whose value is
// small, is no white space, so that the x of 0x and a fourth digit, which
// go on to the general reading, take one test rather than five: 7
// instructions for the hexadecimal address 0xa.0xa.0.1 with clang 14.
static constexpr bool ends_text(const DottedParts &parts) {
  return parts.end_value == decimal_value('\0') ||
         (parts.end_value >= decimal_value('\t') &&
          is_space(static_cast<char>(parts.end_value + '0')));
}

// The value of PARTS read as a whole text, the last part filling the bytes
// that the others left; false when it does not fit them.
static constexpr bool fill_last_part(const DottedParts &parts,
                                     uint32_t *value) {
  if (parts.last > UINT32_MAX >> (8 * parts.dots)) return false;
  *value = parts.leading | parts.last;
  return true;
}

// The value of PARTS followed by zero parts up to four, each of them a
// byte; false when the last is none.
static constexpr bool fill_zero_parts(const DottedParts &parts,
                                      uint32_t *value) {
  if (parts.last > 255) return false;
  *value = parts.leading | parts.last << (24 - 8 * parts.dots);
  return true;
}

// Where each part read lies and how it was written, for a tool that shows
// a reading; the library passes none, and pays nothing for it.
struct PartsLayout {
  int count;  // how many parts were read
  const char *begins[4];
  const char *ends[4];
  Base bases[4];
  uint32_t values[4];
};

static constexpr void note_part(PartsLayout *layout, int dots,
                                const char *begin, const char *end, Base base,
                                uint32_t value) {
  if (layout == nullptr) return;
  layout->count = dots + 1;
  layout->begins[dots] = begin;
  layout->ends[dots] = end;
  layout->bases[dots] = base;
  layout->values[dots] = value;
}

// The general reading: one plain loop over the parts of TEXT, from the part
// that DOTS parts of value LEADING come before; each refusal says why.
// LAYOUT, when not null, gets each part that was read. Inlined, as clang 14
// else calls it from the address reading: 5 instructions a pair of the
// servers' workload, and 15 and 20 for the hexadecimal forms.
[[gnu::always_inline]] static constexpr DottedParts read_any_parts(
    const char *text, uint32_t leading, int dots, PartsLayout *layout) {
  for (;; ++dots) {
    uint32_t value = 0;
    Base base = Base::decimal;
    const char *end = read_part(text, &value, &base);
    // No digit where a part must start, or a part beyond 32 bits.
    if (end == nullptr) return refused_parts;
    note_part(layout, dots, text, end, base, value);
    if (*end != '.') return {end, leading, value, dots, decimal_value(*end)};
    // A fifth part, or a part before a dot that is no byte.
    if (dots == 3 || value > 255) return refused_parts;
    leading |= value << (24 - 8 * dots);
    text = end + 1;
  }
}

// The fast path: the parts that hosts write, of one to three decimal
// digits without a leading zero, read in one pass, each part's place a
// constant. Returns true with PARTS read, or refused as any reading would
// refuse them; false at a part with a leading zero, with PARTS at that
// part for the general reading to go on from. A fourth digit and the x of
// 0x end the parts here, for the caller to take as a byte that they do not
// end at. Parts read here always fill the bytes left: a last part above
// 255 is refused where it is the fourth, or where LAST_IS_BYTE (a rule's
// network, whose ".0" parts follow it), and fits 16 bits otherwise.
// Inlined into both readings: 3 instructions a pair of the servers'
// workload with gcc 12, which else calls it from one.
template <bool last_is_byte>
[[gnu::always_inline]] static constexpr bool read_canonical_parts(
    const char *text, DottedParts *parts) {
  // Each byte is tested as a digit value, so that a part's end needs no
  // second copy of it: the dot's value is what a dot minus '0' wraps to.
  constexpr unsigned dot = decimal_value('.');
  uint32_t leading = 0;
  // Unrolled, so that each part's place is a constant.
#pragma GCC unroll 4
  for (int dots = 0; dots < 4; ++dots) {
    unsigned part = decimal_value(*text);
    // No digit where a part must start: a sign, a blank, a dot or the end.
    if (part > 9) break;
    unsigned next = decimal_value(*++text);
    if (next <= 9) {
      if (part == 0) {
        *parts = {text - 1, leading, 0, dots, 0};
        return false;
      }
      part = part * 10 + next;
      next = decimal_value(*++text);
      if (next <= 9) {
        part = part * 10 + next;
        next = decimal_value(*++text);
        // Only three digits make a part that is no byte, and only the last
        // part of an address of fewer than four may be one. Tested here and
        // not after the dot, where every part would pay for it: 10
        // instructions a pair of the servers' workload with clang 14, at a
        // cost of 5 with gcc 12.
        if (part > 255 && (next == dot || last_is_byte || dots == 3)) break;
      }
    }
    if (next != dot) {
      *parts = {text, leading, part, dots, next};
      return true;
    }
    // A fifth part.
    if (dots == 3) break;
    leading |= part << (24 - 8 * dots);
    ++text;
  }
  *parts = refused_parts;
  return true;
}

// Reads TEXT, which must not be null, as inet_aton reads a dotted address:
// by the fast path where its parts end the text, else by the general
// reading, from the start where the fast path stopped at a byte that may
// continue a part (a fourth digit, the x of 0x).
static constexpr bool read_dotted(const char *text, uint32_t *value) {
  DottedParts parts{};
  if (read_canonical_parts<false>(text, &parts)) {
    if (parts.end == nullptr) return false;
    // The fast path's parts always fill the bytes left.
    if (ends_text(parts)) {
      *value = parts.leading | parts.last;
      return true;
    }
    parts = {text, 0, 0, 0, 0};
  }
  parts = read_any_parts(parts.end, parts.leading, parts.dots, nullptr);
  return parts.end != nullptr && ends_text(parts) &&
         fill_last_part(parts, value);
}

}  // namespace netmask_dotted

#endif  // NETMASK_SRC_DOTTED_H
