#include "stderr_capture.h"

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cstdlib>

namespace netmask_test {
namespace {

#ifdef _WIN32
constexpr int stderr_descriptor = 2;
// The line is captured as the library hands it to the stream; a test of
// Windows' text mode sets it itself.
int binary_mode() {
  return _setmode(stderr_descriptor, _O_BINARY);
}
void restore_mode(int mode) {
  _setmode(stderr_descriptor, mode);
}
bool empty(int file) {
  return _chsize(file, 0) == 0;
}
#else
constexpr int stderr_descriptor = STDERR_FILENO;
constexpr char null_device[] = "/dev/null";
int binary_mode() {
  return 0;
}
void restore_mode(int /*mode*/) {}
bool empty(int file) {
  return ftruncate(file, 0) == 0;
}
#endif

}  // namespace

StderrCapture::StderrCapture() : file_(std::tmpfile()) {
  if (file_ == nullptr) std::abort();
}

StderrCapture::~StderrCapture() {
  std::fclose(file_);
}

std::string StderrCapture::run(const std::function<void()> &call) {
  const int file = fileno(file_);
  // Emptied for each call, so that a long run of calls keeps it small.
  if (!empty(file) || lseek(file, 0, SEEK_SET) != 0) std::abort();
  std::fflush(stderr);
  const int saved = dup(stderr_descriptor);
  dup2(file, stderr_descriptor);
  const int mode = binary_mode();
  call();
  std::fflush(stderr);
  restore_mode(mode);
  dup2(saved, stderr_descriptor);
  close(saved);

  std::string text;
  if (lseek(file, 0, SEEK_SET) != 0) std::abort();
  char chunk[4096];
  for (int n; (n = static_cast<int>(read(file, chunk, sizeof chunk))) > 0;) {
    text.append(chunk, static_cast<std::size_t>(n));
  }
  return text;
}

QuietStderr::QuietStderr()
    : saved_((std::fflush(stderr), dup(stderr_descriptor))) {
#ifdef _WIN32
  sink_ = std::tmpfile();
  if (sink_ == nullptr) std::abort();
  dup2(fileno(sink_), stderr_descriptor);
#else
  const int null = open(null_device, O_WRONLY);
  dup2(null, stderr_descriptor);
  close(null);
#endif
}

QuietStderr::~QuietStderr() {
  std::fflush(stderr);
  dup2(saved_, stderr_descriptor);
  close(saved_);
  if (sink_ != nullptr) std::fclose(sink_);
}

}  // namespace netmask_test
