// Copyright (c) 2026 The netmask authors. ISC License, see LICENSE.
//
// The lines that allow_netmask writes for a text it can't read, and the
// quoting of that text, shared with netmask-check so that the tool shows the
// very line the library writes, and with netmask.hpp, whose refusals hold
// it. A detail of the library, its companion and its tools.
#ifndef NETMASK_DETAIL_DIAGNOSTICS_H
#define NETMASK_DETAIL_DIAGNOSTICS_H

#include "namespace.h"

#include <stddef.h>

namespace netmask {
inline namespace NETMASK_INLINE_NAMESPACE {
namespace detail {
namespace diagnostics {

// Each line is START, the quoted text, END.
struct LineForm {
  const char *start;
  const char *end;
};

NETMASK_DETAIL_LINKAGE constexpr LineForm bad_length_line{
    "allow_netmask: can't interpret mask `",
    "': prefix length is not a number from 0 to 32\n"};
NETMASK_DETAIL_LINKAGE constexpr LineForm bad_network_line{
    "allow_netmask: can't interpret mask `", "' as an IPv4 address\n"};
NETMASK_DETAIL_LINKAGE constexpr LineForm bad_address_line{
    "allow_netmask: can't interpret address `", "' as an IPv4 address\n"};

// How a null pointer is quoted.
NETMASK_DETAIL_LINKAGE constexpr char null_text[] = "(null)";

// Control bytes and bytes above ASCII would let a rule or an address break
// the line or forge one, so they are quoted as \xNN; the backslash is doubled
// so that the quoting can be undone. Every other byte stands for itself. A
// table keeps the scan of long texts to one load and one test a byte.
NETMASK_DETAIL_LINKAGE constexpr struct PlainBytes {
  bool is[256];
  constexpr PlainBytes() : is() {
    for (unsigned byte = 0x20; byte <= 0x7e; ++byte) is[byte] = byte != '\\';
  }
} plain_bytes;

NETMASK_DETAIL_LINKAGE constexpr bool stands_for_itself(char c) {
  return plain_bytes.is[static_cast<unsigned char>(c)];
}

// Hands TEXT to SINK quoted, as runs of bytes that stand for themselves and
// the escapes between them: SINK.put(bytes, count) for each.
template <typename Sink>
NETMASK_DETAIL_LINKAGE void quote(const char *text, Sink &sink) {
  constexpr char hex_digits[] = "0123456789abcdef";
  for (;;) {
    const char *run = text;
    while (stands_for_itself(*text)) ++text;
    if (text != run) sink.put(run, static_cast<size_t>(text - run));
    const auto byte = static_cast<unsigned char>(*text);
    if (byte == '\0') return;
    if (byte == '\\') {
      sink.put("\\\\", 2);
    } else {
      const char escape[] = {'\\', 'x', hex_digits[byte >> 4],
                             hex_digits[byte & 0xfU]};
      sink.put(escape, sizeof escape);
    }
    ++text;
  }
}

}  // namespace diagnostics
}  // namespace detail
}  // namespace NETMASK_INLINE_NAMESPACE
}  // namespace netmask

#endif  // NETMASK_DETAIL_DIAGNOSTICS_H
