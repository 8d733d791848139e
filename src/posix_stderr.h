// Copyright (c) 2026 The netmask authors. ISC License, see LICENSE.
//
// How a failing call writes its line on a POSIX host: QuietWrite holds what
// the host must get back, and StderrSink writes to stderr's descriptor.
// Private to netmask.cpp.
#ifndef NETMASK_SRC_POSIX_STDERR_H
#define NETMASK_SRC_POSIX_STDERR_H

#include <errno.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stddef.h>
#include <stdio.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace netmask_stderr {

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

static sigset_t write_signal_set() {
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

}  // namespace netmask_stderr

#endif  // NETMASK_SRC_POSIX_STDERR_H
