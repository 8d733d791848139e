// Copyright (c) 2026 The netmask authors. ISC License, see LICENSE.
//
// How a failing call writes its line on Windows, with the same two classes
// as on POSIX hosts. What stands in for each POSIX call:
//   - flockfile: _lock_file, the C runtime's own lock of the stream, which
//     its fwrite takes too, so no other thread's line lands inside ours;
//   - write(2) to the descriptor: fwrite to the stream, so that the line
//     goes out in the stream's mode (text mode turns \n into \r\n) and after
//     whatever the stream already holds;
//   - blocking SIGPIPE and SIGXFSZ: nothing. A write to a pipe whose reader
//     has gone fails with EPIPE or EINVAL and raises no signal, and no file
//     size limit raises one;
//   - disabling cancellation: nothing, since Windows threads are never
//     cancelled inside a call (TerminateThread is no cancellation, and
//     leaves any lock held whatever the library does).
// errno, GetLastError() and the stream's error indicator are given back as
// the caller left them. Private to netmask.cpp.
#ifndef NETMASK_SRC_WINDOWS_STDERR_H
#define NETMASK_SRC_WINDOWS_STDERR_H

#include <errno.h>
#include <stddef.h>
#include <stdio.h>
#include <windows.h>

namespace netmask_stderr {

// As much as the line buffer takes before it is handed on; a stream in text
// mode may split it into writes of its own.
constexpr size_t atomic_write_size = 4096;

class QuietWrite {
 public:
  QuietWrite() : saved_errno_(errno), saved_last_error_(GetLastError()) {
    _lock_file(stderr);
    stream_had_error_ = ferror(stderr) != 0;
  }
  ~QuietWrite() {
    if (!stream_had_error_) clearerr(stderr);
    _unlock_file(stderr);
    errno = saved_errno_;
    SetLastError(saved_last_error_);
  }
  QuietWrite(const QuietWrite &) = delete;
  QuietWrite &operator=(const QuietWrite &) = delete;

  // No signal to take back.
  void note_failed_write(int /*error*/) {}

 private:
  int saved_errno_;
  DWORD saved_last_error_;
  bool stream_had_error_ = false;
};

// The line goes through the stream. A write that fails or falls short ends
// it, as on POSIX hosts.
class StderrSink {
 public:
  bool can_write() const { return error_ == 0; }
  int error() const { return error_; }

  void write_all(const char *bytes, size_t count) {
    if (!can_write()) return;
    errno = 0;  // a short write need not set it
    if (fwrite(bytes, 1, count, stderr) != count) {
      error_ = errno != 0 ? errno : EIO;
    }
  }

 private:
  int error_ = 0;
};

}  // namespace netmask_stderr

#endif  // NETMASK_SRC_WINDOWS_STDERR_H
