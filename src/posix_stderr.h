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
#ifdef __linux__
#include <sys/syscall.h>
#endif
#if defined(__has_include)
#if __has_include(<stdio_ext.h>)
#include <stdio_ext.h>
#define NETMASK_HAS_STDIO_EXT 1
#endif
#endif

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
    if (failed_) take_back_the_writes_own();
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

  // Whether the stream keeps what it is given in a buffer of its own, and
  // so writes a long text handed to it whole as fprintf's %s does; an
  // unbuffered one is written as fprintf writes it, in pieces of the
  // line's buffer.
  bool is_buffered() const {
#ifdef NETMASK_HAS_STDIO_EXT
    // A stream gets its buffer at its first write, but is line-buffered
    // before it.
    return __flbf(stream_) != 0 || __fbufsize(stream_) > 1;
#else
    return false;
#endif
  }

  // Hands TEXT, a piece of the line, to the stream.
  void write(const char *text) {
    if (failed_) return;
    const bool was_clear = ferror(stream_) == 0;
    failed_ = fputs(text, stream_) == EOF;
    failed_ = failed_ || (was_clear && ferror(stream_) != 0);
  }

  // Hands COUNT bytes to the stream, none of them zero.
  void write(const char *bytes, size_t count) {
    if (failed_) return;
    const bool was_clear = ferror(stream_) == 0;
    failed_ = fwrite(bytes, 1, count, stream_) != count;
    failed_ = failed_ || (was_clear && ferror(stream_) != 0);
  }

 private:
  static sigset_t write_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    sigaddset(&set, SIGXFSZ);
    return set;
  }

  // Whether a write failed is told by what no signal handler can change:
  // the stream's result, and its error indicator, clear before the write
  // and set after it (glibc's fwrite counts every byte as taken when the
  // flush of a line-buffered stream fails). errno can't tell it: a handler
  // that runs after the write and does not save errno hides its EPIPE.
  //
  // A write that fails may raise SIGPIPE or SIGXFSZ at this thread, or
  // raise nothing: a stream of the host's own that forwards by
  // send(MSG_NOSIGNAL), a descriptor without large-file support, a file at
  // its file system's largest size. So what is pending after it is looked
  // at, and only the write's own is taken; any other is the host's, and
  // stays or is given back. Nothing here ever waits.
  void take_back_the_writes_own() const {
    sigset_t pending;
    if (sigpending(&pending) != 0) return;
    if (blocked_pipe_ && sigismember(&pending, SIGPIPE) == 1) {
      take_back(SIGPIPE);
    }
    if (blocked_file_size_ && sigismember(&pending, SIGXFSZ) == 1) {
      take_back(SIGXFSZ);
    }
  }

#ifdef NETMASK_TAKE_BACK_BY_SIGWAIT
  // Without sigtimedwait there is no telling whose a pending signal is, so
  // the signal is raised once more at this thread, where it merges with
  // the write's own, and sigwait takes that one at once: no other thread
  // can take a signal of this one, and a signal of the thread is taken
  // before one of the process, which stays the host's. One that another
  // party sent this thread during the call merges with it as well. macOS
  // raises a pipe's at the process, and there the two may merge with one
  // that another thread or process sent in that moment. A system that
  // discards an ignored signal at once, blocked or not, leaves none
  // pending, and then nothing is waited for.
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
  // The write's own signal is raised at this thread; one sent to the
  // process stays where it is, for the host. A marker is queued at the
  // thread: it merges with a signal already pending there, and a signal of
  // the thread is taken before one of the process, so the one taken is the
  // marker where the write raised nothing, and otherwise what the thread
  // had. The kernel raises the write's own as kill() does, naming this
  // process; one of the thread that is anything else, another's tgkill
  // or timer, is given back with its data.
  static void take_back(int signal) {
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    const pid_t self = getpid();
    siginfo_t marker{};
    const bool marked = queue_at_this_thread(self, signal, mark(&marker, self));
    siginfo_t taken{};
    if (take_without_waiting(only, &taken) != signal) return;
    if (marked && is_marker(taken, marker)) return;
    if (taken.si_code == SI_USER && taken.si_pid == self) return;
    if (!queue_at_this_thread(self, signal, &taken)) kill(self, signal);
  }

  // glibc's sigtimedwait reports a tgkill() as a kill(), and so the host's
  // own raise() as the kernel's signal; the bare call reports it as it came.
  // A signal of another kind that a handler takes during the call ends it
  // with EINTR, and then it is made again: the marker must never stay
  // behind for the host.
  static int take_without_waiting(const sigset_t &only, siginfo_t *taken) {
    const timespec no_wait{};
    int result = -1;
    do {
#if defined(__linux__) && defined(SYS_rt_sigtimedwait)
      result = static_cast<int>(syscall(SYS_rt_sigtimedwait, &only, taken,
                                        &no_wait, (_NSIG - 1) / 8));
#elif defined(__linux__) && defined(SYS_rt_sigtimedwait_time64)
      result = static_cast<int>(syscall(SYS_rt_sigtimedwait_time64, &only,
                                        taken, &no_wait, (_NSIG - 1) / 8));
#else
      result = sigtimedwait(&only, taken, &no_wait);
#endif
    } while (result < 0 && errno == EINTR);
    return result;
  }

  static siginfo_t *mark(siginfo_t *marker, pid_t self) {
    marker->si_code = SI_QUEUE;
    marker->si_pid = self;
    marker->si_value.sival_ptr = marker;
    return marker;
  }

  static bool is_marker(const siginfo_t &taken, const siginfo_t &marker) {
    return taken.si_code == SI_QUEUE && taken.si_pid == marker.si_pid &&
           taken.si_value.sival_ptr == marker.si_value.sival_ptr;
  }

  // Linux lets a thread queue any signal to itself with the whole of its
  // siginfo, so a signal given back brings the sender, code and value that
  // the host would have found after fprintf. Elsewhere there is no marker,
  // and one given back comes from this process, with no value.
  static bool queue_at_this_thread(pid_t self, int signal, siginfo_t *info) {
#if defined(__linux__) && defined(SYS_rt_tgsigqueueinfo)
    info->si_signo = signal;
    const long thread = syscall(SYS_gettid);
    return syscall(SYS_rt_tgsigqueueinfo, self, thread, signal, info) == 0;
#else
    (void)self;
    (void)signal;
    (void)info;
    return false;
#endif
  }
#endif

  FILE *const stream_;
  int saved_errno_;
  int saved_cancel_state_ = PTHREAD_CANCEL_ENABLE;
  bool blocked_pipe_ = false;
  bool blocked_file_size_ = false;
  bool held_ = false;
  bool failed_ = false;
};

}  // namespace netmask_stderr

#endif  // NETMASK_SRC_POSIX_STDERR_H
