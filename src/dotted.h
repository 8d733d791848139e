// Copyright (c) 2026 The netmask authors. ISC License, see LICENSE.
//
// The reader of dotted texts: the library's own, so that a rule and an
// address mean the same on every host, whatever its C library (musl's
// inet_aton refuses text after the address; Windows has none). It reads by
// the rules of the classic inet_aton, as glibc applies them:
//   - one to four parts separated by single dots, each starting with a digit:
//     no sign, no blank and no empty part;
//   - a part is hexadecimal after 0x or 0X (with at least one hex digit),
//     octal after a leading 0, decimal otherwise; a byte that is no digit of
//     its base ends it ("08" is 0 followed by 8, and refused);
//   - every part before a dot is at most 255, and the last part fills the
//     bytes left: a lone number is all 32 bits, a.b takes 24 for b, a.b.c 16
//     for c, a.b.c.d 8 for d;
//   - no part is beyond 32 bits, however many leading zeros it has;
//   - the text ends at its end or at its first white-space byte (the C
//     locale's six, whatever the host's locale), and what follows is never
//     read; any other byte after a part refuses the text.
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

static constexpr bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Each byte's value as a digit of base 16, or 16 when it is none: a part
// reads digits while their value is below its base.
constexpr struct DigitValues {
  unsigned char of[256];
  constexpr DigitValues() : of() {
    for (unsigned byte = 0; byte < 256; ++byte) {
      of[byte] = static_cast<unsigned char>(
          byte >= '0' && byte <= '9'   ? byte - '0'
          : byte >= 'a' && byte <= 'f' ? byte - 'a' + 10
          : byte >= 'A' && byte <= 'F' ? byte - 'A' + 10
                                       : 16);
    }
  }
} digit_values;

static constexpr unsigned digit_value(char c) {
  return digit_values.of[static_cast<unsigned char>(c)];
}

// The bytes that end a dotted text: its terminating zero and white space,
// in a table so that the common end costs one load.
constexpr struct TextEnds {
  bool is[256];
  constexpr TextEnds() : is() {
    for (unsigned byte = 0; byte < 256; ++byte) {
      is[byte] = byte == 0 || is_space(static_cast<char>(byte));
    }
  }
} text_ends;

static constexpr bool ends_a_text(char c) {
  return text_ends.is[static_cast<unsigned char>(c)];
}

static constexpr unsigned decimal_value(char c) {
  return static_cast<unsigned char>(c) - 48U;  // above 9 for no digit
}

// The parts of a dotted text, read up to the first byte that continues none.
struct DottedParts {
  const char *end;   // where the reading stopped; null when refused
  uint32_t leading;  // the parts before the last, first highest, in place
  uint32_t last;     // the last part's value, any of 32 bits
  int dots;          // how many parts come before the last: 0 to 3
};

// How many digits of BASE always fit in 32 bits, leading zeros or not.
template <unsigned base>
constexpr int digits_that_fit = base == 8    ? 10
                                : base == 10 ? 9
                                             : 8;

template <unsigned base>
static constexpr unsigned digit_in(char c) {
  return base == 16 ? digit_value(c) : decimal_value(c);
}

// Reads the digits of one part in BASE up to the first byte that is no such
// digit, and returns where they end; null beyond 32 bits, however many
// leading zeros there are. The digits that always fit are read unrolled
// and unchecked, and each base is its own loop, so that it multiplies by a
// constant.
template <unsigned base>
[[gnu::always_inline]] static constexpr const char *read_digits(
    const char *text, uint32_t *value) {
  uint32_t read = 0;
#pragma GCC unroll 10
  for (int i = 0; i < digits_that_fit<base>; ++i) {
    const unsigned digit = digit_in<base>(text[i]);
    if (digit >= base) {
      *value = read;
      return text + i;
    }
    read = read * base + digit;
  }
  text += digits_that_fit<base>;
  uint64_t wide = read;
  for (unsigned digit = 0; (digit = digit_in<base>(*text)) < base; ++text) {
    wide = wide * base + digit;
    if (wide > UINT32_MAX) return nullptr;
  }
  *value = static_cast<uint32_t>(wide);
  return text;
}

