// Copyright (c) 2026 The netmask authors. ISC License, see LICENSE.
//
// Everything here but allow_netmask has internal linkage, so that the one
// function is the only global symbol of the archive as well as of the shared
// object. The unit uses nothing of the C++ runtime (no heap, exceptions, RTTI
// or library templates), so C hosts link it with a plain cc.

#include "netmask.h"

#include "canonical_parts.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

struct Keyword {
  const char *name;
  const char *replacement;
};

constexpr Keyword keywords[] = {
    {"any", "0/0"},
    {"all", "0/0"},
    {"none", "0/32"},
    {nullptr, nullptr},
};

// A second build for the benchmarks leaves every conversion to inet_aton.
#ifdef NETMASK_PLATFORM_CONVERSION_ONLY
constexpr bool read_canonical_texts = false;
#else
constexpr bool read_canonical_texts = true;
#endif

constexpr std::size_t network_buffer_size = 256;
constexpr int host_prefix_length = 32;
constexpr const char null_text[] = "(null)";

// The first bytes of the keywords, taken from the table, settle most texts
// before the table is searched.
constexpr struct KeywordStarts {
  bool has[256];
  constexpr KeywordStarts() : has() {
    for (const Keyword *keyword = keywords; keyword->name != nullptr;
         ++keyword) {
      has[static_cast<unsigned char>(keyword->name[0])] = true;
    }
  }
} keyword_starts;

const char *substitute_keyword(const char *mask) {
  if (!keyword_starts.has[static_cast<unsigned char>(mask[0])]) return mask;
  for (const Keyword *keyword = keywords; keyword->name != nullptr; ++keyword) {
    if (std::strcmp(mask, keyword->name) == 0) return keyword->replacement;
  }
  return mask;
}

// --- Diagnostics -----------------------------------------------------------

// Collects a line in chunks on the stack and writes it with stderr locked, so
// that no other thread's line lands inside it, however long the quoted text.
class DiagnosticLine {
 public:
  DiagnosticLine() { flockfile(stderr); }
  ~DiagnosticLine() {
    flush();
    funlockfile(stderr);
  }
  DiagnosticLine(const DiagnosticLine &) = delete;
  DiagnosticLine &operator=(const DiagnosticLine &) = delete;

  void put(const char *text) {
    for (; *text != '\0'; ++text) put_byte(*text);
  }

  // Control bytes and bytes above ASCII would let a rule or an address break
  // the line or forge one, so they are quoted as \xNN; the backslash is
  // doubled so that the quoting can be undone.
  void put_quoted(const char *text) {
    for (; *text != '\0'; ++text) {
      const auto byte = static_cast<unsigned char>(*text);
      if (byte == '\\') {
        put_byte('\\');
        put_byte('\\');
      } else if (byte >= 0x20 && byte <= 0x7e) {
        put_byte(*text);
      } else {
        static constexpr char hex_digits[] = "0123456789abcdef";
        put_byte('\\');
        put_byte('x');
        put_byte(hex_digits[byte >> 4]);
        put_byte(hex_digits[byte & 0xf]);
      }
    }
  }

 private:
  void put_byte(char byte) {
    if (used_ == sizeof chunk_) flush();
    chunk_[used_++] = byte;
  }

  // A diagnostic that can't be written has nowhere better to go; the answer
  // is 0 either way.
  void flush() {
    (void)std::fwrite(chunk_, 1, used_, stderr);
    used_ = 0;
  }

  char chunk_[512]{};
  std::size_t used_ = 0;
};

// Failures are rare, and kept out of line so that the call's own frame holds
// only the working buffer.
[[gnu::cold, gnu::noinline]] void report_prefix_length(const char *mask) {
  DiagnosticLine line;
  line.put("allow_netmask: can't interpret mask `");
  line.put_quoted(mask);
  line.put("': prefix length is not a number from 0 to 32\n");
}

[[gnu::cold, gnu::noinline]] void report_network(const char *network) {
  DiagnosticLine line;
  line.put("allow_netmask: can't interpret mask `");
  line.put_quoted(network);
  line.put("' as an IPv4 address\n");
}

[[gnu::cold, gnu::noinline]] void report_address(const char *address) {
  DiagnosticLine line;
  line.put("allow_netmask: can't interpret address `");
  line.put_quoted(address);
  line.put("' as an IPv4 address\n");
}

// --- Prefix length ---------------------------------------------------------

