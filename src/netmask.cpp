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

#include "diagnostics.h"
#include "rule.h"
#ifdef _WIN32
#include "windows_stderr.h"
#else
#include "posix_stderr.h"
#endif

namespace {

using netmask_diagnostics::LineForm;
using netmask_stderr::atomic_write_size;
using netmask_stderr::QuietWrite;
using netmask_stderr::StderrSink;

// Collects a line on the stack and hands it to the sink in as few writes as
// the buffer allows: one for a line of up to atomic_write_size bytes. The
// first write that fails or falls short ends the line, so what reaches
// stderr is the whole line or a beginning of it, never a line with a piece
// missing. A write that a signal interrupts is not tried again, so a call
// returns after the host's first signal.
class DiagnosticLine {
 public:
  // The buffer is left as it is: see buffer_.
  // cppcheck-suppress uninitMemberVar
  explicit DiagnosticLine(StderrSink *sink) : sink_(sink) {}

  void put(const char *bytes, size_t count) {
    if (count <= sizeof buffer_ - used_) {
      memcpy(buffer_ + used_, bytes, count);
      used_ += count;
    } else {
      put_across_writes(bytes, count);
    }
  }
  void put(const char *text) { put(text, strlen(text)); }
  void finish() { write_out(); }

 private:
  // Out of line, so that the common put stays small enough to inline.
  [[gnu::noinline]] void put_across_writes(const char *bytes, size_t count) {
    while (count > 0 && sink_->can_write()) {
      if (used_ == sizeof buffer_) write_out();
      const size_t room = sizeof buffer_ - used_;
      const size_t taken = count < room ? count : room;
      memcpy(buffer_ + used_, bytes, taken);
      used_ += taken;
      bytes += taken;
      count -= taken;
    }
  }

  void write_out() {
    if (used_ > 0) sink_->write_all(buffer_, used_);
    used_ = 0;
  }

  StderrSink *sink_;
  // Only the first used_ bytes are ever read, so the buffer needs no value
  // to start with, and clearing 4 KiB would cost every failing call.
  // cppcheck-suppress uninitMemberVarPrivate
  char buffer_[atomic_write_size];
  size_t used_ = 0;
};

// Failures are rare, and kept out of line so that the call's own frame holds
// no line buffer. Returns allow_netmask's answer, 0, so that callers end in
// it.
[[gnu::noinline]] int report(const LineForm &form, const char *text) {
  QuietWrite quiet;
  StderrSink sink;
  DiagnosticLine line(&sink);
  line.put(form.start);
  netmask_diagnostics::quote(text, line);
  line.put(form.end);
  line.finish();
  quiet.note_failed_write(sink.error());
  return 0;
}

// What a text that is no address answers: 0, with the address line.
struct NoAddress {
  int operator()(const char *address) const {
    return report(netmask_diagnostics::bad_address_line, address);
  }
};

// The end of every call that gets that far. Each path of allow_netmask ends
// in a call, so that it needs none of its registers saved.
inline int answer_address(uint32_t network, int length, const char *address) {
  if (address == nullptr) {
    return report(netmask_diagnostics::bad_address_line,
                  netmask_diagnostics::null_text);
  }
  return netmask_rule::answer_address(network, length, address, NoAddress{});
}

// The line quotes the completed network, which only a failing call needs.
[[gnu::noinline]] int report_bad_network(
    const netmask_rule::RuleReading &rule) {
  netmask_rule::NetworkBuffer network;
  netmask_rule::complete_network_part(rule, &network);
  return report(netmask_diagnostics::bad_network_line, network.text);
}

// The answer for a rule as read. Inlined into each way of reading, so that
// the common one keeps its reading in registers.
struct Answer {
  const char *mask;
  const char *address;

  [[gnu::always_inline]] int operator()(
      const netmask_rule::RuleReading &rule) const {
    using netmask_rule::RuleKind;
    // Networks first: the answer that most calls need.
    if (rule.kind == RuleKind::network) {
      return answer_address(rule.network, rule.length, address);
    }
    if (rule.kind == RuleKind::allows_all) return 1;
    if (rule.kind == RuleKind::bad_length) {
      return report(netmask_diagnostics::bad_length_line, mask);
    }
    return report_bad_network(rule);
  }
};

}  // namespace

extern "C" int allow_netmask(const char *mask, const char *address) {
  if (mask == nullptr) {
    return report(netmask_diagnostics::bad_network_line,
                  netmask_diagnostics::null_text);
  }
  return netmask_rule::use_rule(mask, Answer{mask, address});
}