// Reads one part, decimal, octal after a leading 0 or hexadecimal after 0x
// or 0X, and returns where it ends, or null when it is refused.
static constexpr const char *read_part(const char *text, uint32_t *value) {
  // A part starts with a digit: a sign, a blank, a dot or the end refuses.
  if (!is_digit(*text)) return nullptr;
  if (*text != '0') return read_digits<10>(text, value);
  ++text;
  // Only x and X are x with the lowercase bit set.
  if ((*text | 0x20) != 'x') return read_digits<8>(text, value);
  ++text;
  const char *end = read_digits<16>(text, value);
  // "0x" alone is no number.
  return end == text ? nullptr : end;
}

// One plain loop over the parts; each refusal says why.
[[gnu::always_inline]] static constexpr DottedParts read_dotted_parts(
    const char *text) {
  constexpr DottedParts refused{nullptr, 0, 0, 0};
  uint32_t leading = 0;
  // Unrolled, so that each part's place is a constant.
#pragma GCC unroll 4
  for (int dots = 0; dots < 4; ++dots) {
    uint32_t value = 0;
    text = read_part(text, &value);
    if (text == nullptr) return refused;
    if (*text != '.') return {text, leading, value, dots};
    // A fifth part, or a part before a dot that is no byte.
    if (dots == 3 || value > 255) return refused;
    leading |= value << (24 - 8 * dots);
    ++text;
  }
  return refused;  // never reached: the fourth part returns
}

// Whether the reading of PARTS ended where a dotted text may end.
static constexpr bool ends_text(const DottedParts &parts) {
  return ends_a_text(*parts.end);
}

// The value of PARTS read as a whole text, the last part filling the bytes
// that the others left; false when it does not fit them.
static constexpr bool fill_last_part(const DottedParts &parts,
                                     uint32_t *value) {
  const uint32_t room = UINT32_MAX >> (8 * parts.dots);
  if (parts.last > room) return false;
  *value = parts.leading | parts.last;
  return true;
}

// Reads TEXT, which must not be null, as inet_aton reads a dotted address.
[[gnu::always_inline]] static constexpr bool read_dotted(const char *text,
                                                         uint32_t *value) {
  const DottedParts parts = read_dotted_parts(text);
  return parts.end != nullptr && ends_text(parts) &&
         fill_last_part(parts, value);
}

// --- A shortcut for the texts that hosts write ----------------------------

// Canonical parts: decimal bytes without leading zeros ("0" itself is fine),
// separated by single dots, which every reading gives the same value. The
// shortcut reads them in one unrolled pass, and refuses, for the whole
// reading to take over, whatever else it meets: octal or hexadecimal parts,
// parts of four digits or above 255, or an end that it does not take.
struct CanonicalParts {
  const char *end;  // just past the last part read; null when refused
  uint32_t value;   // the parts, first part highest, zeros after them
  int count;        // how many parts were read, 1 to 4
};

// What may follow the parts: a network part ends at the rule's first slash,
// at its end or at a blank, and an address's parts end at its end or a
// blank.
enum class CanonicalText { network_part, address };

// Each kind is its own function with a single caller in the library, which
// every compiler inlines, however long it is.
template <CanonicalText kind>
static constexpr CanonicalParts read_canonical(const char *text) {
  constexpr CanonicalParts refused{nullptr, 0, 0};
  uint32_t value = 0;
  int count = 0;
  for (;;) {
    unsigned part = decimal_value(*text);
    if (part > 9) return refused;
    ++text;
    if (decimal_value(*text) <= 9) {
      if (part == 0) return refused;  // a leading zero makes a part octal
      part = part * 10 + decimal_value(*text++);
      if (decimal_value(*text) <= 9) {
        part = part * 10 + decimal_value(*text++);
        if (part > 255) return refused;
      }
    }
    value |= part << (24 - 8 * count);
    ++count;
    if (count == 4 || *text != '.') break;
    ++text;
  }
  const bool ends_well = kind == CanonicalText::address
                             ? ends_a_text(*text)
                             : *text == '/' || ends_a_text(*text);
  if (!ends_well) return refused;
  return {text, value, count};
}

// The value of canonical PARTS read as a whole address: of fewer than four,
// the last fills the bytes left, which its value, a byte, does as the lowest.
static constexpr uint32_t canonical_value(const CanonicalParts &parts) {
  if (parts.count == 4) return parts.value;
  const unsigned last_shift = 32 - 8 * static_cast<unsigned>(parts.count);
  const uint32_t last = (parts.value >> last_shift) & 0xffU;
  return (parts.value & ~(0xffU << last_shift)) | last;
}

}  // namespace netmask_dotted

#endif  // NETMASK_SRC_DOTTED_H
