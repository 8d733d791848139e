// The one way the tests see what a call writes: the standard error
// descriptor is pointed at a file of the capture's own for the call, so that
// the library writes to a real descriptor, as in a host. QuietStderr points
// it at /dev/null for as long as one is alive (on Windows at a temporary
// file: wine writes an unbuffered stream to its NUL a byte at a time, each
// byte a round trip to its server, as it does for fprintf).
#ifndef NETMASK_TESTS_STDERR_CAPTURE_H
#define NETMASK_TESTS_STDERR_CAPTURE_H

#include <cstdio>
#include <functional>
#include <string>

namespace netmask_test {

class StderrCapture {
 public:
  StderrCapture();
  ~StderrCapture();
  StderrCapture(const StderrCapture &) = delete;
  StderrCapture &operator=(const StderrCapture &) = delete;

  // Runs CALL and returns every byte written to stderr meanwhile.
  std::string run(const std::function<void()> &call);

 private:
  std::FILE *file_;
};

class QuietStderr {
 public:
  QuietStderr();
  ~QuietStderr();
  QuietStderr(const QuietStderr &) = delete;
  QuietStderr &operator=(const QuietStderr &) = delete;

 private:
  int saved_;
  std::FILE *sink_ = nullptr;  // where it is no null device
};

}  // namespace netmask_test

#endif  // NETMASK_TESTS_STDERR_CAPTURE_H
