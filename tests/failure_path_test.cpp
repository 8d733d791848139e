// A failing call as a daemon's stderr sees it: a pipe whose reader has gone,
// a closed descriptor, a full non-blocking pipe, another process writing to
// the same pipe, a stream that writes as a script says. The host must
// survive, find errno and its signals as it left them, and get whole lines,
// or a beginning of one, never a line with a piece missing.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cases.h"
#include "child.h"
#include "netmask.h"
#include "reference.h"
#include "stderr_kinds.h"

namespace netmask_test {
namespace {

bool sigpipe_pending() {
  sigset_t pending;
  sigpending(&pending);
  return sigismember(&pending, SIGPIPE) == 1;
}

sigset_t sigpipe_only() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  return set;
}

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

  // A host that blocks SIGPIPE itself gets what fprintf would leave it: the
  // write's SIGPIPE pending, and its own mask.
  const sigset_t sigpipe = sigpipe_only();
  pthread_sigmask(SIG_BLOCK, &sigpipe, nullptr);
  allow_netmask("10/x", "10.0.0.1");
  if (!sigpipe_pending()) return 5;
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  if (sigismember(&mask, SIGPIPE) != 1) return 6;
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

TEST(FailurePath, LeavesErrnoAsTheCallerLeftIt) {
  // Here SIGPIPE is ignored, so that a fault shows as errno, not as a death
  // of the test (the test above is about the signal).
  const auto previous = signal(SIGPIPE, SIG_IGN);
  const Sink sinks[] = {
      Sink::file,      Sink::closed,           Sink::broken_pipe,
      Sink::full_pipe, Sink::socket_peer_gone, Sink::dev_full};
  const std::string long_text(10000, '?');
  for (const Sink sink : sinks) {
    std::vector<std::string> differences;
    {
      const StderrTo redirected(sink);
      const auto check = [&](const char *mask, const char *address) {
        for (const int caller_errno : {0, EDOM}) {
          errno = caller_errno;
          allow_netmask(mask, address);
          if (errno != caller_errno) {
            differences.push_back(
                std::string(mask == nullptr ? "(null)" : mask) + " with " +
                (address == nullptr ? "(null)" : address) + ": " +
                std::strerror(errno));
          }
        }
      };
      for (const Case &c : cases) check(c.mask, c.address);
      check("10/8", long_text.c_str());
      check("010/8", "8.1.2.3");
      check("10/8", "0x0a.1.2.3");
    }
    EXPECT_TRUE(differences.empty())
        << "stderr " << name_of(sink) << ": errno changed by "
        << differences.size() << " calls, the first " << differences.front();
  }
  signal(SIGPIPE, previous);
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

#ifdef __GLIBC__
// A stderr whose writes follow a script: each write of the stream takes the
// next step, writing all it is given, some of it, or failing with an errno.
class ScriptedStderr {
 public:
  struct Step {
    long bytes;  // -1 for all, else at most this many; 0 fails
    int error;   // errno of a failing step
  };

  explicit ScriptedStderr(std::vector<Step> steps)
      : steps_(std::move(steps)), saved_(stderr) {
    cookie_io_functions_t functions{};
    functions.write = &ScriptedStderr::write;
    stream_ = fopencookie(this, "w", functions);
    setvbuf(stream_, nullptr, _IONBF, 0);
    stderr = stream_;
  }
  ~ScriptedStderr() {
    stderr = saved_;
    std::fclose(stream_);
  }
  ScriptedStderr(const ScriptedStderr &) = delete;
  ScriptedStderr &operator=(const ScriptedStderr &) = delete;

  const std::string &written() const { return written_; }
  int writes() const { return writes_; }

 private:
  static ssize_t write(void *cookie, const char *bytes, std::size_t size) {
    auto *self = static_cast<ScriptedStderr *>(cookie);
    const Step step =
        self->writes_ < static_cast<int>(self->steps_.size())
            ? self->steps_[static_cast<std::size_t>(self->writes_)]
            : Step{-1, 0};
    ++self->writes_;
    if (step.bytes == 0) {
      errno = step.error;
      return 0;  // how a cookie's write fails: never a negative count
    }
    const std::size_t taken =
        step.bytes < 0 ? size
                       : std::min(size, static_cast<std::size_t>(step.bytes));
    self->written_.append(bytes, taken);
    return static_cast<ssize_t>(taken);
  }

  std::vector<Step> steps_;
  std::FILE *saved_;
  std::FILE *stream_ = nullptr;
  std::string written_;
  int writes_ = 0;
};

TEST(FailurePath, WritesALineWholeOrABeginningOfIt) {
  const std::string long_text(10000, '?');
  const std::string long_line =
      reference_allow_netmask("10/8", long_text.c_str()).line;
  const std::string short_text(4000, '?');
  const std::string short_line =
      reference_allow_netmask("10/8", short_text.c_str()).line;
  ASSERT_LE(short_line.size(), 4096U);
  constexpr long all = -1;
  const struct {
    const char *what;
    const std::string &text;
    std::vector<ScriptedStderr::Step> steps;
    std::string expected;
    int writes;
  } scripts[] = {
      {"a line that fits goes out in one write", short_text, {}, short_line, 1},
      {"a longer one in as few as the buffer allows",
       long_text,
       {},
       long_line,
       3},
      {"an interrupted write ends the line",
       long_text,
       {{all, 0}, {0, EINTR}, {all, 0}, {all, 0}},
       long_line.substr(0, 4096),
       2},
      {"a failed write ends the line",
       long_text,
       {{all, 0}, {0, EAGAIN}, {all, 0}},
       long_line.substr(0, 4096),
       2},
      {"so does a short one",
       long_text,
       {{all, 0}, {1000, 0}, {all, 0}},
       long_line.substr(0, 5096),
       2},
      {"a first write that fails writes nothing",
       short_text,
       {{0, EAGAIN}, {all, 0}},
       "",
       1},
  };
  for (const auto &script : scripts) {
    SCOPED_TRACE(script.what);
    std::string written;
    int writes = 0;
    {
      const ScriptedStderr scripted(script.steps);
      allow_netmask("10/8", script.text.c_str());
      written = scripted.written();
      writes = scripted.writes();
      // The line's own failure is no error of the host's stream.
      EXPECT_EQ(ferror(stderr), 0);
    }
    EXPECT_EQ(writes, script.writes);
    EXPECT_EQ(written.size(), script.expected.size());
    EXPECT_TRUE(written == script.expected) << "not a beginning of the line";
  }
}
#endif

}  // namespace
}  // namespace netmask_test
