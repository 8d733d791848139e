// Copyright (c) 2026 The netmask authors. ISC License, see LICENSE.
//
// Everything here but allow_netmask has internal linkage or is hidden, so
// that the one function is the only global symbol of the archive as well as
// of the shared object or DLL. The unit uses nothing of the C++ runtime (no
// heap, exceptions, RTTI or library templates), so C hosts link it with a plain
// cc.

#include "netmask.h"

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

// The reading, at internal linkage here: see netmask/detail/namespace.h.
#define NETMASK_DETAIL_LINKAGE static
#include "netmask/detail/canonical.h"
#include "netmask/detail/diagnostics.h"
#include "netmask/detail/inlining.h"
#include "netmask/detail/rule.h"
#ifdef _WIN32
#include "windows_stderr.h"
#else
#include "posix_stderr.h"
#endif

namespace {

using netmask::detail::diagnostics::LineForm;
using netmask_stderr::line_buffer_size;
using netmask_stderr::Stderr;

// Collects a line on the stack and hands it to stderr in pieces of the
// buffer's size, as fprintf would: one write for a line that fits. A line of
// several pieces holds stderr from its first to its last, and the first
// piece that does not go whole ends it, as it ends fprintf's.
class DiagnosticLine {
 public:
  // The buffer is left as it is: see buffer_.
  // cppcheck-suppress uninitMemberVar
  explicit DiagnosticLine(Stderr *out) : out_(out) {}

  void put(const char *bytes, size_t count) {
    if (count <= line_buffer_size - used_) {
      memcpy(buffer_ + used_, bytes, count);
      used_ += count;
    } else {
      put_across_writes(bytes, count);
    }
  }
  void put(const char *text) { put(text, strlen(text)); }
  void finish() { write_out(); }

 private:
  // A buffered stream takes a long run whole, as it takes fprintf's %s, and
  // writes it in as few writes; an unbuffered one gets the pieces that
  // fprintf's own buffer would give it.
  NETMASK_OUT_OF_LINE void put_across_writes(const char *bytes, size_t count) {
    out_->hold();
    if (out_->is_buffered()) {
      write_out();
      out_->write(bytes, count);
      return;
    }
    while (count > 0 && out_->can_write()) {
      if (used_ == line_buffer_size) write_out();
      const size_t room = line_buffer_size - used_;
      const size_t taken = count < room ? count : room;
      memcpy(buffer_ + used_, bytes, taken);
      used_ += taken;
      bytes += taken;
      count -= taken;
    }
  }

  // A quoted line holds no zero byte, so the stream gets it as a string.
  void write_out() {
    buffer_[used_] = '\0';
    if (used_ > 0) out_->write(buffer_);
    used_ = 0;
  }

  Stderr *out_;
  // Only the first used_ bytes are ever read, so the buffer needs no value
  // to start with, and clearing it would cost every failing call. One byte
  // more ends the text.
  // cppcheck-suppress uninitMemberVarPrivate
  char buffer_[line_buffer_size + 1];
  size_t used_ = 0;
};

// Returns allow_netmask's answer, 0.
NETMASK_OUT_OF_LINE int report(const LineForm &form, const char *text) {
  Stderr out;
  DiagnosticLine line(&out);
  line.put(form.start);
  netmask::detail::diagnostics::quote(text, line);
  line.put(form.end);
  line.finish();
  return 0;
}

// The mask line quotes the completed network part, which only a failing
// call needs.
NETMASK_OUT_OF_LINE int report_bad_network(const char *text,
                                           const char *network_end) {
  netmask::detail::rule::NetworkBuffer network;
  netmask::detail::rule::complete_network_part(text, network_end, &network);
  return report(netmask::detail::diagnostics::bad_network_line, network.text);
}

// The general reading of an address that the accelerator declined, under a
// rule of NETWORK and LENGTH, 1 to 32.
NETMASK_OUT_OF_LINE int answer_declined_address(uint32_t network, int length,
                                                const char *address) {
  uint32_t value = 0;
  if (!netmask::detail::rule::read_address(address, &value)) {
    return report(netmask::detail::diagnostics::bad_address_line, address);
  }
  return netmask::detail::rule::same_leading_bits(network, value, length) ? 1
                                                                          : 0;
}

// The second step: the address under a rule read, by the accelerator or,
// where it declines, the general reading. Each way out is a return of
// another call's answer, so that the common call keeps no frame. Both ways
// of reading the rule end in it, and it is inlined into each.
NETMASK_IN_LINE int answer_address(uint32_t network, int length,
                                   const char *address) {
  using netmask::detail::diagnostics::bad_address_line;
  // Length 0 allows every address, which is then not read.
  if (length == 0) return 1;
  if (address == nullptr) {
    return report(bad_address_line, netmask::detail::diagnostics::null_text);
  }
  uint32_t value = 0;
  if (!netmask::detail::canonical::read_quad_address(address, &value)) {
    return answer_declined_address(network, length, address);
  }
  return netmask::detail::rule::same_leading_bits(network, value, length) ? 1
                                                                          : 0;
}

// The general reading of a rule that the accelerator declined, TEXT being
// MASK or its keyword's replacement; then the second step.
NETMASK_OUT_OF_LINE int answer_declined_rule(const char *mask, const char *text,
                                             const char *address) {
  using netmask::detail::rule::RuleKind;
  const netmask::detail::rule::RuleReading rule =
      netmask::detail::rule::read_network_rule(text);
  switch (rule.kind) {
    case RuleKind::allows_all:
      return 1;  // the address is never read
    case RuleKind::bad_length:
      return report(netmask::detail::diagnostics::bad_length_line, mask);
    case RuleKind::bad_network:
      return report_bad_network(rule.text, rule.network_end);
    case RuleKind::network:
      break;
  }
  return answer_address(rule.network, rule.length, address);
}

}  // namespace

// Two steps, each by the accelerator or, where it declines, by the general
// reading of that text alone from its start: the rule, and unless its
// length is 0, the address.
extern "C" int allow_netmask(const char *mask, const char *address) {
  if (mask == nullptr) {
    return report(netmask::detail::diagnostics::bad_network_line,
                  netmask::detail::diagnostics::null_text);
  }
  const char *text = netmask::detail::rule::expand_keyword(mask);
  uint32_t network = 0;
  int length = 0;
  if (!netmask::detail::canonical::read_quad_rule(text, &network, &length)) {
    return answer_declined_rule(mask, text, address);
  }
  return answer_address(network, length, address);
}
