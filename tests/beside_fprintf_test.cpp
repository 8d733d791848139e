// A failing call beside a plain fprintf(stderr, "%s", line) of the same line,
// on real descriptors: each row of the table sets up a kind of stderr and a
// host, makes the one call in a child process of its own, once through the
// library and once through fprintf, and compares every fact that each left
// behind. The library may differ from fprintf in two things only, which the
// manual states: it keeps errno, and no SIGPIPE or SIGXFSZ that the line's
// own write raises reaches the host. Where fprintf's write kills its host,
// the rest of what it leaves is taken from fprintf with those two signals
// ignored. The table is printed side by side.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdio_ext.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "netmask.h"
#include "reference.h"
#include "sandbox.h"
#include "stderr_kinds.h"

namespace netmask_test {
namespace {

// What the host has and does around the one call.
enum class Host {
  plain,           // stderr as it starts: unbuffered
  buffered,        // fully buffered, with the host's own bytes in it
  line_buffered,   // line-buffered, with the host's own bytes in it
  error_set,       // stderr's error indicator already set
  eof_set,         // stderr opened w+ and read to its end
  wide,            // stderr wide-oriented
  seeked,          // the host wrote to a file stderr, then went back in it
  past_2_gib,      // stderr's file is past 2 GiB, from a 64-bit opener
  handler,         // a handler counts SIGPIPE and SIGXFSZ
  blocked,         // SIGPIPE and SIGXFSZ blocked, counted once unblocked
  size_limit,      // a file 10 bytes short of RLIMIT_FSIZE, with a handler
  at_size_limit,   // a file that another writer took to RLIMIT_FSIZE
  mask_changed,    // a SIGALRM handler blocks SIGUSR2 during a blocked write
  pipe_blocked,    // a SIGALRM handler blocks SIGPIPE during a blocked write
  cut_by_a_timer,  // a timer's handler drains a full pipe a page a tick
  restarting,      // the same with SA_RESTART
  sandboxed,       // a seccomp filter lets the thread make only the
                   // library's system calls: the write, the mask changes,
                   // the take-back and the exits
};

const char *name_of(Host host) {
  switch (host) {
    case Host::plain:
      return "plain";
    case Host::buffered:
      return "buffered, with its bytes";
    case Host::line_buffered:
      return "line-buffered, with its bytes";
    case Host::error_set:
      return "error indicator set";
    case Host::eof_set:
      return "w+, read to its end";
    case Host::wide:
      return "wide-oriented";
    case Host::seeked:
      return "fseek after its own text";
    case Host::past_2_gib:
      return "past 2 GiB";
    case Host::handler:
      return "a handler";
    case Host::blocked:
      return "signals blocked";
    case Host::size_limit:
      return "10 bytes short of its limit";
    case Host::at_size_limit:
      return "at its size limit";
    case Host::mask_changed:
      return "a handler blocks SIGUSR2";
    case Host::pipe_blocked:
      return "a handler blocks SIGPIPE";
    case Host::cut_by_a_timer:
      return "a timer drains it";
    case Host::restarting:
      return "a timer drains it, SA_RESTART";
    case Host::sandboxed:
      return "in a seccomp sandbox";
  }
  return "?";
}

// The host's own bytes, with no newline, so that a line-buffered stream
// holds them too, and its next line after the call.
const char host_text[] = "the host's own 22 b: ";
const char host_next_line[] = "the host's next line\n";

std::string line_for(const std::string &address) {
  return reference_allow_netmask("10/8", address.c_str()).line;
}

std::atomic<int> signals_seen{0};
void count_signal(int) {
  ++signals_seen;
}

// The reader of a pipe that a timer drains, a page a tick.
int draining_reader = -1;
void drain_a_page(int) {
  char page[4096];
  const ssize_t n = read(draining_reader, page, sizeof page);
  (void)n;
}

void add_usr2_to_mask(int, siginfo_t *, void *context) {
  sigaddset(&static_cast<ucontext_t *>(context)->uc_sigmask, SIGUSR2);
}

void add_sigpipe_to_mask(int, siginfo_t *, void *context) {
  sigaddset(&static_cast<ucontext_t *>(context)->uc_sigmask, SIGPIPE);
}

void on_alarm(void (*handler)(int, siginfo_t *, void *), int flags) {
  struct sigaction action {};
  action.sa_sigaction = handler;
  action.sa_flags = SA_SIGINFO | flags;
  sigaction(SIGALRM, &action, nullptr);
}

void drain_on_alarm(int flags) {
  struct sigaction action {};
  action.sa_handler = drain_a_page;
  action.sa_flags = flags;
  sigaction(SIGALRM, &action, nullptr);
}

void start_timer(bool periodic) {
  const timeval interval{0, periodic ? 20000 : 0};
  const itimerval timer{interval, {0, 50000}};
  setitimer(ITIMER_REAL, &timer, nullptr);
}

void stop_timer() {
  const itimerval off{};
  setitimer(ITIMER_REAL, &off, nullptr);
}

sigset_t write_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  sigaddset(&set, SIGXFSZ);
  return set;
}

// Where a file past 2 GiB has its end: beyond what a 32-bit off_t holds.
constexpr off_t past_2_gib = (off_t{1} << 31) + 4096;

using Facts = std::map<std::string, std::string>;

// What the reader got, told against the lines it may hold.
std::string told(const std::string &got, const std::string &line) {
  std::string text = got;
  // A full pipe's or socket's filler, ahead of all else.
  text.erase(0, text.find_first_not_of('x'));
  const std::string host = host_text;
  const std::string next = host_next_line;
  if (text.empty()) return "nothing";
  if (text == line) return "the line";
  if (text == line + next) return "the line, then the next";
  if (text == host + line) return "the host's, then the line";
  if (text == host + line + next) return "the host's, the line, the next";
  if (text == host) return "the host's alone";
  if (text == host + next) return "the host's, then the next";
  if (text == next) return "the next alone";
  if (line.compare(0, text.size(), text) == 0) return "a beginning";
  return std::to_string(text.size()) + " other bytes";
}

// The call and what the calling thread sees right after it.
struct Call {
  bool library;
  const char *address;
  const char *line;
  bool sandboxed;
  int done;  // where a sandboxed call says it is done
  int errno_after;
  bool error;
  bool end_of_file;
  sigset_t mask_before;
  sigset_t mask_after;
};

void *make_the_call(void *argument) {
  auto *call = static_cast<Call *>(argument);
  pthread_sigmask(SIG_SETMASK, nullptr, &call->mask_before);
#ifdef NETMASK_TEST_SANDBOX
  if (call->sandboxed && !sandbox_this_thread()) std::abort();
#endif
  errno = EDOM;
  if (call->library) {
    allow_netmask("10/8", call->address);
  } else {
    std::fprintf(stderr, "%s", call->line);
  }
  call->errno_after = errno;
  call->error = std::ferror(stderr) != 0;
  call->end_of_file = std::feof(stderr) != 0;
  pthread_sigmask(SIG_SETMASK, nullptr, &call->mask_after);
#ifdef NETMASK_TEST_SANDBOX
  if (call->sandboxed) park_sandboxed_thread(call->done);
#endif
  return nullptr;
}

// Sets up SINK and HOST in this process, makes the call, and returns what
// it left. Run in a child: it changes signals, limits and descriptors. With
// IGNORED, SIGPIPE and SIGXFSZ are ignored.
Facts run(Sink sink, Host host, std::size_t length, bool library,
          bool ignored) {
  Facts facts;
  const std::string address(length, '?');
  const std::string line = line_for(address);
  signal(SIGPIPE, SIG_DFL);
  signal(SIGXFSZ, SIG_DFL);
  // A host's stderr starts unbuffered, with nothing done to it yet. This
  // process's own has been written by the tests before this one, after
  // which setvbuf is undefined (glibc then writes the host's bytes at
  // once), so each row starts from a stream just as new, on fd 2.
  std::FILE *fresh = fdopen(STDERR_FILENO, "w");
  if (fresh == nullptr || setvbuf(fresh, nullptr, _IONBF, 0) != 0) {
    return {{"end", "no stream"}};
  }
  stderr = fresh;
  StderrTo to(sink);
  static char buffer[512];
  switch (host) {
    case Host::buffered:
    case Host::line_buffered:
      setvbuf(stderr, buffer, host == Host::buffered ? _IOFBF : _IOLBF,
              sizeof buffer);
      std::fputs(host_text, stderr);
      break;
    case Host::error_set:
      set_stderr_error_indicator();
      break;
    case Host::eof_set:
      if (std::freopen(to.path().c_str(), "w+", stderr) == nullptr) break;
      while (std::fgetc(stderr) != EOF) continue;
      break;
    case Host::wide:
      std::fwide(stderr, 1);
      break;
    case Host::seeked:
      std::fputs(host_text, stderr);
      std::fseek(stderr, 4, SEEK_SET);
      break;
    case Host::past_2_gib:
      if (ftruncate(STDERR_FILENO, past_2_gib) != 0) break;
      lseek(STDERR_FILENO, 0, SEEK_END);
      break;
    case Host::handler:
      signal(SIGPIPE, count_signal);
      signal(SIGXFSZ, count_signal);
      break;
    case Host::blocked: {
      const sigset_t blocked = write_signals();
      pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
      break;
    }
    case Host::size_limit:
    case Host::at_size_limit: {
      if (host == Host::size_limit) signal(SIGXFSZ, count_signal);
      const std::size_t filled = host == Host::size_limit ? 990 : 1000;
      const std::string filler(filled, 'f');
      if (write(STDERR_FILENO, filler.data(), filled) < 0) break;
      const rlimit limit{1000, 1000};
      setrlimit(RLIMIT_FSIZE, &limit);
      break;
    }
    case Host::mask_changed:
    case Host::pipe_blocked:
      on_alarm(
          host == Host::mask_changed ? add_usr2_to_mask : add_sigpipe_to_mask,
          0);
      start_timer(false);
      break;
    case Host::cut_by_a_timer:
    case Host::restarting:
      // One page of room now; each tick of the timer makes one more.
      draining_reader = to.reader();
      drain_a_page(0);
      drain_on_alarm(host == Host::restarting ? SA_RESTART : 0);
      start_timer(true);
      break;
    case Host::plain:
    case Host::sandboxed:
      break;
  }
  if (ignored) {
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
  }
  Call call{library,      address.c_str(),
            line.c_str(), host == Host::sandboxed,
            -1,           0,
            false,        false,
            {},           {}};
  if (call.sandboxed) {
    int done[2];
    pthread_t thread;
    char byte = 0;
    if (pipe(done) != 0) std::abort();
    call.done = done[1];
    if (pthread_create(&thread, nullptr, make_the_call, &call) != 0 ||
        read(done[0], &byte, 1) != 1) {
      std::abort();
    }
  } else {
    make_the_call(&call);
  }
  stop_timer();
  facts["ferror"] = call.error ? "1" : "0";
  facts["feof"] = call.end_of_file ? "1" : "0";
  facts["errno"] =
      call.errno_after == EDOM ? "kept" : std::strerror(call.errno_after);
  for (const int number : {SIGPIPE, SIGUSR2}) {
    facts[number == SIGPIPE ? "SIGPIPE" : "SIGUSR2"] =
        sigismember(&call.mask_after, number) == 1 ? "blocked" : "unblocked";
  }
  bool same = true;
  for (int number = 1; number < NSIG; ++number) {
    same = same && (number == SIGPIPE || number == SIGUSR2 ||
                    sigismember(&call.mask_before, number) ==
                        sigismember(&call.mask_after, number));
  }
  facts["other mask bits"] = same ? "kept" : "changed";
  const int orientation = std::fwide(stderr, 0);
  facts["orientation"] = orientation < 0   ? "bytes"
                         : orientation > 0 ? "wide"
                                           : "none";
  facts["buffer"] = std::to_string(__fbufsize(stderr));
  facts["ftell"] = std::to_string(std::ftell(stderr));
  // What reached the sink; then the host's own later line and flush.
  std::string got;
  if (host == Host::past_2_gib) {
    char tail[65536];
    const ssize_t n = pread(STDERR_FILENO, tail, sizeof tail, past_2_gib);
    if (n > 0) got.assign(tail, static_cast<std::size_t>(n));
    if (ftruncate(STDERR_FILENO, 0) != 0) got = "not truncated";
  } else {
    got = to.received();
  }
  if (host == Host::cut_by_a_timer || host == Host::restarting) {
    std::fputs(host_next_line, stderr);
  }
  facts["host's fflush"] = std::fflush(stderr) == 0 ? "0" : "EOF";
  if (host == Host::blocked) {
    signal(SIGPIPE, count_signal);
    signal(SIGXFSZ, count_signal);
    const sigset_t blocked = write_signals();
    pthread_sigmask(SIG_UNBLOCK, &blocked, nullptr);
  }
  facts["signals"] = std::to_string(signals_seen.load());
  got += to.received();
  facts["got"] = told(got, line);
  if (sink == Sink::packets) facts["writes"] = to.pieces();
  return facts;
}

// Runs RUN in a child, under a watchdog, and returns its facts and how it
// ended; a child that dies reports none but its end.
Facts in_a_child(Sink sink, Host host, std::size_t length, bool library,
                 bool ignored) {
  int report[2];
  if (pipe(report) != 0) return {{"end", "no pipe"}};
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    std::string text;
    for (const auto &fact : run(sink, host, length, library, ignored)) {
      text += fact.first + "=" + fact.second + "\n";
    }
    if (write(report[1], text.data(), text.size()) < 0) _exit(3);
    _exit(0);
  }
  close(report[1]);
  Facts facts;
  std::string text;
  char chunk[4096];
  bool hung = false;
  for (;;) {
    pollfd report_end{report[0], POLLIN, 0};
    if (poll(&report_end, 1, 20000) != 1) {
      hung = true;
      kill(child, SIGKILL);
      break;
    }
    const ssize_t n = read(report[0], chunk, sizeof chunk);
    if (n <= 0) break;
    text.append(chunk, static_cast<std::size_t>(n));
  }
  close(report[0]);
  int status = 0;
  waitpid(child, &status, 0);
  facts["end"] = hung ? "hung"
                 : WIFSIGNALED(status)
                     ? "killed by " + std::string(strsignal(WTERMSIG(status)))
                     : "exit " + std::to_string(WEXITSTATUS(status));
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    const std::string fact = text.substr(start, end - start);
    const std::size_t equals = fact.find('=');
    facts[fact.substr(0, equals)] = fact.substr(equals + 1);
    start = end + 1;
  }
  return facts;
}

