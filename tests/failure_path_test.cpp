// What a table row beside fprintf can't hold: many threads failing at once
// on a pipe whose reader has gone, errno across every case of the table and
// every kind of stderr, and two processes writing lines to one pipe.
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cases.h"
#include "child.h"
#include "netmask.h"
#include "reference.h"
#include "stderr_kinds.h"

namespace netmask_test {
namespace {

int broken_pipe_checks() {
  const StderrTo broken(Sink::broken_pipe);
  signal(SIGPIPE, SIG_DFL);
  if (allow_netmask("10/x", "10.0.0.1") != 0) return 1;
  if (allow_netmask("bad/8", "10.0.0.1") != 0) return 2;
  if (allow_netmask("10/8", "nonsense") != 0) return 3;

  for (const int thread_count : {1, 8}) {
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t) {
      threads.emplace_back([] {
        for (int i = 0; i < 200; ++i) allow_netmask("10/x", "10.0.0.1");
      });
    }
    for (std::thread &thread : threads) thread.join();
  }

  // The host's mask is as it was, SIGPIPE unblocked.
  sigset_t mask;
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  if (sigismember(&mask, SIGPIPE) == 1) return 4;

  return 0;
}

TEST(FailurePath, SurvivesAStderrWhoseReaderHasGone) {
  EXPECT_EQ(in_child(broken_pipe_checks), "exit 0")
      << "signal 13 is SIGPIPE; exit N is the first check that failed";
  // And a socket whose peer has gone never raises it.
  EXPECT_EQ(in_child([] {
              const StderrTo gone(Sink::socket_peer_gone);
              signal(SIGPIPE, SIG_DFL);
              return allow_netmask("bad/8", "10.0.0.1");
            }),
            "exit 0");
}

// The child: every case on every kind of stderr, twice, with errno set
// before each call; returns how many calls changed it, after printing the
// first. A stream that a write failed on keeps more than its indicators
// (glibc's flushes on the next setvbuf), so the test runs in a process of
// its own, which the tests after it never see.
int calls_that_changed_errno() {
  // SIGPIPE is ignored, so that a fault shows as errno, not as a death
  // (the test above is about the signal).
  signal(SIGPIPE, SIG_IGN);
  const Sink sinks[] = {
      Sink::file,      Sink::closed,           Sink::broken_pipe,
      Sink::full_pipe, Sink::socket_peer_gone, Sink::dev_full};
  const std::string long_text(10000, '?');
  std::vector<std::string> differences;
  for (const Sink sink : sinks) {
    const StderrTo redirected(sink);
    const auto check = [&](const char *mask, const char *address) {
      for (const int caller_errno : {0, EDOM}) {
        errno = caller_errno;
        allow_netmask(mask, address);
        if (errno != caller_errno) {
          differences.push_back(std::string("stderr ") + name_of(sink) + ": " +
                                (mask == nullptr ? "(null)" : mask) + " with " +
                                (address == nullptr ? "(null)" : address) +
                                ": " + std::strerror(errno));
        }
      }
    };
    for (const Case &c : cases) check(c.mask, c.address);
    check("10/8", long_text.c_str());
    check("010/8", "8.1.2.3");
    check("10/8", "0x0a.1.2.3");
  }
  if (!differences.empty()) {
    std::printf("the first call that changed errno: %s\n",
                differences.front().c_str());
  }
  return differences.size() > 100 ? 100 : static_cast<int>(differences.size());
}

TEST(FailurePath, LeavesErrnoAsTheCallerLeftIt) {
  EXPECT_EQ(in_child(calls_that_changed_errno), "exit 0")
      << "exit N: N calls changed errno";
}

// Two processes share one pipe, as the workers of a pre-forked server share
// stderr. Lines of about 3,000 bytes fit in one atomic write.
TEST(FailurePath, LinesOfTwoProcessesOnOnePipeStayWhole) {
  constexpr int lines_each = 500;
  const std::string texts[] = {std::string(3000, 'a'), std::string(3000, 'b')};
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  std::fflush(nullptr);
  pid_t writers[2];
  for (int w = 0; w < 2; ++w) {
    writers[w] = fork();
    if (writers[w] == 0) {
      close(ends[0]);
      dup2(ends[1], STDERR_FILENO);
      close(ends[1]);
      for (int i = 0; i < lines_each; ++i) {
        allow_netmask("10/8", texts[w].c_str());
      }
      _exit(0);
    }
  }
  close(ends[1]);
  std::string written;
  char chunk[65536];
  for (ssize_t n; (n = read(ends[0], chunk, sizeof chunk)) > 0;) {
    written.append(chunk, static_cast<std::size_t>(n));
  }
  close(ends[0]);
  for (const pid_t writer : writers) waitpid(writer, nullptr, 0);

  std::map<std::string, int> lines;
  std::istringstream stream(written);
  for (std::string line; std::getline(stream, line);) ++lines[line + "\n"];
  std::map<std::string, int> expected;
  for (const std::string &text : texts) {
    expected[reference_allow_netmask("10/8", text.c_str()).line] = lines_each;
  }
  EXPECT_EQ(lines.size(), expected.size());
  EXPECT_TRUE(lines == expected)
      << "of " << lines_each * 2 << " lines, " << lines.size() << " differ";
}

}  // namespace
}  // namespace netmask_test
