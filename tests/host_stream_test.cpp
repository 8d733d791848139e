// A failing call beside a plain fprintf(stderr, "%s", line), on a stderr
// that the host made itself with fopencookie, which forwards to a real
// descriptor. The cookie is the hook that puts another party's act inside
// the call: a signal that another process sends, a host thread that
// assigns stderr. Each run is a child process of its own, under a
// watchdog, and the library must leave what fprintf leaves.
#include <fcntl.h>
#include <mqueue.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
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
// is asked by: by kill(), or as SEND sends it to the host's pid.
class Sender {
 public:
  explicit Sender(int signal)
      : Sender([signal](pid_t host) { kill(host, signal); }) {}
  explicit Sender(const std::function<void(pid_t)> &send) {
    int ends[2];
    if (pipe(ends) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
      close(ends[1]);
      const pid_t host = getppid();
      char byte = 0;
      while (read(ends[0], &byte, 1) == 1) send(host);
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

  pid_t pid() const { return pid_; }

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
  write,           // write(), which raises SIGPIPE on a pipe whose reader
                   // has gone
};

// What another party does inside the call: before the cookie's write, and
// after it, where a signal handler would run.
using Act = std::function<void()>;

struct Cookie {
  int descriptor;
  Forward forward;
  Act before_write;
  Act after_write;
};

ssize_t forward_bytes(void *argument, const char *bytes, std::size_t size) {
  const auto *cookie = static_cast<const Cookie *>(argument);
  if (cookie->before_write) cookie->before_write();
  const ssize_t written =
      cookie->forward == Forward::send_no_signal
          ? send(cookie->descriptor, bytes, size, MSG_NOSIGNAL)
          : write(cookie->descriptor, bytes, size);
  if (cookie->after_write) cookie->after_write();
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
  Cookie cookie{descriptor,
                setup.forward,
                [&sender, &setup] { sender.send_one(setup.signal); },
                {}};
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

// A host's handler that does not save errno, as a SIGCHLD reaper whose
// waitpid loop ends in ECHILD does.
void change_errno(int) {
  errno = ECHILD;
}

// The child: failing calls on a stderr whose reader has gone, each write
// raising SIGPIPE, with a SIGALRM handler that changes errno after it: in
// that very moment, raised by the cookie stream after its write, or
// whenever a timer of 25 microseconds falls, on a plain descriptor.
// Exits 0 when the host lives through all of them.
int calls_with_errno_changed(bool library, bool by_timer) {
  int ends[2];
  if (pipe(ends) != 0) return 100;
  close(ends[0]);
  signal(SIGPIPE, SIG_DFL);
  struct sigaction action {};
  action.sa_handler = change_errno;
  sigaction(SIGALRM, &action, nullptr);
  const std::string line = reference_allow_netmask("10/8", bad_address).line;
  Cookie cookie{ends[1], Forward::write, {}, [] { raise(SIGALRM); }};
  int count = 1;
  if (by_timer) {
    stderr = fdopen(ends[1], "w");
    if (stderr == nullptr) return 101;
    setvbuf(stderr, nullptr, _IONBF, 0);
    const itimerval every_25_us{{0, 25}, {0, 25}};
    setitimer(ITIMER_REAL, &every_25_us, nullptr);
    count = 2000;
  } else {
    stderr = open_cookie_stream(&cookie);
  }
  // A host that the timer starves, on a loaded machine, stops after a
  // second of calls.
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (int i = 0; i < count; ++i) {
    fail_once(library, line);
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (now.tv_sec > start.tv_sec + 1) break;
  }
  const itimerval off{};
  setitimer(ITIMER_REAL, &off, nullptr);
  return 0;
}

// Whether the write failed, and so whether its signal is taken, is not
// read from errno, which a handler may have changed by then.
TEST(HostStream, AHandlerThatChangesErrnoAfterTheWriteLeavesTheHostAlive) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer runs a handler at a time of its own, and "
                  "reports the handler's change of errno that this test makes";
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
  GTEST_SKIP() << "ThreadSanitizer runs a handler at a time of its own, and "
                  "reports the handler's change of errno that this test makes";
#endif
#endif
  const std::string killed = "signal " + std::to_string(SIGPIPE);
  for (const bool by_timer : {false, true}) {
    SCOPED_TRACE(by_timer ? "a timer of 25 microseconds"
                          : "raised right after the write");
    EXPECT_EQ(in_child([by_timer] {
                return calls_with_errno_changed(false, by_timer);
              }),
              killed)
        << "the baseline itself";
    EXPECT_EQ(in_child([by_timer] {
                return calls_with_errno_changed(true, by_timer);
              }),
              "exit 0");
  }
}

// What the host's handler found of the signals it got.
volatile sig_atomic_t handled = 0;
volatile sig_atomic_t handled_code = 0;
volatile sig_atomic_t handled_pid = 0;
volatile sig_atomic_t handled_value = 0;
void note_signal(int, siginfo_t *info, void *) {
  ++received;
  ++handled;
  handled_code = info->si_code;
  handled_pid = info->si_pid;
  handled_value = info->si_value.sival_int;
}

// Another party's SIGPIPE, sent while the line's write fails and raises
// nothing.
enum class Foreign {
  queued,         // sigqueue() by another process, with a value
  thread_killed,  // tgkill() of the calling thread by another process
  message_queue,  // the notification of a message queue of the host's
  host_timer,     // a POSIX timer of the host's own
  host_kill,      // kill(getpid()) by the host itself
  host_raise,     // raise() by the host itself, at the calling thread
};

const char *name_of(Foreign foreign) {
  switch (foreign) {
    case Foreign::queued:
      return "sigqueue by another process";
    case Foreign::thread_killed:
      return "tgkill of the thread by another process";
    case Foreign::message_queue:
      return "a message queue's notification";
    case Foreign::host_timer:
      return "the host's own timer";
    case Foreign::host_kill:
      return "the host's own kill()";
    case Foreign::host_raise:
      return "the host's own raise()";
  }
  return "?";
}

constexpr int foreign_value = 42;

// Waits until SIGPIPE is pending here or handled, as the act that sends it
// returns before it arrives.
void wait_until_pending() {
  for (int waited = 0; waited < 20000 && handled == 0 && !is_pending(SIGPIPE);
       ++waited) {
    sleep_a_tenth_of_a_millisecond();
  }
}

// The child: one failing call on a cookie stderr that forwards by
// send(MSG_NOSIGNAL), during whose write FOREIGN's SIGPIPE arrives.
// Returns what the handler found, as text: how often it ran, the code, the
// sender (the host itself, the sending process or another) and the value.
std::string foreign_signal_seen(Foreign foreign, bool library) {
  const int descriptor = failing_descriptor(Forward::send_no_signal);
  if (descriptor < 0) return "no socket";
  struct sigaction action {};
  action.sa_sigaction = note_signal;
  action.sa_flags = SA_SIGINFO;
  sigaction(SIGPIPE, &action, nullptr);
  const pid_t self = getpid();
  std::function<void(pid_t)> send;
  if (foreign == Foreign::queued) {
    send = [](pid_t host) {
      sigval value{};
      value.sival_int = foreign_value;
      sigqueue(host, SIGPIPE, value);
    };
  } else {
    // The host is single-threaded: its one thread's id is its pid.
    send = [](pid_t host) { syscall(SYS_tgkill, host, host, SIGPIPE); };
  }
  const Sender sender(send);
  sigevent event{};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = SIGPIPE;
  event.sigev_value.sival_int = foreign_value;
  Act act;
  mqd_t queue = static_cast<mqd_t>(-1);
  timer_t timer{};
  switch (foreign) {
    case Foreign::queued:
    case Foreign::thread_killed:
      act = [&sender] {
        sender.send_one(SIGPIPE);
        wait_until_pending();
      };
      break;
    case Foreign::message_queue: {
      const std::string name = "/netmask-test-" + std::to_string(self);
      mq_attr attributes{};
      attributes.mq_maxmsg = 1;
      attributes.mq_msgsize = 1;
      queue =
          mq_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600, &attributes);
      if (queue == static_cast<mqd_t>(-1)) return "no message queue";
      mq_unlink(name.c_str());
      if (mq_notify(queue, &event) != 0) return "no notification";
      act = [queue] {
        mq_send(queue, "m", 1, 0);
        wait_until_pending();
      };
      break;
    }
    case Foreign::host_kill:
      act = [self] { kill(self, SIGPIPE); };
      break;
    case Foreign::host_raise:
      act = [] { raise(SIGPIPE); };
      break;
    case Foreign::host_timer:
      if (timer_create(CLOCK_MONOTONIC, &event, &timer) != 0) return "no timer";
      act = [&timer] {
        const itimerspec soon{{0, 0}, {0, 1000}};
        timer_settime(timer, 0, &soon, nullptr);
        wait_until_pending();
      };
      break;
  }
  Cookie cookie{descriptor, Forward::send_no_signal, act, {}};
  stderr = open_cookie_stream(&cookie);
  fail_once(library, reference_allow_netmask("10/8", bad_address).line);
  for (int waited = 0; handled == 0 && waited < 1000; ++waited) {
    sleep_a_tenth_of_a_millisecond();
  }
  const pid_t pid = handled_pid;
  const std::string sender_name = pid == self           ? "the host"
                                  : pid == sender.pid() ? "the sender"
                                                        : "another";
  // Only a signal that was queued with one has a value.
  const int code = handled_code;
  const bool has_value =
      code == SI_QUEUE || code == SI_MESGQ || code == SI_TIMER;
  return "ran " + std::to_string(handled) + ", code " + std::to_string(code) +
         ", from " + sender_name +
         (has_value ? ", value " + std::to_string(handled_value) : "");
}

// Runs FOREIGN's trial in a child and returns its text.
std::string seen_in_a_child(Foreign foreign, bool library) {
  int report[2];
  if (pipe(report) != 0) return "no pipe";
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    const std::string text = foreign_signal_seen(foreign, library);
    _exit(write(report[1], text.data(), text.size()) < 0 ? 1 : 0);
  }
  close(report[1]);
  std::string text;
  char chunk[256];
  for (ssize_t n; (n = read(report[0], chunk, sizeof chunk)) > 0;) {
    text.append(chunk, static_cast<std::size_t>(n));
  }
  close(report[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFSIGNALED(status))
    text += " (killed by signal " + std::to_string(WTERMSIG(status)) + ")";
  return text;
}

// A signal that is not the write's own reaches the host's handler once,
// with its code, sender and value, as after fprintf: one sent to the
// process is never touched, and one of the thread is given back whole.
// Without sigtimedwait the take-back can't tell another's signal at the
// thread from the line's own, and takes it.
TEST(HostStream, ASignalOfAnotherPartyDuringTheWriteReachesTheHostWhole) {
  std::string table = "\n";
  for (const Foreign foreign :
       {Foreign::queued, Foreign::thread_killed, Foreign::message_queue,
        Foreign::host_timer, Foreign::host_kill, Foreign::host_raise}) {
    const std::string baseline = seen_in_a_child(foreign, false);
    // qemu's user mode has no message queues' notifications.
    if (baseline.compare(0, 3, "no ") == 0) {
      table += std::string(name_of(foreign)) + ": not on this host, " +
               baseline + "\n";
      continue;
    }
    const std::string library = seen_in_a_child(foreign, true);
    table += std::string(name_of(foreign)) + ": allow_netmask " + library +
             "; fprintf " + baseline + "\n";
    EXPECT_EQ(baseline.compare(0, 6, "ran 1,"), 0)
        << name_of(foreign) << ": the baseline itself: " << baseline;
    if (foreign == Foreign::queued || foreign == Foreign::message_queue ||
        foreign == Foreign::host_timer) {
      EXPECT_NE(baseline.find("value " + std::to_string(foreign_value)),
                std::string::npos)
          << name_of(foreign) << ": the baseline itself: " << baseline;
    }
#ifdef NETMASK_TAKE_BACK_BY_SIGWAIT
    if (foreign == Foreign::thread_killed || foreign == Foreign::host_raise) {
      EXPECT_EQ(library.compare(0, 6, "ran 0,"), 0) << library;
      continue;
    }
#endif
    EXPECT_EQ(library, baseline) << name_of(foreign);
  }
  std::printf("%s", table.c_str());
}

}  // namespace
}  // namespace netmask_test
