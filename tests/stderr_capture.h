// Runs a call with the standard error stream sent to a temporary file, and
// gives back every byte that the call wrote there.
#ifndef NETMASK_TESTS_STDERR_CAPTURE_H
#define NETMASK_TESTS_STDERR_CAPTURE_H

#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace netmask_test {

template <typename Call>
std::string capture_stderr(Call call) {
  std::FILE *file = std::tmpfile();
  if (file == nullptr) throw std::runtime_error("tmpfile failed");
  std::fflush(stderr);
  const int saved = dup(STDERR_FILENO);
  dup2(fileno(file), STDERR_FILENO);
  call();
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);

  std::string written;
  std::rewind(file);
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
    written.append(chunk, n);
  }
  std::fclose(file);
  return written;
}

}  // namespace netmask_test

#endif  // NETMASK_TESTS_STDERR_CAPTURE_H