// The C locale's white space, as atoi skips it, whatever the host's locale:
// the blank, and \t \n \v \f \r, which are consecutive.
bool is_space(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Reads the length as atoi does, but fails where atoi would give a length that
// the rule never meant: no digits at all (which atoi reads as 0, allowing
// everyone), or a value outside 0 to 32 (including one beyond int, where atoi
// is undefined). The value can only grow with each digit, so stopping above 32
// both rejects it and avoids overflow.
bool read_prefix_length(const char *text, int *length) {
  bool negative = false;
  if (!is_digit(*text)) {
    while (is_space(*text)) ++text;
    negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    if (!is_digit(*text)) return false;
  }
  int value = 0;
  for (; is_digit(*text); ++text) {
    value = value * 10 + (*text - '0');
    if (value > host_prefix_length) return false;
  }
  if (negative && value != 0) return false;
  *length = value;
  return true;
}

// --- Network part ----------------------------------------------------------

// The network part as the working buffer holds it: the text before the first
// slash, cut to 255 bytes as strlcpy would cut it, then completed in place.
struct NetworkBuffer {
  char text[network_buffer_size];
  std::size_t length;
  int dots;
};

// What the scan of a network part needs to know of a byte. A table keeps the
// per-byte work to one load and one test.
enum ByteKind : unsigned char { other_byte = 0, dot_byte = 1, end_byte = 2 };

constexpr struct ByteKinds {
  ByteKind of[256];
  constexpr ByteKinds() : of() {
    of[static_cast<unsigned char>('.')] = dot_byte;
    of[static_cast<unsigned char>('/')] = end_byte;
    of[0] = end_byte;
  }
} byte_kinds;

ByteKind kind_of(char c) {
  return byte_kinds.of[static_cast<unsigned char>(c)];
}

// Copies the network part in the same pass that looks for the slash; bytes
// beyond the cut are passed over, not kept. Returns where the network part
// ends in the rule: at its first slash, or at its end.
const char *copy_network_part(const char *rule, NetworkBuffer *buffer) {
  constexpr std::size_t room = sizeof buffer->text - 1;
  std::size_t length = 0;
  int dots = 0;
  for (ByteKind kind;
       length < room && (kind = kind_of(rule[length])) != end_byte; ++length) {
    buffer->text[length] = rule[length];
    dots += kind;
  }
  buffer->text[length] = '\0';
  buffer->length = length;
  buffer->dots = dots;
  const char *cursor = rule + length;
  while (kind_of(*cursor) != end_byte) ++cursor;
  return cursor;
}

// Abbreviated networks are completed at their end, so that "192.168" names
// 192.168.0.0 and not what inet_aton makes of it, 192.0.0.168. Each ".0" is
// written as snprintf into the room left would write it: a suffix that does
// not fit whole is cut short, and a full buffer takes nothing more.
void complete_network(NetworkBuffer *buffer) {
  constexpr std::size_t room = sizeof buffer->text - 1;
  std::size_t length = buffer->length;
  for (int dots = buffer->dots; dots < 3; ++dots) {
    if (length < room) buffer->text[length++] = '.';
    if (length < room) buffer->text[length++] = '0';
  }
  buffer->text[length] = '\0';
  buffer->length = length;
}

// --- Conversion and comparison ---------------------------------------------

bool convert_with_inet_aton(const char *text, std::uint32_t *value) {
  in_addr address{};
  if (inet_aton(text, &address) == 0) return false;
  *value = ntohl(address.s_addr);
  return true;
}

// The rule's network part, split from its length. A canonical one is read at
// once: its completed text is a canonical quad of the same parts with zeros
// after them. Any other is copied to the working buffer, to be completed and
// converted once the length has been read.
struct SplitRule {
  const char *network_end;  // the first slash, or the end of the rule
  bool network_read;
  std::uint32_t network_value;
};

SplitRule split_rule(const char *rule, NetworkBuffer *buffer) {
  if (read_canonical_texts) {
    const CanonicalParts parts = read_canonical_parts(rule);
    if (parts.end != nullptr && (*parts.end == '/' || *parts.end == '\0')) {
      return {parts.end, true, parts.value};
    }
  }
  return {copy_network_part(rule, buffer), false, 0};
}

// The address is never completed, so only a whole canonical quad is read
// here; inet_aton reads anything else, a lone number included.
bool read_address(const char *text, std::uint32_t *value) {
  if (read_canonical_texts) {
    const CanonicalParts parts = read_canonical_parts(text);
    if (parts.end != nullptr && *parts.end == '\0' && parts.count == 4) {
      *value = parts.value;
      return true;
    }
  }
  return convert_with_inet_aton(text, value);
}

// length is 1 to 32 here, so the shift is 0 to 31 and always defined.
bool same_leading_bits(std::uint32_t network, std::uint32_t address,
                       int length) {
  const auto shift = static_cast<unsigned>(host_prefix_length - length);
  return (network >> shift) == (address >> shift);
}

}  // namespace

extern "C" int allow_netmask(const char *mask, const char *address) {
  if (mask == nullptr) {
    report_network(null_text);
    return 0;
  }

  NetworkBuffer network;
  SplitRule rule = split_rule(substitute_keyword(mask), &network);
  int length = host_prefix_length;
  if (*rule.network_end == '/') {
    if (!read_prefix_length(rule.network_end + 1, &length)) {
      report_prefix_length(mask);
      return 0;
    }
    if (length == 0) return 1;
  }
  if (!rule.network_read) {
    complete_network(&network);
    if (!convert_with_inet_aton(network.text, &rule.network_value)) {
      report_network(network.text);
      return 0;
    }
  }

  std::uint32_t address_value = 0;
  if (address == nullptr || !read_address(address, &address_value)) {
    report_address(address == nullptr ? null_text : address);
    return 0;
  }
  return same_leading_bits(rule.network_value, address_value, length) ? 1 : 0;
}
