// Copyright (c) 2026 The netmask authors. ISC License, see LICENSE.
//
// How a failing call writes its line on Windows, with the same Stderr as on
// POSIX hosts: through stderr, by the C runtime's own fputs, as
// fprintf(stderr, "%s", line) would, in the stream's mode and after what it
// holds. fputs, like fprintf, buffers an unbuffered stderr for the call, so
// the line goes in one write; fwrite would write it a byte at a time. errno and
// GetLastError() are kept. There is no SIGPIPE or SIGXFSZ to guard against (a
// pipe whose reader has gone fails the write) and no cancellation
// (TerminateThread is none, and leaves any lock held whatever the library
// does). Private to netmask.cpp.
#ifndef NETMASK_SRC_WINDOWS_STDERR_H
#define NETMASK_SRC_WINDOWS_STDERR_H

#include <errno.h>
#include <stddef.h>
#include <stdio.h>
#include <windows.h>

namespace netmask_stderr {

// The same pieces as on POSIX hosts.
constexpr size_t line_buffer_size = 8192;

class Stderr {
 public:
  Stderr() : saved_errno_(errno), saved_last_error_(GetLastError()) {}
  ~Stderr() {
    if (held_) _unlock_file(stderr);
    errno = saved_errno_;
    SetLastError(saved_last_error_);
  }
  Stderr(const Stderr &) = delete;
  Stderr &operator=(const Stderr &) = delete;

  // Holds stderr for a line of several writes, by the C runtime's own lock
  // of the stream, which its fputs takes too.
  void hold() {
    if (held_) return;
    _lock_file(stderr);
    held_ = true;
  }

  bool can_write() const { return !failed_; }

  // The C runtime tells no stream's buffering, so every line goes in the
  // pieces of its buffer, and write(bytes, count) is never asked for.
  bool is_buffered() const { return false; }

  // The first piece that does not go whole ends the line.
  void write(const char *text) {
    if (failed_) return;
    failed_ = fputs(text, stderr) == EOF;
  }
  void write(const char *bytes, size_t count) {
    if (failed_) return;
    failed_ = fwrite(bytes, 1, count, stderr) != count;
  }

 private:
  int saved_errno_;
  DWORD saved_last_error_;
  bool held_ = false;
  bool failed_ = false;
};

}  // namespace netmask_stderr

#endif  // NETMASK_SRC_WINDOWS_STDERR_H
