// Copyright (c) 2026 The netmask authors. ISC License, see LICENSE.
//
// Everything here but allow_netmask has internal linkage, so that the one
// function is the only global symbol of the archive as well as of the shared
// object. The unit uses nothing of the C++ runtime (no heap, exceptions, RTTI
// or library templates), so C hosts link it with a plain cc.

#include "netmask.h"

#include <errno.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "diagnostics.h"
#include "rule.h"

namespace {

using netmask_diagnostics::LineForm;

// A write of up to PIPE_BUF bytes to a pipe is never mixed with another
// process's write, so a line that fits goes out in one.
#ifdef PIPE_BUF
constexpr size_t atomic_write_size = PIPE_BUF;
#else
constexpr size_t atomic_write_size = _POSIX_PIPE_BUF;
#endif

// The signals that a failing write raises in the writing thread, each with
// the errno of the write that raised it.
struct WriteSignal {
  int number;
  int error;
};
constexpr WriteSignal write_signals[] = {{SIGPIPE, EPIPE}, {SIGXFSZ, EFBIG}};

sigset_t write_signal_set() {
  sigset_t set;
  sigemptyset(&set);
  for (const WriteSignal &signal : write_signals) {
    sigaddset(&set, signal.number);
  }
  return set;
}

// While a line is written, stderr is locked so that no other thread's line
// lands inside it; SIGPIPE and SIGXFSZ are blocked in this thread, so that a
// stderr whose reader has gone, or a file at its size limit, can't kill the
// host; and cancellation is off, so that a thread cancelled in the write
// can't leave stderr locked (the write itself ends at the host's first
// signal, so it delays a cancellation no longer than the host allows).
// Afterwards the host gets back all it had: its signal mask and cancel
// state, stderr's error indicator, errno, and every signal sent to it; only
// the one that the call's own write raised is taken back.
class QuietWrite {
 public:
  QuietWrite() : saved_errno_(errno) {
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &saved_cancel_state_);
    const sigset_t blocked = write_signal_set();
    pthread_sigmask(SIG_BLOCK, &blocked, &saved_mask_);
    sigpending(&pending_before_);
    flockfile(stderr);
    stream_had_error_ = ferror(stderr) != 0;
  }
  ~QuietWrite() {
    if (!stream_had_error_) clearerr(stderr);
    funlockfile(stderr);
    take_back_raised_signal();
    pthread_sigmask(SIG_SETMASK, &saved_mask_, nullptr);
    pthread_setcancelstate(saved_cancel_state_, nullptr);
    errno = saved_errno_;
  }
  QuietWrite(const QuietWrite &) = delete;
  QuietWrite &operator=(const QuietWrite &) = delete;

  void note_failed_write(int error) { failed_write_error_ = error; }

 private:
  // A write raises its signal at the writing thread, and a pending signal of
  // the thread is taken before one of the process, so one that another
  // thread or process sent meanwhile stays pending. One that was pending
  // before the call can't be told apart from the write's own, which merges
  // with a thread's, so then nothing is taken (see the manual's CAVEATS).
  void take_back_raised_signal() const {
    for (const WriteSignal &signal : write_signals) {
      if (failed_write_error_ != signal.error ||
          sigismember(&pending_before_, signal.number) == 1) {
        continue;
      }
      sigset_t only;
      sigemptyset(&only);
      sigaddset(&only, signal.number);
      const timespec no_wait{};
      sigtimedwait(&only, nullptr, &no_wait);
    }
  }

  int saved_errno_;
  int saved_cancel_state_ = PTHREAD_CANCEL_ENABLE;
  sigset_t saved_mask_{};
  sigset_t pending_before_{};
  bool stream_had_error_ = false;
  int failed_write_error_ = 0;
};

// Where the line goes. A stream with a descriptor (stderr as it starts, or
// as freopen left it) has what it holds flushed first, to keep the host's
// order, and then gets the line by write(2), so that a write that falls short
// ends the line: stdio would write the rest itself, into a file at its size
// limit or a pipe that has just filled. A socket gets send(2) with
// MSG_NOSIGNAL, and a pipe whose reader has gone nothing at all, so that
// neither raises SIGPIPE. A stream without a descriptor (fopencookie,
// fmemopen, open_memstream) gets the line through the stream.
class StderrSink {
 public:
  StderrSink() : descriptor_(fileno(stderr)) {
    if (descriptor_ < 0) return;
    struct stat status {};
    if (fstat(descriptor_, &status) == 0) {
      is_socket_ = S_ISSOCK(status.st_mode);
      if (S_ISFIFO(status.st_mode)) {
        pollfd pipe{descriptor_, POLLOUT, 0};
        reader_gone_ = poll(&pipe, 1, 0) == 1 && (pipe.revents & POLLERR) != 0;
      }
    }
    if (!reader_gone_ && fflush(stderr) != 0) error_ = errno;
  }

  bool can_write() const { return !reader_gone_ && error_ == 0; }
  int error() const { return error_; }

  // Writes all of BYTES, or notes why not: a short write fails too.
  void write_all(const char *bytes, size_t count) {
    if (!can_write()) return;
    errno = 0;  // a stream's short write need not set it
    const ssize_t written =
        descriptor_ < 0 ? static_cast<ssize_t>(fwrite(bytes, 1, count, stderr))
        : is_socket_    ? send(descriptor_, bytes, count, MSG_NOSIGNAL)
                        : write(descriptor_, bytes, count);
    if (written != static_cast<ssize_t>(count)) {
      error_ = errno != 0 ? errno : EIO;
    }
  }

 private:
  int descriptor_;
  bool is_socket_ = false;
  bool reader_gone_ = false;
  int error_ = 0;
};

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
