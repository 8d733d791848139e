// A failing call beside a plain fprintf(stderr, ...) of the same line, on
// real descriptors: each row of the table sets up a kind of stderr and a
// host, makes the one call in a child process of its own, once through the
// library and once through fprintf, and compares what each left behind.
// Where the library does differently from fprintf, the row says so, with
// the library's value, and the manual states it as a choice; everything
// else must be fprintf's. The table is printed side by side.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "netmask.h"
#include "reference.h"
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
  handler,         // a handler counts SIGPIPE and SIGXFSZ
  blocked,         // SIGPIPE and SIGXFSZ blocked, counted once unblocked
  size_limit,      // a file 10 bytes short of RLIMIT_FSIZE, with a handler
  mask_changed,    // a SIGALRM handler blocks SIGUSR2 during a blocked write
  cut_by_a_timer,  // a timer cuts a long line to a pipe that drains slowly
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
    case Host::handler:
      return "a handler";
    case Host::blocked:
      return "signals blocked";
    case Host::size_limit:
      return "at its size limit";
    case Host::mask_changed:
      return "a handler changes the mask";
    case Host::cut_by_a_timer:
      return "a timer cuts the line";
  }
  return "?";
}

// The host's own bytes, with no newline, so that a line-buffered stream
// holds them too, and its next line after the call.
const char host_text[] = "the host's own 22 b: ";
const char host_next_line[] = "the host's next line\n";

const std::string short_address(40, '?');
const std::string long_address(9000, '?');

std::string line_for(const std::string &address) {
  return reference_allow_netmask("10/8", address.c_str()).line;
}

std::atomic<int> signals_seen{0};
void count_signal(int) {
  ++signals_seen;
}

// The reader of a pipe that the cut row's timer drains, a page a tick.
int draining_reader = -1;
void drain_a_page(int) {
  char page[4096];
  const ssize_t n = read(draining_reader, page, sizeof page);
  (void)n;
}

void add_usr2_to_mask(int, siginfo_t *, void *context) {
  auto *ucontext = static_cast<ucontext_t *>(context);
  sigaddset(&ucontext->uc_sigmask, SIGUSR2);
}

void start_timer(void (*tick)(int), bool periodic) {
  struct sigaction action {};
  action.sa_handler = tick;
  sigaction(SIGALRM, &action, nullptr);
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
  const std::size_t end = text.find('\n');
  if (end != std::string::npos && end < line.size() &&
      line.compare(0, end, text, 0, end) == 0) {
    const std::string after = text.substr(end + 1);
    return after == next ? "a beginning, ended, then the next"
                         : "a beginning, ended, then " +
                               std::to_string(after.size()) + " bytes";
  }
  if (line.compare(0, text.size(), text) == 0) return "a beginning, not ended";
  return std::to_string(text.size()) + " other bytes";
}

// The one call, through the library or through fprintf.
void failing_call(bool library, const std::string &address) {
  if (library) {
    allow_netmask("10/8", address.c_str());
  } else {
    const std::string line = line_for(address);
    std::fprintf(stderr, "%s", line.c_str());
  }
}

// Sets up SINK and HOST in this process, makes the call, and returns what
// it left. Run in a child: it changes signals, limits and descriptors.
Facts run(Sink sink, Host host, bool library) {
  Facts facts;
  const std::string &address =
      host == Host::cut_by_a_timer ? long_address : short_address;
  const std::string line = line_for(address);
  signal(SIGPIPE, SIG_DFL);
  signal(SIGXFSZ, SIG_DFL);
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
    case Host::handler:
      signal(SIGPIPE, count_signal);
      signal(SIGXFSZ, count_signal);
      break;
    case Host::blocked: {
      const sigset_t blocked = write_signals();
      pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
      break;
    }
    case Host::size_limit: {
      signal(SIGXFSZ, count_signal);
      const std::string filled(990, 'f');
      if (write(STDERR_FILENO, filled.data(), filled.size()) != 990) break;
      const rlimit limit{1000, 1000};
      setrlimit(RLIMIT_FSIZE, &limit);
      break;
    }
    case Host::mask_changed: {
      struct sigaction action {};
      action.sa_sigaction = add_usr2_to_mask;
      action.sa_flags = SA_SIGINFO;
      sigaction(SIGALRM, &action, nullptr);
      const itimerval once{{0, 0}, {0, 50000}};
      setitimer(ITIMER_REAL, &once, nullptr);
      break;
    }
    case Host::cut_by_a_timer:
      break;
    case Host::plain:
      break;
  }
  if (host == Host::cut_by_a_timer) {
    // One page of room now; each tick of the timer makes one more.
    draining_reader = to.reader();
    drain_a_page(0);
    start_timer(drain_a_page, true);
  }
  sigset_t mask_before;
  pthread_sigmask(SIG_SETMASK, nullptr, &mask_before);
  errno = EDOM;
  failing_call(library, address);
  const int errno_after = errno;
  facts["ferror"] = std::ferror(stderr) != 0 ? "1" : "0";
  facts["feof"] = std::feof(stderr) != 0 ? "1" : "0";
  facts["errno"] = errno_after == EDOM ? "kept" : std::strerror(errno_after);
  sigset_t mask_after;
  pthread_sigmask(SIG_SETMASK, nullptr, &mask_after);
  if (host == Host::mask_changed) {
    facts["SIGUSR2"] =
        sigismember(&mask_after, SIGUSR2) == 1 ? "blocked" : "unblocked";
  } else {
    bool same = true;
    for (int number = 1; number < NSIG; ++number) {
      same = same && sigismember(&mask_before, number) ==
                         sigismember(&mask_after, number);
    }
    facts["mask"] = same ? "kept" : "changed";
  }
  stop_timer();
  // What reached the sink; then the host's own later flush, once a full
  // sink has room again.
  std::string got = to.received();
  if (host == Host::cut_by_a_timer) std::fputs(host_next_line, stderr);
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
  return facts;
}

