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

// A byte's value as a decimal digit: above 9 for any other byte.
static constexpr unsigned decimal_value(char c) {
  return static_cast<unsigned char>(c) - 48U;
}

static constexpr bool is_digit(char c) {
  return decimal_value(c) <= 9;
}

// The bytes that end a reading of parts: a dotted text ends at its
// terminating zero or at white space, and a network part at its slash too.
enum Stop : unsigned char { no_stop = 0, text_end = 1, slash = 2 };
constexpr struct Stops {
  unsigned char of[256];
  constexpr Stops() : of() {
    for (unsigned byte = 0; byte < 256; ++byte) {
      const char c = static_cast<char>(byte);
      of[byte] = c == '\0' || is_space(c) ? text_end
                 : c == '/'               ? slash
                                          : no_stop;
    }
  }
} stops;

static constexpr unsigned stop_at(char c) {
  return stops.of[static_cast<unsigned char>(c)];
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
  const char *end;   // where the reading stopped; null when refused
  uint32_t leading;  // the parts before the last, first highest, in place
  uint32_t last;     // the last part's value, any of 32 bits
  // What follows from how many parts come before the last, kept so that
  // where that is a constant, so are these: the most the last part may be
  // as the end of a whole text, and the parts with zero parts after them,
  // up to four, the last a byte.
  uint32_t room;
  uint32_t with_zeros;
  unsigned stop;  // stop_at(*end): text_end, slash or no_stop
};

static constexpr DottedParts parts_up_to(const char *end, uint32_t leading,
                                         uint32_t last, int dots,
                                         unsigned stop) {
  return {end,
          leading,
          last,
          UINT32_MAX >> (8 * dots),
          leading | last << (24 - 8 * dots),
          stop};
}

constexpr DottedParts refused_parts{nullptr, 0, 0, 0, 0, no_stop};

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

// Where the general reading takes over from the fast path: at the part
// that starts at TEXT, with DOTS parts before it, whose value is LEADING.
struct Resume {
  const char *text;
  uint32_t leading;
  int dots;
};

// The fast path: the parts that hosts write, of one to three decimal digits
// without a leading zero, read in one pass with each part's place a
// constant; a part before a dot is a byte, and a last part may fill more.
// Returns false at a part of any other form, for the general reading to go
// on: from that part, where a leading zero makes it octal or hexadecimal,
// with RESUME set to it, or else from the start (a fourth digit, an x
// after a lone 0, and what only the end of a text can be are checked there,
// once). A text that no reading can take it refuses itself.
static constexpr bool read_byte_parts(const char *text, DottedParts *parts,
                                      Resume *resume, PartsLayout *layout) {
  // Each byte is tested as a digit value, so that a part's end needs no
  // second copy of it: the dot's value is what a dot minus '0' wraps to.
  constexpr unsigned dot = decimal_value('.');
  uint32_t leading = 0;
  unsigned next = decimal_value(*text);
  // Unrolled, so that each part's place is a constant: 5 instructions a
  // pair of the hosts' workload with gcc 12.
#pragma GCC unroll 4
  for (int dots = 0; dots < 4; ++dots) {
    const char *begin = text;
    unsigned part = next;
    // No digit where a part must start: refused by any reading.
    if (part > 9) {
      *parts = refused_parts;
      return true;
    }
    next = decimal_value(*++text);
    if (next <= 9) {
      if (part == 0) {
        *resume = {text - 1, leading, dots};
        return false;
      }
      part = part * 10 + next;
      next = decimal_value(*++text);
      if (next <= 9) {
        part = part * 10 + next;
        next = decimal_value(*++text);
        // A part before a dot is a byte in any reading.
        if (part > 255 && next == dot) {
          *parts = refused_parts;
          return true;
        }
      }
    }
    if (next != dot) {
      const unsigned stop = stop_at(*text);
      if (stop == no_stop) return false;
      note_part(layout, dots, begin, text, Base::decimal, part);
      *parts = parts_up_to(text, leading, part, dots, stop);
      return true;
    }
    note_part(layout, dots, begin, text, Base::decimal, part);
    // A fifth part: refused by any reading.
    if (dots == 3) {
      *parts = refused_parts;
      return true;
    }
    leading |= part << (24 - 8 * dots);
    next = decimal_value(*++text);
  }
  return true;  // never reached: a fourth part returns
}

// One plain loop over the parts, from where RESUME says; each refusal says
// why. LAYOUT, when not null, gets each part that was read.
static constexpr DottedParts read_any_parts(const Resume &resume,
                                            PartsLayout *layout) {
  const char *text = resume.text;
  uint32_t leading = resume.leading;
  for (int dots = resume.dots;; ++dots) {
    uint32_t value = 0;
    Base base = Base::decimal;
    const char *end = read_part(text, &value, &base);
    // No digit where a part must start, or a part beyond 32 bits.
    if (end == nullptr) return refused_parts;
    note_part(layout, dots, text, end, base, value);
    if (*end != '.') {
      return parts_up_to(end, leading, value, dots, stop_at(*end));
    }
    // A fifth part, or a part before a dot that is no byte.
    if (dots == 3 || value > 255) return refused_parts;
    leading |= value << (24 - 8 * dots);
    text = end + 1;
  }
}

// Reads the parts of TEXT: by the fast path, and by the general reading
// from where the fast path left it. Called for both texts, and inlined
// into each, so that the library's null layout costs nothing: 29
// instructions a pair of the hosts' workload with clang 14, which else
// keeps one copy.
[[gnu::always_inline]] static constexpr DottedParts read_dotted_parts(
    const char *text, PartsLayout *layout = nullptr) {
  DottedParts parts = refused_parts;
  Resume resume{text, 0, 0};
  if (read_byte_parts(text, &parts, &resume, layout)) return parts;
  return read_any_parts(resume, layout);
}

// The value of PARTS read as a whole text, the last part filling the bytes
// that the others left; false when it does not fit them.
static constexpr bool fill_last_part(const DottedParts &parts,
                                     uint32_t *value) {
  if (parts.last > parts.room) return false;
  *value = parts.leading | parts.last;
  return true;
}

// The value of PARTS followed by zero parts up to four, each of them a
// byte; false when the last is none.
static constexpr bool fill_zero_parts(const DottedParts &parts,
                                      uint32_t *value) {
  if (parts.last > 255) return false;
  *value = parts.with_zeros;
  return true;
}

// Reads TEXT, which must not be null, as inet_aton reads a dotted address.
static constexpr bool read_dotted(const char *text, uint32_t *value) {
  const DottedParts parts = read_dotted_parts(text);
  return parts.stop == text_end && fill_last_part(parts, value);
}

}  // namespace netmask_dotted

#endif  // NETMASK_SRC_DOTTED_H