// What fprintf leaves: where its write killed the host with SIGPIPE or
// SIGXFSZ, what it leaves with both ignored, and the death as its end.
Facts fprintfs(Sink sink, Host host, std::size_t length) {
  Facts facts = in_a_child(sink, host, length, false, false);
  const std::string end = facts["end"];
  if (end == "killed by " + std::string(strsignal(SIGPIPE)) ||
      end == "killed by " + std::string(strsignal(SIGXFSZ))) {
    facts = in_a_child(sink, host, length, false, true);
    facts["end"] = end;
  }
  return facts;
}

constexpr std::size_t short_line = 40;

struct Row {
  Sink sink;
  Host host;
  std::size_t length;  // of the address that the line quotes
  // Where the library does differently from fprintf: each fact with the
  // library's value, of those the guard may change.
  Facts differs;
};

// Where fprintf's write raises a signal that the host does not block, the
// library's host lives, or its handler is not called; a handler that blocks
// SIGPIPE during the call has it unblocked with the guard's own block. And a
// line longer than the buffer goes in pieces.
const std::set<std::string> stated_differences = {"end", "signals", "SIGPIPE",
                                                  "writes"};

const Facts lives = {{"end", "exit 0"}};

// The one table. Rows whose differs is empty do exactly what fprintf does.
const Row rows[] = {
    {Sink::pipe, Host::plain, short_line, {}},
    {Sink::pipe, Host::buffered, short_line, {}},
    {Sink::pipe, Host::line_buffered, short_line, {}},
    {Sink::pipe, Host::wide, short_line, {}},
    {Sink::socket, Host::plain, short_line, {}},
    {Sink::terminal, Host::plain, short_line, {}},
    {Sink::file, Host::plain, short_line, {}},
    {Sink::file, Host::eof_set, short_line, {}},
    {Sink::file, Host::seeked, short_line, {}},
    {Sink::file, Host::past_2_gib, short_line, {}},
    // A line that fprintf writes in one write goes in one, and a longer one
    // in the same pieces.
    {Sink::packets, Host::plain, short_line, {}},
    {Sink::packets, Host::plain, 6000, {}},
    // A line longer than the buffer goes in its pieces, where fprintf may
    // write it whole.
    {Sink::packets, Host::plain, 9000, {{"writes", "8192+869"}}},
    // A buffered stream takes a long line as fprintf hands it over, and
    // writes it in as many writes.
    {Sink::packets, Host::buffered, 30000, {}},
    {Sink::packets, Host::line_buffered, 30000, {}},
    {Sink::full_pipe, Host::plain, short_line, {}},
    {Sink::full_pipe, Host::buffered, short_line, {}},
    {Sink::full_pipe, Host::line_buffered, short_line, {}},
    {Sink::dev_full, Host::plain, short_line, {}},
    {Sink::dev_full, Host::error_set, short_line, {}},
    {Sink::closed, Host::plain, short_line, {}},
    // No signal that the line's write raises reaches the host.
    {Sink::broken_pipe, Host::plain, short_line, lives},
    {Sink::socket_peer_gone, Host::line_buffered, short_line, lives},
    {Sink::broken_pipe, Host::handler, short_line, {{"signals", "0"}}},
    {Sink::socket_peer_gone, Host::handler, short_line, {{"signals", "0"}}},
    {Sink::file, Host::size_limit, short_line, {{"signals", "0"}}},
    {Sink::file, Host::at_size_limit, short_line, lives},
    // What the host blocks, it gets, as from fprintf; a line that a fully
    // buffered stream keeps is written by the host's own flush.
    {Sink::broken_pipe, Host::blocked, short_line, {}},
    {Sink::broken_pipe, Host::buffered, short_line, {}},
    // A handler's change to the mask during the call stays, but for
    // SIGPIPE, which the guard had blocked and so unblocks.
    {Sink::full_blocking_pipe, Host::mask_changed, short_line, {}},
    {Sink::full_blocking_pipe,
     Host::pipe_blocked,
     short_line,
     {{"SIGPIPE", "unblocked"}}},
    // A write that signals interrupt is waited on as fprintf waits.
    {Sink::full_blocking_pipe, Host::cut_by_a_timer, 6000, {}},
    {Sink::full_blocking_pipe, Host::restarting, 6000, {}},
#ifdef NETMASK_TEST_SANDBOX
    // The library's footprint is the write, the guard and the take-back.
    {Sink::pipe, Host::sandboxed, short_line, {}},
    {Sink::file, Host::sandboxed, short_line, {}},
    {Sink::socket, Host::sandboxed, short_line, {}},
    {Sink::broken_pipe, Host::sandboxed, short_line, lives},
#endif
};

