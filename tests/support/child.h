// Runs a test's checks in a child process of its own, so that signals,
// limits and descriptors it changes die with it, and a hang is a failure.
#ifndef NETMASK_TESTS_CHILD_H
#define NETMASK_TESTS_CHILD_H

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace netmask_test {

// Runs CHECKS in a child process and returns how it ended: "exit N",
// "signal N", or "hung" when it was still running after 20 seconds. The
// child's checks return 0 when all hold, or the number of the first that
// failed.
template <typename Checks>
std::string in_child(Checks checks) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) _exit(checks());
  int status = 0;
  for (int waited = 0; waited < 2000; ++waited) {
    if (waitpid(child, &status, WNOHANG) == child) {
      if (WIFSIGNALED(status)) {
        return "signal " + std::to_string(WTERMSIG(status));
      }
      return "exit " + std::to_string(WEXITSTATUS(status));
    }
    const timespec ten_milliseconds{0, 10000000};
    nanosleep(&ten_milliseconds, nullptr);
  }
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  return "hung";
}

}  // namespace netmask_test

#endif  // NETMASK_TESTS_CHILD_H
