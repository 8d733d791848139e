// The failure path on real descriptors, as a host's stderr is one: a file at
// its size limit, a full blocking pipe that the host's timer interrupts,
// signals that the host sends itself while calls fail, a signal pending
// before a call, a thread cancelled in a blocked write, and stderr's error
// indicator. Each runs in a child process of its own, which a watchdog ends
// if it hangs.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "child.h"
#include "netmask.h"
#include "reference.h"

namespace netmask_test {
namespace {

const std::string long_address(3000, '?');

// A call that fails with a line of about 3 KB.
int failing_call() {
  return allow_netmask("10/8", long_address.c_str());
}

void point_stderr_at(int descriptor) {
  dup2(descriptor, STDERR_FILENO);
  close(descriptor);
}

// A blocking pipe with no room left, as stderr; returns its reading end.
int stderr_to_full_pipe() {
  int ends[2];
  if (pipe(ends) != 0) _exit(100);
  fcntl(ends[1], F_SETFL, O_NONBLOCK);
  const std::string block(4096, 'x');
  while (write(ends[1], block.data(), block.size()) > 0) continue;
  while (write(ends[1], "x", 1) > 0) continue;
  fcntl(ends[1], F_SETFL, 0);
  point_stderr_at(ends[1]);
  return ends[0];
}

void stderr_to_broken_pipe() {
  int ends[2];
  if (pipe(ends) != 0) _exit(100);
  close(ends[0]);
  point_stderr_at(ends[1]);
}

std::atomic<int> alarms{0};
void count_alarm(int) {
  ++alarms;
}

// SIGALRM with a handler that does not restart the write, after 50 ms and,
// when PERIODIC, every 50 ms after that.
void start_timer(bool periodic) {
  struct sigaction action {};
  action.sa_handler = count_alarm;
  sigaction(SIGALRM, &action, nullptr);
  const timeval fifty_milliseconds{0, 50000};
  const itimerval timer{periodic ? fifty_milliseconds : timeval{},
                        fifty_milliseconds};
  setitimer(ITIMER_REAL, &timer, nullptr);
}

TEST(RealDescriptors, AFileAtItsSizeLimitEndsTheLineAndTheHostLives) {
  const std::string line =
      reference_allow_netmask("10/8", long_address.c_str()).line;
  char path[] = "/tmp/netmask-fsize-XXXXXX";
  const int file = mkstemp(path);
  ASSERT_GE(file, 0);
  close(file);
  const std::string result = in_child([&] {
    signal(SIGXFSZ, SIG_DFL);
    const rlimit limit{1000, 1000};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 100;
    point_stderr_at(open(path, O_WRONLY | O_TRUNC));
    failing_call();  // falls short at 1000 bytes
    failing_call();  // at the limit: EFBIG, and the SIGXFSZ taken back
    return 0;
  });
  std::string written;
  if (FILE *file_read = std::fopen(path, "rb")) {
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file_read)) > 0;) {
      written.append(chunk, n);
    }
    std::fclose(file_read);
  }
  unlink(path);
  EXPECT_EQ(result, "exit 0") << "signal 25 is SIGXFSZ";
  EXPECT_EQ(written, line.substr(0, 1000));
}

// A full blocking pipe, as a logger that has stopped reading: the host's
// first signal ends the call, whether its timer fires once or again and
// again.
TEST(RealDescriptors, TheHostsFirstSignalEndsAWriteToAFullPipe) {
  for (const bool periodic : {false, true}) {
    SCOPED_TRACE(periodic ? "periodic timer" : "one-shot timer");
    const std::string result = in_child([periodic] {
      stderr_to_full_pipe();
      start_timer(periodic);
      failing_call();
      const itimerval off{};
      setitimer(ITIMER_REAL, &off, nullptr);
      // A periodic timer may fire once more before it is off, but no more.
      return alarms <= (periodic ? 2 : 1) ? 0 : 1;
    });
    EXPECT_EQ(result, "exit 0") << "1: the first signal did not end the call";
  }
}