// Runs RUN in a child, under a watchdog, and returns its facts and how it
// ended; a child that dies reports none but its end.
Facts in_a_child(Sink sink, Host host, bool library) {
  int report[2];
  if (pipe(report) != 0) return {{"end", "no pipe"}};
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    std::string text;
    for (const auto &fact : run(sink, host, library)) {
      text += fact.first + "=" + fact.second + "\n";
    }
    if (write(report[1], text.data(), text.size()) < 0) _exit(3);
    _exit(0);
  }
  close(report[1]);
  Facts facts;
  std::string text;
  char chunk[4096];
  for (ssize_t n; (n = read(report[0], chunk, sizeof chunk)) > 0;) {
    text.append(chunk, static_cast<std::size_t>(n));
  }
  close(report[0]);
  int status = 0;
  waitpid(child, &status, 0);
  facts["end"] = WIFSIGNALED(status)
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

struct Row {
  Sink sink;
  Host host;
  // Where the library does differently from fprintf: each fact with the
  // library's value, as the manual states it.
  Facts differs;
};

// What every row differs in where fprintf changes it: errno is as the
// caller left it, whatever the call met.
const Facts every_rows_choices = {{"errno", "kept"}};

// The one table. Rows whose differs is empty do exactly what fprintf does.
const Row rows[] = {
    {Sink::pipe, Host::plain, {}},
    {Sink::pipe, Host::buffered, {}},
    {Sink::pipe, Host::line_buffered, {}},
    {Sink::socket, Host::plain, {}},
    {Sink::file, Host::plain, {}},
    {Sink::file, Host::eof_set, {}},
    // The line waits for nothing: where fprintf fails the stream, the
    // library leaves it as the host did.
    {Sink::full_pipe, Host::plain, {{"ferror", "0"}}},
    {Sink::full_pipe, Host::buffered, {}},
    {Sink::full_pipe, Host::line_buffered, {}},
    {Sink::dev_full, Host::plain, {{"ferror", "0"}}},
    {Sink::dev_full, Host::error_set, {}},
    {Sink::closed, Host::plain, {{"ferror", "0"}}},
    // No signal that the line raises reaches the host, nor kills it.
    {Sink::broken_pipe,
     Host::plain,
     {{"end", "exit 0"},
      {"ferror", "0"},
      {"feof", "0"},
      {"errno", "kept"},
      {"mask", "kept"},
      {"host's fflush", "0"},
      {"signals", "0"},
      {"got", "nothing"}}},
    {Sink::broken_pipe, Host::handler, {{"signals", "0"}, {"ferror", "0"}}},
    {Sink::socket_peer_gone,
     Host::handler,
     {{"signals", "0"}, {"ferror", "0"}}},
    {Sink::file, Host::size_limit, {{"signals", "0"}, {"ferror", "0"}}},
    // What the host blocks, it gets, as from fprintf; and what its own
    // bytes raise is theirs.
    {Sink::broken_pipe, Host::blocked, {{"ferror", "0"}}},
    {Sink::broken_pipe, Host::buffered, {}},
    {Sink::socket_peer_gone, Host::line_buffered, {}},
    // A handler's change to the mask during the call stays.
    {Sink::full_blocking_pipe, Host::mask_changed, {{"ferror", "0"}}},
    // A cut line is ended with a newline, and the call returns after the
    // host's first signal where fprintf waits for the whole line.
    {Sink::full_blocking_pipe,
     Host::cut_by_a_timer,
     {{"got", "a beginning, ended, then the next"}, {"ferror", "0"}}},
};

TEST(BesideFprintf, EachRowIsFprintfsOrAChoiceTheManualStates) {
  std::string table = "\n";
  char heading[256];
  std::snprintf(heading, sizeof heading, "%-34s %-30s %-14s %-34s %s\n",
                "stderr", "host", "fact", "allow_netmask", "fprintf");
  table += heading;
  for (const Row &row : rows) {
    const Facts library = in_a_child(row.sink, row.host, true);
    const Facts baseline = in_a_child(row.sink, row.host, false);
    for (const auto &fact : library) {
      const auto found = baseline.find(fact.first);
      const std::string theirs = found != baseline.end() ? found->second : "-";
      Facts choices = every_rows_choices;
      for (const auto &choice : row.differs)
        choices[choice.first] = choice.second;
      const auto chosen = choices.find(fact.first);
      const bool a_choice = chosen != choices.end() && chosen->second != theirs;
      const std::string expected =
          chosen != choices.end() ? chosen->second : theirs;
      char text[512];
      std::snprintf(text, sizeof text, "%-34s %-30s %-14s %-34s %s%s\n",
                    name_of(row.sink), name_of(row.host), fact.first.c_str(),
                    fact.second.c_str(), theirs.c_str(),
                    a_choice ? "   (a choice)" : "");
      table += text;
      EXPECT_EQ(fact.second, expected)
          << name_of(row.sink) << ", " << name_of(row.host) << ": "
          << fact.first << " (fprintf: " << theirs << ")";
    }
    // A choice stated for a fact that the child did not report is a typo.
    for (const auto &choice : row.differs) {
      EXPECT_TRUE(library.count(choice.first) == 1 ||
                  library.at("end") != "exit 0")
          << name_of(row.sink) << ", " << name_of(row.host)
          << ": no fact named " << choice.first;
    }
  }
  std::printf("%s", table.c_str());
}

}  // namespace
}  // namespace netmask_test
