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
#include "stderr_kinds.h"

namespace netmask_test {
namespace {

const std::string long_address(3000, '?');

// A call that fails with a line of about 3 KB.
int failing_call() {
  return allow_netmask("10/8", long_address.c_str());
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
  std::string written;
  const std::string result = in_child([&] {
    signal(SIGXFSZ, SIG_DFL);
    StderrTo file(Sink::file);
    const rlimit limit{1000, 1000};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 100;
    failing_call();  // cut at 1000 bytes, the limit
    failing_call();  // at the limit: nothing written, nothing raised
    return file.received() == line.substr(0, 1000) ? 0 : 1;
  });
  EXPECT_EQ(result, "exit 0")
      << "signal 25 is SIGXFSZ; exit 1: not the line's first 1000 bytes";
}

// A full blocking pipe, as a logger that has stopped reading: the host's
// first signal ends the call, whether its timer fires once or again and
// again.
TEST(RealDescriptors, TheHostsFirstSignalEndsAWriteToAFullPipe) {
  for (const bool periodic : {false, true}) {
    SCOPED_TRACE(periodic ? "periodic timer" : "one-shot timer");
    const std::string result = in_child([periodic] {
      const StderrTo full(Sink::full_blocking_pipe);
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
      StderrTo pipe(Sink::full_blocking_pipe);
      if (set_before) set_stderr_error_indicator();
      // Drains the pipe once the host's signal came; the signal itself goes
      // to the writing thread.
      sigset_t sigalrm;
      sigemptyset(&sigalrm);
      sigaddset(&sigalrm, SIGALRM);
      pthread_sigmask(SIG_BLOCK, &sigalrm, nullptr);
      const int reader = pipe.reader();
      std::thread drain([reader] {
        while (alarms == 0) std::this_thread::yield();
        char chunk[65536];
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
// counting handler or to a thread in sigwaitinfo, with stderr on /dev/full,
// a broken pipe, a socket whose peer has gone (SIGPIPE) and a file at its
// size limit (SIGXFSZ): every one must arrive, once.
struct Storm {
  Sink sink;
  int signal_number;
  bool sigwaitinfo_thread;
};

std::atomic<int> received{0};
void count_signal(int) {
  ++received;
}

int lost_in_storm(const Storm &storm) {
  StderrTo to(storm.sink);
  if (storm.signal_number == SIGXFSZ) {
    const rlimit limit{1000, 1000};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 100;
  }
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, storm.signal_number);
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  if (storm.sigwaitinfo_thread) {
    // The daemon's pattern: blocked everywhere, taken by one thread.
    pthread_sigmask(SIG_BLOCK, &only, nullptr);
    threads.emplace_back([&] {
      while (!stop) {
        const timespec tenth{0, 100000000};
        if (sigtimedwait(&only, nullptr, &tenth) == storm.signal_number) {
          ++received;
        }
      }
    });
  } else {
    signal(storm.signal_number, count_signal);
  }
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([&] {
      while (!stop) failing_call();
    });
  }
  // The sender itself never takes the signal.
  pthread_sigmask(SIG_BLOCK, &only, nullptr);
  int lost = 0;
  // Each is waited for up to two seconds: ThreadSanitizer holds a signal
  // back until the thread next enters its runtime, which a loaded machine
  // can delay far past the usual tenth of a millisecond.
  for (int sent = 1; sent <= 300; ++sent) {
    kill(getpid(), storm.signal_number);
    int waited = 0;
    while (received < sent - lost && waited++ < 20000) {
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
  for (const Storm storm : {Storm{Sink::dev_full, SIGPIPE, false},
                            Storm{Sink::broken_pipe, SIGPIPE, false},
                            Storm{Sink::socket_peer_gone, SIGPIPE, false},
                            Storm{Sink::file, SIGXFSZ, false}}) {
    for (const bool sigwaitinfo_thread : {false, true}) {
      Storm with = storm;
      with.sigwaitinfo_thread = sigwaitinfo_thread;
      SCOPED_TRACE(
          std::string(name_of(storm.sink)) + ", " +
          strsignal(storm.signal_number) + ", " +
          (sigwaitinfo_thread ? "a sigwaitinfo thread" : "a counting handler"));
      EXPECT_EQ(in_child([&with] { return lost_in_storm(with); }), "exit 0")
          << "exit N: N of 300 signals never arrived, or arrived twice";
    }
  }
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
    const StderrTo full(Sink::full_blocking_pipe);
    const int reader = full.reader();
    pthread_t thread;
    if (pthread_create(&thread, nullptr, call_then_test_cancel, nullptr) != 0) {
      return 100;
    }
    const timespec tenth{0, 100000000};
    nanosleep(&tenth, nullptr);  // the thread is blocked in the write
    pthread_cancel(thread);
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
    const StderrTo null(Sink::dev_null);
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