TEST(BesideFprintf, EachRowIsFprintfsButForErrnoAndTheGuard) {
  std::string table = "\n";
  char heading[256];
  std::snprintf(heading, sizeof heading, "%-34s %-30s %-6s %-16s %-34s %s\n",
                "stderr", "host", "length", "fact", "allow_netmask", "fprintf");
  table += heading;
  for (const Row &row : rows) {
    const std::string where = std::string(name_of(row.sink)) + ", " +
                              name_of(row.host) + ", " +
                              std::to_string(row.length);
    for (const auto &choice : row.differs) {
      EXPECT_EQ(stated_differences.count(choice.first), 1U)
          << where << ": " << choice.first
          << " is no difference the manual states";
    }
    const Facts library =
        in_a_child(row.sink, row.host, row.length, true, false);
    const Facts baseline = fprintfs(row.sink, row.host, row.length);
    Facts expected = baseline;
    expected["errno"] = "kept";
    for (const auto &choice : row.differs)
      expected[choice.first] = choice.second;
    // A host that dies as fprintf's does tells its end alone.
    if (library.size() == 1) expected = {{"end", expected["end"]}};
    EXPECT_EQ(library.size(), expected.size()) << where;
    for (const auto &fact : library) {
      const auto found = baseline.find(fact.first);
      const std::string theirs = found != baseline.end() ? found->second : "-";
      char text[512];
      std::snprintf(text, sizeof text, "%-34s %-30s %-6zu %-16s %-34s %s\n",
                    name_of(row.sink), name_of(row.host), row.length,
                    fact.first.c_str(), fact.second.c_str(), theirs.c_str());
      table += text;
      EXPECT_EQ(fact.second, expected[fact.first])
          << where << ": " << fact.first << " (fprintf: " << theirs << ")";
    }
  }
  std::printf("%s", table.c_str());
}

}  // namespace
}  // namespace netmask_test
