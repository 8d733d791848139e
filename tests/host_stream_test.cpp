// A failing call beside a plain fprintf(stderr, "%s", line), on a stderr
// that the host made itself with fopencookie, which forwards to a real
// descriptor. The cookie is the hook that puts another party's act inside
// the call: a signal that another process sends, a host thread that
// assigns stderr. Each run is a child process of its own, under a
// watchdog, and the library must leave what fprintf leaves.
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "child.h"
#include "netmask.h"
#include "reference.h"
#include "sandbox.h"
#include "stderr_kinds.h"

namespace netmask_test {
namespace {

std::atomic<int> received{0};
void count_signal(int) {
  ++received;
}

// The kernel's pending set, by the bare call: sigpending is the test's own
// below.
bool is_pending(int signal) {
  sigset_t pending;
  sigemptyset(&pending);
  return syscall(SYS_rt_sigpending, &pending, sizeof(std::uint64_t)) == 0 &&
         sigismember(&pending, signal) == 1;
}

// The take-back by sigwait asks sigpending first, and a host thread that
// takes the signal just then leaves nothing for a sigwait that trusts the
// answer. The host thread here polls only in that moment: in sigpending,
// while the calling thread waits for two of its polls.
std::atomic<bool> host_may_poll{false};
std::atomic<int> host_polls{0};
std::atomic<bool> host_polls_in_sigpending{false};

}  // namespace
}  // namespace netmask_test

#ifndef NETMASK_TEST_SANITIZED
// Stands in for the C library's, which the library's take-back calls; a
// sanitizer has one of its own.
extern "C" int sigpending(sigset_t *set) {
  using netmask_test::host_polls;
  sigemptyset(set);
  if (syscall(SYS_rt_sigpending, set, sizeof(std::uint64_t)) != 0) return -1;
  if (netmask_test::host_polls_in_sigpending) {
    const int before = host_polls;
    netmask_test::host_may_poll = true;
    for (int waited = 0; host_polls < before + 2 && waited < 100000; ++waited) {
      sched_yield();
    }
    netmask_test::host_may_poll = false;
  }
  return 0;
}
#endif

namespace netmask_test {
namespace {

void sleep_a_tenth_of_a_millisecond() {
  const timespec tenth{0, 100000};
  nanosleep(&tenth, nullptr);
}

// Another process, which sends the host SIGNAL once for each byte that it
// is asked by.
class Sender {
 public:
  explicit Sender(int signal) {
    int ends[2];
    if (pipe(ends) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
      close(ends[1]);
      const pid_t host = getppid();
      char byte = 0;
      while (read(ends[0], &byte, 1) == 1) kill(host, signal);
      _exit(0);
    }
    close(ends[0]);
    request_ = ends[1];
  }
  ~Sender() {
    close(request_);
    waitpid(pid_, nullptr, 0);
  }
  Sender(const Sender &) = delete;
  Sender &operator=(const Sender &) = delete;

  // Asks for one signal, and waits until the host has it: pending here, or
  // taken by a handler or a host thread.
  void send_one(int signal) const {
    const int before = received;
    if (write(request_, "", 1) != 1) std::abort();
    for (int waited = 0; waited < 20000; ++waited) {
      if (received != before || is_pending(signal)) return;
      sleep_a_tenth_of_a_millisecond();
    }
  }

