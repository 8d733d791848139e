/*
 * The guard of the failure path, in C, so that it runs wherever the library
 * builds on a POSIX host, on musl too, where the GoogleTest table can't: a
 * failing call on a pipe whose reader has gone and on a file at its size
 * limit leaves its host alive with errno kept, where fprintf's write kills
 * it; a host that blocks SIGPIPE finds it pending, as after fprintf; and in
 * a seccomp sandbox that allows only the library's system calls, a call on
 * a pipe writes its line and one on a broken pipe returns. Each case runs in
 * a child of its own; prints a line a case, and exits with the number of
 * cases that failed.
 */
#define _GNU_SOURCE
#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "netmask.h"
#include "sandbox.h"

enum sink { broken_pipe, file_at_limit, pipe_read_back };

/* Points stderr at SINK; returns the reader of a pipe that is read back. */
static int point_stderr_at(enum sink sink) {
  int ends[2];
  if (sink == file_at_limit) {
    FILE *file = tmpfile();
    const struct rlimit limit = {100, 100};
    if (file == NULL) exit(100);
    dup2(fileno(file), STDERR_FILENO);
    if (write(STDERR_FILENO, "0123456789", 10) != 10) exit(100);
    /* Another writer took the file to its limit. */
    if (ftruncate(STDERR_FILENO, 100) != 0) exit(100);
    lseek(STDERR_FILENO, 0, SEEK_END);
    setrlimit(RLIMIT_FSIZE, &limit);
    return -1;
  }
  if (pipe(ends) != 0) exit(100);
  dup2(ends[1], STDERR_FILENO);
  close(ends[1]);
  if (sink == broken_pipe) {
    close(ends[0]);
    return -1;
  }
  return ends[0];
}

static int errno_kept;

/* With DONE, the descriptor that a sandboxed thread says it is done on. */
static void *fail_once(void *done) {
#ifdef NETMASK_TEST_SANDBOX
  if (done != NULL && !sandbox_this_thread()) abort();
#endif
  errno = EDOM;
  allow_netmask("10/8", "nonsense");
  errno_kept = errno == EDOM;
#ifdef NETMASK_TEST_SANDBOX
  if (done != NULL) park_sandboxed_thread(*(int *)done);
#endif
  return NULL;
}

/* The child: one failing call on SINK, in a sandboxed thread or not, and 0
 * when the host finds what it should. */
static int one_call(enum sink sink, int block_sigpipe, int sandboxed) {
  static const char line[] =
      "allow_netmask: can't interpret address `nonsense' as an IPv4 address\n";
  const int reader = point_stderr_at(sink);
  sigset_t sigpipe;
  sigset_t pending;
  pthread_t thread;
  char got[256];
  ssize_t n = 0;
  signal(SIGPIPE, SIG_DFL);
  signal(SIGXFSZ, SIG_DFL);
  sigemptyset(&sigpipe);
  sigaddset(&sigpipe, SIGPIPE);
  if (block_sigpipe) pthread_sigmask(SIG_BLOCK, &sigpipe, NULL);
  if (sandboxed) {
    static int done[2];
    char byte;
    if (pipe(done) != 0 ||
        pthread_create(&thread, NULL, fail_once, &done[1]) != 0) {
      return 101;
    }
    if (read(done[0], &byte, 1) != 1) return 102;
  } else {
    fail_once(NULL);
  }
  if (!errno_kept) return 1;
  if (block_sigpipe) {
    sigpending(&pending);
    if (sigismember(&pending, SIGPIPE) != 1) return 2;
  }
  if (reader >= 0) {
    n = read(reader, got, sizeof got);
    if (n != (ssize_t)strlen(line) || memcmp(got, line, (size_t)n) != 0) {
      return 3;
    }
  }
  return 0;
}

static const char *run(enum sink sink, int block_sigpipe, int sandboxed) {
  static char end[64];
  int status = 0;
  pid_t child;
  fflush(NULL);
  child = fork();
  if (child == 0) {
    alarm(20); /* a hang is a failure */
    _exit(one_call(sink, block_sigpipe, sandboxed));
  }
  waitpid(child, &status, 0);
  if (WIFSIGNALED(status)) {
    snprintf(end, sizeof end, "killed by signal %d", WTERMSIG(status));
  } else {
    snprintf(end, sizeof end, "exit %d", WEXITSTATUS(status));
  }
  return end;
}

int main(void) {
  static const struct {
    const char *what;
    enum sink sink;
    int block_sigpipe;
    int sandboxed;
  } cases[] = {
      {"a pipe whose reader has gone", broken_pipe, 0, 0},
      {"a file at its size limit", file_at_limit, 0, 0},
      {"a broken pipe, SIGPIPE blocked by the host", broken_pipe, 1, 0},
#ifdef NETMASK_TEST_SANDBOX
      {"a pipe, in a seccomp sandbox", pipe_read_back, 0, 1},
      {"a broken pipe, in a seccomp sandbox", broken_pipe, 0, 1},
#endif
  };
  int failed = 0;
  size_t i;
  for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const char *end =
        run(cases[i].sink, cases[i].block_sigpipe, cases[i].sandboxed);
    const int ok = strcmp(end, "exit 0") == 0;
    printf("%s: %s\n", cases[i].what, ok ? "ok" : end);
    failed += !ok;
  }
  return failed;
}
