// Copyright (c) 2026 The netmask authors. ISC License, see LICENSE.
//
// How a failing call writes its line on a POSIX host: Stderr holds stderr
// for the line, writes it, and gives the host back what it had. Private to
// netmask.cpp.
//
// A plain fprintf is the baseline, and the line differs from it only where
// fprintf would harm the host:
//   - what the host's stream holds goes out first, by the stream itself: a
//     line after bytes of the host's goes through the stream as fprintf's
//     would, so nothing of the host's is ever flushed, dropped or reordered
//     by the call;
//   - otherwise the line goes straight to the descriptor, so that the
//     stream and its indicators are as the host left them, and it raises no
//     signal: a socket gets send with MSG_NOSIGNAL, a regular file no more
//     than the room that RLIMIT_FSIZE leaves, and a pipe its write with
//     SIGPIPE blocked in the thread, the one signal that such a write raises
//     taken back when it did;
//   - a write that a signal cuts short does not wait again: the rest of the
//     line, or a newline that ends it, goes out only as far as it can at
//     once, so that a call returns after the host's first signal.
#ifndef NETMASK_SRC_POSIX_STDERR_H
#define NETMASK_SRC_POSIX_STDERR_H

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stddef.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#if defined(__has_include)
#if __has_include(<stdio_ext.h>)
#include <stdio_ext.h>
#define NETMASK_HAS_FPENDING 1
#endif
#endif

namespace netmask_stderr {

// A write of up to PIPE_BUF bytes to a pipe is never mixed with another
// process's write, so a line that fits goes out in one.
#ifdef PIPE_BUF
constexpr size_t atomic_write_size = PIPE_BUF;
#else
constexpr size_t atomic_write_size = _POSIX_PIPE_BUF;
#endif

// Whether the host's stream holds bytes of its own that are not yet out.
// Without __fpending, the line is taken to follow nothing.
static inline bool host_bytes_pending() {
#ifdef NETMASK_HAS_FPENDING
  return __fpending(stderr) > 0;
#else
  return false;
#endif
}

class Stderr {
 public:
  // Cancellation is off while stderr is locked, so that no thread ends with
  // the lock held: a cancelled thread ends at its next cancellation point
  // after the call, which a signal ends (see the manual's CAVEATS).
  Stderr() : saved_errno_(errno) {
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &saved_cancel_state_);
    flockfile(stderr);
    stream_had_error_ = ferror(stderr) != 0;
    host_bytes_were_pending_ = host_bytes_pending();
    descriptor_ = fileno(stderr);
    // cppcheck-suppress knownConditionTrueFalse ; __fpending is the C library's
    if (descriptor_ < 0 || host_bytes_were_pending_) {
      way_ = Way::stream;
      return;
    }
    struct stat status {};
    if (fstat(descriptor_, &status) != 0) {
      fail(errno);  // closed: nothing can go
    } else if (S_ISSOCK(status.st_mode)) {
      way_ = Way::socket;
    } else if (S_ISFIFO(status.st_mode)) {
      way_ = Way::pipe;
      block_sigpipe();
    } else if (S_ISREG(status.st_mode)) {
      way_ = Way::file;
      room_ = file_room(status);
    }
  }

  ~Stderr() {
    if (way_ == Way::stream && !stream_had_error_ && ferror(stderr) != 0 &&
        !host_bytes_were_pending_ && feof(stderr) == 0) {
      clearerr(stderr);  // the line's own failure, on a stream of no host bytes
    }
    funlockfile(stderr);
    if (blocked_sigpipe_) {
      if (raised_sigpipe_) take_back_sigpipe();
      const sigset_t sigpipe = sigpipe_only();
      pthread_sigmask(SIG_UNBLOCK, &sigpipe, nullptr);
    }
    pthread_setcancelstate(saved_cancel_state_, nullptr);
    errno = saved_errno_;
  }
  Stderr(const Stderr &) = delete;
  Stderr &operator=(const Stderr &) = delete;

  // Whether more of the line can go: nothing has failed yet.
  bool can_write() const { return error_ == 0; }