 private:
  pid_t pid_ = -1;
  int request_ = -1;
};

// How the cookie stream passes its bytes on.
enum class Forward {
  send_no_signal,  // send(MSG_NOSIGNAL) to a socket whose peer has gone
  write_no_lfs,    // write() to a file past 2 GiB, opened without O_LARGEFILE
};

struct Cookie {
  int descriptor;
  Forward forward;
  const Sender *sender;  // asked for a signal at each write, where not null
  int signal;
};

ssize_t forward_bytes(void *argument, const char *bytes, std::size_t size) {
  const auto *cookie = static_cast<const Cookie *>(argument);
  if (cookie->sender != nullptr) cookie->sender->send_one(cookie->signal);
  const ssize_t written =
      cookie->forward == Forward::send_no_signal
          ? send(cookie->descriptor, bytes, size, MSG_NOSIGNAL)
          : write(cookie->descriptor, bytes, size);
  // A cookie's writer says 0 on an error, with errno as the write left it.
  return written < 0 ? 0 : written;
}

// An unbuffered stream, as stderr starts, on COOKIE.
std::FILE *open_cookie_stream(Cookie *cookie) {
  cookie_io_functions_t functions{};
  functions.write = forward_bytes;
  std::FILE *stream = fopencookie(cookie, "w", functions);
  if (stream == nullptr) std::abort();
  setvbuf(stream, nullptr, _IONBF, 0);
  return stream;
}

// A descriptor whose writes fail as FORWARD's do, raising no signal: -1
// where this host can't have one.
int failing_descriptor(Forward forward) {
  if (forward == Forward::send_no_signal) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return -1;
    close(ends[1]);
    return ends[0];
  }
#if defined(__i386__)
  // The host's own log is opened by the bare call, as a 32-bit program
  // built without large-file support opens it, while it is short; another
  // writer takes it past 2 GiB, and writes at its end then fail with EFBIG.
  const std::string path = temporary_path();
  const int log =
      static_cast<int>(syscall(SYS_open, path.c_str(), O_WRONLY | O_APPEND));
  const int other_writer = open(path.c_str(), O_WRONLY | O_LARGEFILE);
  unlink(path.c_str());
  const off64_t past_2_gib = (off64_t{1} << 31) + 4096;
  if (log < 0 || other_writer < 0 ||
      ftruncate64(other_writer, past_2_gib) != 0) {
    return -1;
  }
  close(other_writer);
  return log;
#else
  return -1;
#endif
}

constexpr int calls = 200;
const char bad_address[] = "nonsense";

void fail_once(bool library, const std::string &line) {
  if (library) {
    allow_netmask("10/8", bad_address);
  } else {
    std::fprintf(stderr, "%s", line.c_str());
  }
}

struct Trial {
  const char *name;
  Forward forward;
  int signal;
  bool host_thread;  // a host thread takes the signal by sigtimedwait too
};

// The child: CALLS failing calls on a cookie stderr, each of whose writes
// has another process send SIGNAL; exits with how many the host received.
int signals_received(const Trial &setup, bool library) {
  const int descriptor = failing_descriptor(setup.forward);
  if (descriptor < 0) return 200;
  const std::string line = reference_allow_netmask("10/8", bad_address).line;
  signal(setup.signal, count_signal);
  const Sender sender(setup.signal);
  Cookie cookie{descriptor, setup.forward, &sender, setup.signal};
  stderr = open_cookie_stream(&cookie);
  std::atomic<bool> stop{false};
  std::thread taker;
  if (setup.host_thread) {
    // The thread that takes it blocks it, as sigtimedwait asks; the calling
    // thread does not, so that the library guards it.
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, setup.signal);
    taker = std::thread([&stop, only, &setup] {
      pthread_sigmask(SIG_BLOCK, &only, nullptr);
      while (!stop) {
        if (!host_may_poll) {
          sched_yield();
          continue;
        }
        const timespec no_wait{};
        if (sigtimedwait(&only, nullptr, &no_wait) == setup.signal) {
          ++received;
        }
        ++host_polls;
      }
    });
  }
  host_polls_in_sigpending = setup.host_thread;
  for (int i = 0; i < calls; ++i) fail_once(library, line);
  host_polls_in_sigpending = false;
  for (int waited = 0; received < calls && waited < 20000; ++waited) {
    sleep_a_tenth_of_a_millisecond();
  }
  stop = true;
  if (taker.joinable()) taker.join();
  return received;
}

