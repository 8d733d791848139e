#include "stderr_capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace netmask_test {

StderrCapture::StderrCapture() : file_(std::tmpfile()) {
  if (file_ == nullptr) std::abort();
}

StderrCapture::~StderrCapture() {
  std::fclose(file_);
}

std::string StderrCapture::run(const std::function<void()> &call) {
  const int file = fileno(file_);
  // Emptied for each call, so that a long run of calls keeps it small.
  if (ftruncate(file, 0) != 0 || lseek(file, 0, SEEK_SET) != 0) std::abort();
  std::fflush(stderr);
  const int saved = dup(STDERR_FILENO);
  dup2(file, STDERR_FILENO);
  call();
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);

  std::string text;
  char chunk[4096];
  off_t offset = 0;
  for (ssize_t n; (n = pread(file, chunk, sizeof chunk, offset)) > 0;
       offset += n) {
    text.append(chunk, static_cast<std::size_t>(n));
  }
  return text;
}

QuietStderr::QuietStderr() : saved_((std::fflush(stderr), dup(STDERR_FILENO))) {
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, STDERR_FILENO);
  close(null);
}

QuietStderr::~QuietStderr() {
  std::fflush(stderr);
  dup2(saved_, STDERR_FILENO);
  close(saved_);
}

}  // namespace netmask_test
