// What a table row beside fprintf can't hold, on real descriptors: signals
// that the host sends itself while calls of other threads fail, a thread
// cancelled in a blocked write. Each runs in a child process of its own,
// which a watchdog ends if it hangs.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "child.h"
#include "netmask.h"
#include "stderr_kinds.h"

namespace netmask_test {
namespace {

const std::string long_address(3000, '?');

// A call that fails with a line of about 3 KB.
int failing_call() {
  return allow_netmask("10/8", long_address.c_str());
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

// A thread cancelled while its call is blocked in a write to a full pipe.
// A line of one write is cancelled in it, as fprintf's is; a line of several
// is written whole first, with the cancel state as it was after it, and the
// thread is cancelled at its next cancellation point. Either way stderr is
// free for the host's next line.
const std::string line_of_one_write(3000, '?');
const std::string line_of_pieces(20000, '?');
std::atomic<int> state_after_call{-1};

void *call_then_test_cancel(void *text) {
  allow_netmask("10/8", static_cast<const std::string *>(text)->c_str());
  int state = -1;
  pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, &state);
  state_after_call = state;
  pthread_testcancel();
  return nullptr;
}

TEST(RealDescriptors, ACancelledThreadLeavesStderrFree) {
  for (const std::string *text : {&line_of_one_write, &line_of_pieces}) {
    const bool pieces = text == &line_of_pieces;
    SCOPED_TRACE(pieces ? "a line of several writes" : "a line of one write");
    const std::string result = in_child([text, pieces] {
      const StderrTo full(Sink::full_blocking_pipe);
      const int reader = full.reader();
      pthread_t thread;
      if (pthread_create(&thread, nullptr, call_then_test_cancel,
                         const_cast<std::string *>(text)) != 0) {
        return 100;
      }
      const timespec tenth{0, 100000000};
      nanosleep(&tenth, nullptr);  // the thread is blocked in the write
      pthread_cancel(thread);
      char chunk[65536];
      void *thread_result = nullptr;
      for (int i = 0;; ++i) {
        while (read(reader, chunk, sizeof chunk) > 0) continue;
        timespec deadline{};
        clock_gettime(CLOCK_REALTIME, &deadline);
        deadline.tv_nsec += 100000000;
        if (deadline.tv_nsec >= 1000000000) {
          ++deadline.tv_sec;
          deadline.tv_nsec -= 1000000000;
        }
        if (pthread_timedjoin_np(thread, &thread_result, &deadline) == 0) break;
        if (i == 100) return 3;
      }
      if (thread_result != PTHREAD_CANCELED) return 1;
      if (pieces && state_after_call != PTHREAD_CANCEL_ENABLE) return 2;
      // Hangs if the cancelled call left stderr locked.
      std::fprintf(stderr, "the host's own line\n");
      return 0;
    });
    EXPECT_EQ(result, "exit 0");
  }
}

}  // namespace
}  // namespace netmask_test