// stderr's error indicator across a write that a signal interrupts: set
// stays set and clear stays clear, even when the pipe drains right after.
TEST(RealDescriptors, KeepsTheErrorIndicatorAcrossAnInterruptedWrite) {
  for (const bool set_before : {true, false}) {
    SCOPED_TRACE(set_before ? "set before the call" : "clear before the call");
    const std::string result = in_child([set_before] {
      if (set_before) {
        point_stderr_at(open("/dev/full", O_WRONLY));
        std::fputc('x', stderr);
        if (std::ferror(stderr) == 0) return 100;
      }
      const int reader = stderr_to_full_pipe();
      // Drains the pipe once the host's signal came; the signal itself goes
      // to the writing thread.
      sigset_t sigalrm;
      sigemptyset(&sigalrm);
      sigaddset(&sigalrm, SIGALRM);
      pthread_sigmask(SIG_BLOCK, &sigalrm, nullptr);
      std::thread drain([reader] {
        while (alarms == 0) std::this_thread::yield();
        char chunk[65536];
        fcntl(reader, F_SETFL, O_NONBLOCK);
        for (int i = 0; i < 200; ++i) {
          while (read(reader, chunk, sizeof chunk) > 0) continue;
          const timespec millisecond{0, 1000000};
          nanosleep(&millisecond, nullptr);
        }
      });
      pthread_sigmask(SIG_UNBLOCK, &sigalrm, nullptr);
      start_timer(false);
      failing_call();
      drain.join();
      return (std::ferror(stderr) != 0) == set_before ? 0 : 1;
    });
    EXPECT_EQ(result, "exit 0");
  }
}

// Signals that the host sends itself while other threads' calls fail, to a
// counting handler or to a thread in sigwaitinfo, with stderr on /dev/full
// and on a broken pipe: every one must arrive, once.
struct Storm {
  bool broken_pipe;
  bool sigwaitinfo_thread;
  const char *what;
};

std::atomic<int> received{0};
void count_sigpipe(int) {
  ++received;
}

int lost_in_storm(const Storm &storm) {
  if (storm.broken_pipe) {
    stderr_to_broken_pipe();
  } else {
    point_stderr_at(open("/dev/full", O_WRONLY));
  }
  sigset_t sigpipe;
  sigemptyset(&sigpipe);
  sigaddset(&sigpipe, SIGPIPE);
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  if (storm.sigwaitinfo_thread) {
    // The daemon's pattern: blocked everywhere, taken by one thread.
    pthread_sigmask(SIG_BLOCK, &sigpipe, nullptr);
    threads.emplace_back([&] {
      while (!stop) {
        const timespec tenth{0, 100000000};
        if (sigtimedwait(&sigpipe, nullptr, &tenth) == SIGPIPE) ++received;
      }
    });
  } else {
    signal(SIGPIPE, count_sigpipe);
  }
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([&] {
      while (!stop) failing_call();
    });
  }
  // The sender itself never takes the signal.
  pthread_sigmask(SIG_BLOCK, &sigpipe, nullptr);
  int lost = 0;
  for (int sent = 1; sent <= 300; ++sent) {
    kill(getpid(), SIGPIPE);
    int waited = 0;
    while (received < sent - lost && waited++ < 200) {
      const timespec tenth_of_a_millisecond{0, 100000};
      nanosleep(&tenth_of_a_millisecond, nullptr);
    }
    if (received < sent - lost) ++lost;
  }
  stop = true;
  for (std::thread &thread : threads) thread.join();
  // And none more than was sent, from a write that raised one of its own.
  const timespec tenth{0, 100000000};
  nanosleep(&tenth, nullptr);
  const int extra = received - (300 - lost);
  return lost + (extra > 0 ? extra : 0);
}

