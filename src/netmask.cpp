// Copyright (c) 2026 The netmask authors. ISC License, see LICENSE.
//
// Everything here but allow_netmask has internal linkage, so that the one
// function is the only global symbol of the archive as well as of the shared
// object. The unit uses nothing of the C++ runtime (no heap, exceptions, RTTI
// or templates that instantiate), so C hosts link it with a plain cc.

#include "netmask.h"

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

constexpr std::size_t network_buffer_size = 256;
constexpr int host_prefix_length = 32;
constexpr const char null_text[] = "(null)";

const char *substitute_keyword(const char *mask) {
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

void report_prefix_length(const char *mask) {
  DiagnosticLine line;
  line.put("allow_netmask: can't interpret mask `");
  line.put_quoted(mask);
  line.put("': prefix length is not a number from 0 to 32\n");
}

void report_network(const char *network) {
  DiagnosticLine line;
  line.put("allow_netmask: can't interpret mask `");
  line.put_quoted(network);
  line.put("' as an IPv4 address\n");
}

void report_address(const char *address) {
  DiagnosticLine line;
  line.put("allow_netmask: can't interpret address `");
  line.put_quoted(address);
  line.put("' as an IPv4 address\n");
}

// --- Prefix length ---------------------------------------------------------

// The C locale's white space, as atoi skips it, whatever the host's locale.
bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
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
  while (is_space(*text)) ++text;
  const bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  if (!is_digit(*text)) return false;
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

struct NetworkBuffer {
  char text[network_buffer_size];
  std::size_t length;
};

// As strlcpy would: at most size - 1 bytes, always terminated, the rest cut.
void copy_bounded(NetworkBuffer *buffer, const char *source,
                  std::size_t source_length) {
  const std::size_t room = sizeof buffer->text - 1;
  const std::size_t length = source_length < room ? source_length : room;
  std::memcpy(buffer->text, source, length);
  buffer->text[length] = '\0';
  buffer->length = length;
}

// As snprintf into the room left would: a suffix that does not fit whole is
// cut short, and a full buffer takes nothing more.
void append_bounded(NetworkBuffer *buffer, const char *suffix) {
  const std::size_t room = sizeof buffer->text - 1 - buffer->length;
  std::size_t length = std::strlen(suffix);
  if (length > room) length = room;
  std::memcpy(buffer->text + buffer->length, suffix, length);
  buffer->length += length;
  buffer->text[buffer->length] = '\0';
}

// Abbreviated networks are completed at their end, so that "192.168" names
// 192.168.0.0 and not what inet_aton makes of it, 192.0.0.168.
void complete_network(NetworkBuffer *buffer) {
  int dots = 0;
  for (std::size_t i = 0; i < buffer->length; ++i) {
    if (buffer->text[i] == '.') ++dots;
  }
  for (; dots < 3; ++dots) append_bounded(buffer, ".0");
}

// --- Comparison ------------------------------------------------------------

// length is 1 to 32 here, so the shift is 0 to 31 and always defined.
bool same_leading_bits(in_addr network, in_addr address, int length) {
  const auto shift = static_cast<unsigned>(host_prefix_length - length);
  const std::uint32_t network_value = ntohl(network.s_addr);
  const std::uint32_t address_value = ntohl(address.s_addr);
  return (network_value >> shift) == (address_value >> shift);
}

}  // namespace

extern "C" int allow_netmask(const char *mask, const char *address) {
  if (mask == nullptr) {
    report_network(null_text);
    return 0;
  }

  const char *rule = substitute_keyword(mask);
  const std::size_t network_length = std::strcspn(rule, "/");
  int length = host_prefix_length;
  if (rule[network_length] == '/') {
    if (!read_prefix_length(rule + network_length + 1, &length)) {
      report_prefix_length(mask);
      return 0;
    }
    if (length == 0) return 1;
  }

  NetworkBuffer network;
  copy_bounded(&network, rule, network_length);
  complete_network(&network);

  in_addr network_address{};
  if (inet_aton(network.text, &network_address) == 0) {
    report_network(network.text);
    return 0;
  }
  in_addr tested_address{};
  if (address == nullptr || inet_aton(address, &tested_address) == 0) {
    report_address(address == nullptr ? null_text : address);
    return 0;
  }
  return same_leading_bits(network_address, tested_address, length) ? 1 : 0;
}
