// Runs calls with the standard error stream sent to a temporary file, and
// gives back every byte that each call wrote there; or, with QuietStderr,
// sends it to /dev/null for as long as one is alive.
#ifndef NETMASK_TESTS_STDERR_CAPTURE_H
#define NETMASK_TESTS_STDERR_CAPTURE_H

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace netmask_test {

class StderrCapture {
 public:
  StderrCapture() : file_(std::tmpfile()) {
    if (file_ == nullptr) throw std::runtime_error("tmpfile failed");
  }
  ~StderrCapture() { std::fclose(file_); }
  StderrCapture(const StderrCapture &) = delete;
  StderrCapture &operator=(const StderrCapture &) = delete;

  template <typename Call>
  std::string run(Call call) {
    const off_t start = lseek(fileno(file_), 0, SEEK_CUR);
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    dup2(fileno(file_), STDERR_FILENO);
    call();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    return written_since(start);
  }

 private:
  std::string written_since(off_t offset) {
    std::string text;
    char chunk[4096];
    for (ssize_t n; (n = pread(fileno(file_), chunk, sizeof chunk, offset)) > 0;
         offset += n) {
      text.append(chunk, static_cast<std::size_t>(n));
    }
    return text;
  }

  std::FILE *file_;
};

class QuietStderr {
 public:
  QuietStderr() : saved_((std::fflush(stderr), dup(STDERR_FILENO))) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
    close(null);
  }
  ~QuietStderr() {
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  QuietStderr(const QuietStderr &) = delete;
  QuietStderr &operator=(const QuietStderr &) = delete;

 private:
  int saved_;
};

}  // namespace netmask_test

#endif  // NETMASK_TESTS_STDERR_CAPTURE_H
