// Copyright (c) 2026 The netmask authors. ISC License, see LICENSE.
//
// Everything here but allow_netmask has internal linkage, so that the one
// function is the only global symbol of the archive as well as of the shared
// object. The unit uses nothing of the C++ runtime (no heap, exceptions, RTTI
// or library templates), so C hosts link it with a plain cc.

#include "netmask.h"

#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "diagnostics.h"
#include "rule.h"

namespace {

using netmask_diagnostics::LineForm;

// A write of up to PIPE_BUF bytes to a pipe is never mixed with another
// process's write, so a line that fits goes out in one.
#ifdef PIPE_BUF
constexpr std::size_t atomic_write_size = PIPE_BUF;
#else
constexpr std::size_t atomic_write_size = _POSIX_PIPE_BUF;
#endif

// A host may time out a stuck write with a signal; after this many
// interruptions the line ends where it is.
constexpr int interrupted_write_retries = 3;

sigset_t sigpipe_only() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  return set;
}

bool sigpipe_pending() {
  sigset_t pending;
  sigpending(&pending);
  return sigismember(&pending, SIGPIPE) == 1;
}

// While a line is written, stderr is locked so that no other thread's line
// lands inside it, and SIGPIPE is blocked in this thread, so that a stderr
// whose reader has gone can't kill the host. Afterwards the host gets back
// what it had: its signal mask, a SIGPIPE that was pending before (but not
// one that the write raised), stderr's error indicator and errno.
class QuietWrite {
 public:
  QuietWrite() : saved_errno_(errno) {
    const sigset_t sigpipe = sigpipe_only();
    pthread_sigmask(SIG_BLOCK, &sigpipe, &saved_mask_);
    sigpipe_was_pending_ = sigpipe_pending();
    flockfile(stderr);
    stream_had_error_ = ferror(stderr) != 0;
  }
  ~QuietWrite() {
    if (!stream_had_error_) clearerr(stderr);
    funlockfile(stderr);
    // Only a write that failed can have raised SIGPIPE.
    if (write_failed_ && !sigpipe_was_pending_ && sigpipe_pending()) {
      const sigset_t sigpipe = sigpipe_only();
      const timespec no_wait{};
      sigtimedwait(&sigpipe, nullptr, &no_wait);
    }
    pthread_sigmask(SIG_SETMASK, &saved_mask_, nullptr);
    errno = saved_errno_;
  }
  QuietWrite(const QuietWrite &) = delete;
  QuietWrite &operator=(const QuietWrite &) = delete;

  void note_failed_write() { write_failed_ = true; }

 private:
  int saved_errno_;
  sigset_t saved_mask_{};
  bool sigpipe_was_pending_ = false;
  bool stream_had_error_ = false;
  bool write_failed_ = false;
};

// Collects a line on the stack and hands it to stderr in as few writes as
// the buffer allows: one for a line of up to atomic_write_size bytes. The
// first write that fails ends the line, so what reaches stderr is the whole
// line or a beginning of it, never a line with a piece missing.
class DiagnosticLine {
 public:
  void put(const char *bytes, std::size_t count) {
    if (count <= sizeof buffer_ - used_) {
      std::memcpy(buffer_ + used_, bytes, count);
      used_ += count;
    } else {
      put_across_writes(bytes, count);
    }
  }
  void put(const char *text) { put(text, std::strlen(text)); }
  void finish() { write_out(); }
  bool failed() const { return failed_; }

 private:
  // Out of line, so that the common put stays small enough to inline.
  [[gnu::noinline]] void put_across_writes(const char *bytes,
                                           std::size_t count) {
    while (count > 0 && !failed_) {
      if (used_ == sizeof buffer_) write_out();
      const std::size_t room = sizeof buffer_ - used_;
      const std::size_t taken = count < room ? count : room;
      std::memcpy(buffer_ + used_, bytes, taken);
      used_ += taken;
      bytes += taken;
      count -= taken;
    }
  }

  void write_out() {
    std::size_t written = 0;
    int interruptions = 0;
    while (!failed_ && written < used_) {
      errno = 0;  // a short write need not set it
      written += std::fwrite(buffer_ + written, 1, used_ - written, stderr);
      if (written == used_) break;
      if (errno == EINTR && interruptions++ < interrupted_write_retries) {
        clearerr(stderr);
      } else {
        failed_ = true;
      }
    }
    used_ = 0;
  }

  // Only the first used_ bytes are ever read, so the buffer needs no value
  // to start with, and clearing 4 KiB would cost every failing call.
  // cppcheck-suppress uninitMemberVarPrivate
  char buffer_[atomic_write_size];
  std::size_t used_ = 0;
  bool failed_ = false;
};

// Failures are rare, and kept out of line so that the call's own frame holds
// no line buffer. Returns allow_netmask's answer, 0, so that callers end in
// it.
[[gnu::noinline]] int report(const LineForm &form, const char *text) {
  QuietWrite quiet;
  DiagnosticLine line;
  line.put(form.start);
  netmask_diagnostics::quote(text, line);
  line.put(form.end);
  line.finish();
  if (line.failed()) quiet.note_failed_write();
  return 0;
}

// The end of every call that gets that far. Each path of allow_netmask ends
// in a call, so that it needs none of its registers saved.
inline int answer_address(uint32_t network, int length, const char *address) {
  if (address == nullptr) {
    return report(netmask_diagnostics::bad_address_line,
                  netmask_diagnostics::null_text);
  }
  const netmask_rule::Placement placement =
      netmask_rule::place_address(network, length, address);
  if (placement == netmask_rule::Placement::no_address) {
    return report(netmask_diagnostics::bad_address_line, address);
  }
  return static_cast<int>(placement);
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