TEST(RealDescriptors, EverySignalTheHostSendsItselfArrives) {
  const Storm storms[] = {
      {false, false, "/dev/full, a counting handler"},
      {false, true, "/dev/full, a sigwaitinfo thread"},
      {true, false, "a broken pipe, a counting handler"},
      {true, true, "a broken pipe, a sigwaitinfo thread"},
  };
  for (const Storm &storm : storms) {
    SCOPED_TRACE(storm.what);
    EXPECT_EQ(in_child([&storm] { return lost_in_storm(storm); }), "exit 0")
        << "exit N: N of 300 SIGPIPEs never arrived, or arrived twice";
  }
}

// A SIGPIPE sent to the process and pending while the host blocks it, then a
// call whose stderr is a broken pipe: once unblocked, the host's handler runs
// once, for the one it was sent.
TEST(RealDescriptors, APendingSignalOfTheProcessArrivesOnce) {
  const std::string result = in_child([] {
    stderr_to_broken_pipe();
    signal(SIGPIPE, count_sigpipe);
    sigset_t sigpipe;
    sigemptyset(&sigpipe);
    sigaddset(&sigpipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &sigpipe, nullptr);
    kill(getpid(), SIGPIPE);
    for (int i = 0; i < 3; ++i) failing_call();
    pthread_sigmask(SIG_UNBLOCK, &sigpipe, nullptr);
    return received == 1 ? 0 : 1 + received;
  });
  EXPECT_EQ(result, "exit 0") << "exit N: the handler ran N - 1 times";
}

// A thread cancelled while its call is blocked in a write to a full pipe:
// once the pipe drains, the thread ends cancelled, with its cancel state as
// it was, and stderr is free for the host's next line.
std::atomic<int> state_after_call{-1};

void *call_then_test_cancel(void *) {
  failing_call();
  int state = -1;
  pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, &state);
  state_after_call = state;
  pthread_testcancel();
  return nullptr;
}

TEST(RealDescriptors, ACancelledThreadLeavesStderrFree) {
  const std::string result = in_child([] {
    const int reader = stderr_to_full_pipe();
    pthread_t thread;
    if (pthread_create(&thread, nullptr, call_then_test_cancel, nullptr) != 0) {
      return 100;
    }
    const timespec tenth{0, 100000000};
    nanosleep(&tenth, nullptr);  // the thread is blocked in the write
    pthread_cancel(thread);
    fcntl(reader, F_SETFL, O_NONBLOCK);
    char chunk[65536];
    for (int i = 0; i < 100; ++i) {
      while (read(reader, chunk, sizeof chunk) > 0) continue;
      nanosleep(&tenth, nullptr);
      if (state_after_call != -1) break;
    }
    void *thread_result = nullptr;
    pthread_join(thread, &thread_result);
    if (thread_result != PTHREAD_CANCELED) return 1;
    if (state_after_call != PTHREAD_CANCEL_ENABLE) return 2;
    // Hangs if the cancelled call left stderr locked.
    std::fprintf(stderr, "the host's own line\n");
    return 0;
  });
  EXPECT_EQ(result, "exit 0");
}

// The smallest stack a thread can have, with its guard page: failing calls
// fit, the first of the process among them (whose symbols are bound then).
TEST(RealDescriptors, FailingCallsFitTheSmallestThreadStack) {
  const std::string result = in_child([] {
    point_stderr_at(open("/dev/null", O_WRONLY));
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes,
                              static_cast<size_t>(PTHREAD_STACK_MIN));
    pthread_attr_setguardsize(&attributes, static_cast<size_t>(getpagesize()));
    pthread_t thread;
    const auto calls = [](void *) -> void * {
      const std::string long_text(100000, '\n');
      allow_netmask("10/x", "10.0.0.1");
      allow_netmask("bad/8", "10.0.0.1");
      allow_netmask("10/8", long_text.c_str());
      allow_netmask(std::string(300, 'x').c_str(), "10.0.0.1");
      return nullptr;
    };
    if (pthread_create(&thread, &attributes, calls, nullptr) != 0) return 100;
    pthread_join(thread, nullptr);
    return 0;
  });
  EXPECT_EQ(result, "exit 0") << "signal 11: the stack overflowed";
}

}  // namespace
}  // namespace netmask_test