  // Writes BYTES, a piece of the line. Until a write falls short, each may
  // wait for room; after one has, the rest goes only as far as it can at
  // once. A write that moves nothing ends the line.
  void write(const char *bytes, size_t count) {
    if (way_ == Way::stream) {
      // The stream writes what it can, and a short count is its failure.
      errno = 0;
      if (can_write() && fwrite(bytes, 1, count, stderr) != count) {
        fail(errno != 0 ? errno : EIO);
      }
      return;
    }
    while (count > 0 && can_write()) {
      errno = 0;
      const ssize_t written = write_once(bytes, count, !cut_);
      if (written <= 0) {
        fail(errno != 0 ? errno : EIO);
        break;
      }
      if (static_cast<size_t>(written) < count) cut_ = true;
      moved_ = true;
      last_ = bytes[written - 1];
      bytes += written;
      count -= static_cast<size_t>(written);
    }
  }

  // Ends a line that went out in part with a newline, where one can go at
  // once, so that the host's next line starts on a line of its own.
  void end_line() {
    if (!moved_ || last_ == '\n' || way_ == Way::stream) return;
    error_ = 0;
    cut_ = true;
    write("\n", 1);
  }

 private:
  enum class Way : unsigned char { stream, socket, pipe, file, other };

  static sigset_t sigpipe_only() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    return set;
  }

  // Blocked in this thread only if the host had not blocked it: what a
  // host blocks, it gets pending, as fprintf would leave it.
  void block_sigpipe() {
    const sigset_t sigpipe = sigpipe_only();
    sigset_t before;
    if (pthread_sigmask(SIG_BLOCK, &sigpipe, &before) == 0) {
      blocked_sigpipe_ = sigismember(&before, SIGPIPE) == 0;
    }
  }

  // A pipe's write that fails with EPIPE raises SIGPIPE at the writing
  // thread, which a pending signal of the thread is taken before one of the
  // process: a SIGPIPE that another thread or process sent meanwhile stays
  // pending for the host. SIGPIPE was not blocked before the call, so none
  // of the thread's own could be pending then.
  static void take_back_sigpipe() {
    const sigset_t sigpipe = sigpipe_only();
    const timespec no_wait{};
    sigtimedwait(&sigpipe, nullptr, &no_wait);
  }

  // How much a regular file takes before RLIMIT_FSIZE: a write beyond it
  // would raise SIGXFSZ. It grows from the stream's place or the file's end,
  // whichever is further (an append goes at the end).
  size_t file_room(const struct stat &status) const {
    struct rlimit limit {};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0 ||
        limit.rlim_cur == RLIM_INFINITY) {
      return SIZE_MAX;
    }
    off_t at = lseek(descriptor_, 0, SEEK_CUR);
    if (at < status.st_size) at = status.st_size;
    const auto used = static_cast<rlim_t>(at);
    return used >= limit.rlim_cur ? 0
                                  : static_cast<size_t>(limit.rlim_cur - used);
  }

  // Whether a descriptor that may block takes a write now.
  bool ready() const {
    pollfd target{descriptor_, POLLOUT, 0};
    return poll(&target, 1, 0) == 1 && (target.revents & POLLOUT) != 0;
  }

  // One write to the descriptor; WAIT false when it must not block.
  ssize_t write_once(const char *bytes, size_t count, bool wait) {
    if (way_ == Way::socket) {
      return send(descriptor_, bytes, count,
                  MSG_NOSIGNAL | (wait ? 0 : MSG_DONTWAIT));
    }
    if (way_ == Way::file) {
      if (count > room_) count = room_;
      if (count == 0) {
        errno = EFBIG;
        return -1;
      }
    } else if (!wait) {
      if (!ready()) {
        errno = EAGAIN;
        return -1;
      }
      // What a pipe that is ready takes at once.
      if (count > atomic_write_size) count = atomic_write_size;
    }
    const ssize_t written = ::write(descriptor_, bytes, count);
    if (written > 0 && way_ == Way::file) room_ -= static_cast<size_t>(written);
    if (written < 0 && errno == EPIPE && way_ == Way::pipe) {
      raised_sigpipe_ = true;
    }
    return written;
  }

  void fail(int error) { error_ = error; }

  int saved_errno_;
  int saved_cancel_state_ = PTHREAD_CANCEL_ENABLE;
  int descriptor_ = -1;
  Way way_ = Way::other;
  bool stream_had_error_ = false;
  bool host_bytes_were_pending_ = false;
  bool blocked_sigpipe_ = false;
  bool raised_sigpipe_ = false;
  bool cut_ = false;    // a write fell short: no more waiting
  bool moved_ = false;  // some of the line went out
  char last_ = '\0';    // the last byte that went out
  size_t room_ = SIZE_MAX;
  int error_ = 0;
};

}  // namespace netmask_stderr

#endif  // NETMASK_SRC_POSIX_STDERR_H