// Where a write fails with EPIPE or EFBIG and raises no signal of its own,
// a signal that another process sends during the call is the host's: its
// handler or its thread gets every one, as after fprintf, and the call
// never waits for one.
TEST(HostStream, SignalsThatAnotherProcessSendsDuringTheCallReachTheHost) {
  const Trial trials[] = {
      {"SIGPIPE, send(MSG_NOSIGNAL), a handler", Forward::send_no_signal,
       SIGPIPE, false},
      {"SIGPIPE, send(MSG_NOSIGNAL), a handler and a sigtimedwait thread",
       Forward::send_no_signal, SIGPIPE, true},
      {"SIGXFSZ, a 32-bit log past 2 GiB, a handler", Forward::write_no_lfs,
       SIGXFSZ, false},
      {"SIGXFSZ, a 32-bit log past 2 GiB, a handler and a sigtimedwait thread",
       Forward::write_no_lfs, SIGXFSZ, true},
  };
  const std::string all = "exit " + std::to_string(calls);
  std::string table = "\n";
  for (const Trial &setup : trials) {
    const int probe = failing_descriptor(setup.forward);
    if (probe < 0) {
      table += std::string(setup.name) + ": not on this host\n";
      continue;
    }
    close(probe);
    const std::string library =
        in_child([&setup] { return signals_received(setup, true); });
    const std::string baseline =
        in_child([&setup] { return signals_received(setup, false); });
    table += std::string(setup.name) + ": allow_netmask " + library +
             ", fprintf " + baseline + "\n";
    EXPECT_EQ(baseline, all) << setup.name << ": the baseline itself";
    EXPECT_EQ(library, baseline) << setup.name << ": exit N is how many of "
                                 << calls << " signals the host received";
  }
  std::printf("%s", table.c_str());
}

// The cookie of a stream that a host thread replaces stderr by at its
// first write.
struct Replacing {
  std::FILE *replacement;
  std::string got;
};

ssize_t keep_and_replace(void *argument, const char *bytes, std::size_t size) {
  auto *replacing = static_cast<Replacing *>(argument);
  if (replacing->got.empty()) {
    std::thread([replacing] { stderr = replacing->replacement; }).join();
  }
  replacing->got.append(bytes, size);
  return static_cast<ssize_t>(size);
}

// The child: a line of several pieces, during whose first write a host
// thread assigns another stream to stderr. 0 when the whole line went to
// the stream that was stderr at the call, nothing to the other, and the
// first is free for another thread after the call.
int replaced_stderr(bool library) {
  const std::string address(9000, '?');
  const std::string line =
      reference_allow_netmask("10/8", address.c_str()).line;
  const std::string other_path = temporary_path();
  Replacing replacing{std::fopen(other_path.c_str(), "w"), {}};
  if (replacing.replacement == nullptr) return 100;
  cookie_io_functions_t functions{};
  functions.write = keep_and_replace;
  std::FILE *original = fopencookie(&replacing, "w", functions);
  if (original == nullptr) return 100;
  setvbuf(original, nullptr, _IONBF, 0);
  stderr = original;
  if (library) {
    allow_netmask("10/8", address.c_str());
  } else {
    std::fprintf(stderr, "%s", line.c_str());
  }
  std::fflush(replacing.replacement);
  std::FILE *other = std::fopen(other_path.c_str(), "r");
  const bool other_empty = other != nullptr && std::fgetc(other) == EOF;
  std::remove(other_path.c_str());
  bool free_after = false;
  std::thread([original, &free_after] {
    free_after = ftrylockfile(original) == 0;
    if (free_after) funlockfile(original);
  }).join();
  if (replacing.got != line) return 1;
  if (!other_empty) return 2;
  return free_after ? 0 : 3;
}

TEST(HostStream, AStderrAssignedDuringTheCallTakesNoneOfItsLine) {
  EXPECT_EQ(in_child([] { return replaced_stderr(false); }), "exit 0")
      << "the baseline itself";
  EXPECT_EQ(in_child([] { return replaced_stderr(true); }), "exit 0")
      << "exit 1: the line did not go whole to the stream of the call; "
         "2: some of it went to the new stderr; 3: the stream of the call "
         "was left locked";
}

}  // namespace
}  // namespace netmask_test
