// Copyright (c) 2026 The netmask authors. ISC License, see LICENSE.
//
// How a failing call writes its line on a POSIX host: through stderr, by the
// C library's own fputs, so that the host sees what fprintf(stderr, "%s",
// line) leaves (the bytes and their order beside the host's buffered text,
// the stream's buffer, orientation, indicators and offset, the retries, the
// lock, the system calls). Only two things differ, and each guards the
// host: errno is kept, and no SIGPIPE or SIGXFSZ that the line's own write
// raises reaches it. Private to netmask.cpp.
#ifndef NETMASK_SRC_POSIX_STDERR_H
#define NETMASK_SRC_POSIX_STDERR_H

#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <stddef.h>
#include <stdio.h>
#include <time.h>
#include <unistd.h>

// macOS has no sigtimedwait; the branch for it is built on Linux by a test
// preset, so that it stays true.
#if defined(__APPLE__) && !defined(NETMASK_TAKE_BACK_BY_SIGWAIT)
#define NETMASK_TAKE_BACK_BY_SIGWAIT 1
#endif

namespace netmask_stderr {

// The line is handed to the stream whole up to this size, glibc's BUFSIZ,
// and so goes in the one write of fprintf's; a longer one in pieces of it.
constexpr size_t line_buffer_size = 8192;

class Stderr {
 public:
  // SIGPIPE and SIGXFSZ are blocked in this thread for the line, those that
  // the host had not blocked: what a host blocks, it gets pending, as after
  // fprintf. The stream is read once: a host thread that assigns stderr
  // during the call changes where its own later lines go, not this one's.
  Stderr() : stream_(stderr), saved_errno_(errno) {
    sigset_t before;
    const sigset_t guarded = write_signals();
    if (pthread_sigmask(SIG_BLOCK, &guarded, &before) != 0) return;
    blocked_pipe_ = sigismember(&before, SIGPIPE) == 0;
    blocked_file_size_ = sigismember(&before, SIGXFSZ) == 0;
  }

  ~Stderr() {
    if (held_) funlockfile(stream_);
    if (blocked_pipe_ && write_error_ == EPIPE) take_back(SIGPIPE);
    if (blocked_file_size_ && write_error_ == EFBIG) take_back(SIGXFSZ);
    sigset_t blocked;
    sigemptyset(&blocked);
    if (blocked_pipe_) sigaddset(&blocked, SIGPIPE);
    if (blocked_file_size_) sigaddset(&blocked, SIGXFSZ);
    if (blocked_pipe_ || blocked_file_size_) {
      pthread_sigmask(SIG_UNBLOCK, &blocked, nullptr);
    }
    if (held_) pthread_setcancelstate(saved_cancel_state_, nullptr);
    errno = saved_errno_;
  }
  Stderr(const Stderr &) = delete;
  Stderr &operator=(const Stderr &) = delete;

  // Holds stderr for a line of several writes, as fprintf holds it, so that
  // no other thread's text lands inside the line. A thread cancelled in one
  // of the writes would end with the lock held, and every later write to
  // stderr in the process would wait for ever; so cancellation waits until
  // the line is out, and acts at the thread's next cancellation point.
  void hold() {
    if (held_) return;
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &saved_cancel_state_);
    flockfile(stream_);
    held_ = true;
  }

  // Whether more of the line can go: no write has failed.
  bool can_write() const { return !failed_; }

  // Hands TEXT, a piece of the line, to the stream. The first piece that
  // does not go whole ends the line, as it ends fprintf's. What raised a
  // signal is told by errno, not by the result: a line-buffered stream's
  // flush can fail while the C library counts every byte as taken.
  void write(const char *text) {
    if (failed_) return;
    errno = 0;
    failed_ = fputs(text, stream_) == EOF;
    if (write_error_ == 0 && (errno == EPIPE || errno == EFBIG)) {
      write_error_ = errno;
    }
  }

 private:
  static sigset_t write_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    sigaddset(&set, SIGXFSZ);
    return set;
  }

  // A write that failed with EPIPE or EFBIG raised SIGNAL at this thread,
  // or raised nothing: a stream of the host's own that forwards by
  // send(MSG_NOSIGNAL), a descriptor opened without large-file support.
  // Only the write's own is taken; one that another thread or process sent
  // stays the host's. Neither branch ever waits.
#ifdef NETMASK_TAKE_BACK_BY_SIGWAIT
  // Without sigtimedwait, the signal is raised once more at this thread,
  // so that sigwait has one to take at once. On Linux no other thread can
  // take a signal of this one, it merges with the write's own, and a signal
  // of the thread is taken before one of the process; macOS raises a
  // pipe's at the process, and there the two may merge with one that
  // another thread or process sent in that moment.
  // A system that discards an ignored signal at once, blocked or not,
  // leaves none pending, and then nothing is waited for.
  static void take_back(int signal) {
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigset_t pending;
    int taken = 0;
    if (pthread_kill(pthread_self(), signal) == 0 &&
        sigpending(&pending) == 0 && sigismember(&pending, signal) == 1) {
      sigwait(&only, &taken);
    }
  }
#else
  // A signal of the thread is taken before one of the process, so where the
  // write raised one, that is the one taken. Where it raised none, what is
  // taken is another's: one that another process sent is put back, the same
  // signal from this process, and only one that this process sent itself
  // in that moment merges with the line's.
  static void take_back(int signal) {
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    const timespec no_wait{};
    siginfo_t taken{};
    if (sigtimedwait(&only, &taken, &no_wait) != signal) return;
    if (!names_its_sender(taken)) return;
    const pid_t self = getpid();
    if (taken.si_pid != self) kill(self, signal);
  }

  // The write's own signal names this process as its sender, as kill() and
  // sigqueue() name theirs; the kernel's own codes name none.
  static bool names_its_sender(const siginfo_t &info) {
#ifdef SI_TKILL
    if (info.si_code == SI_TKILL) return true;
#endif
    return info.si_code == SI_USER || info.si_code == SI_QUEUE;
  }
#endif

  FILE *const stream_;
  int saved_errno_;
  int saved_cancel_state_ = PTHREAD_CANCEL_ENABLE;
  int write_error_ = 0;
  bool blocked_pipe_ = false;
  bool blocked_file_size_ = false;
  bool held_ = false;
  bool failed_ = false;
};

}  // namespace netmask_stderr

#endif  // NETMASK_SRC_POSIX_STDERR_H
