// Copyright (c) 2026 The netmask authors. ISC License, see LICENSE.
//
// How a failing call writes its line on Windows, with the same Stderr as on
// POSIX hosts. What stands in for each POSIX call:
//   - flockfile: _lock_file, the C runtime's own lock of the stream, which
//     its fwrite takes too, so no other thread's line lands inside ours;
//   - write(2) to the descriptor: _write, which writes in the descriptor's
//     mode (text mode turns \n into \r\n);
//   - blocking SIGPIPE: nothing. A write to a pipe whose reader has gone
//     fails with EPIPE or EINVAL and raises no signal, and no file size
//     limit raises one;
//   - disabling cancellation: nothing, since Windows threads are never
//     cancelled inside a call (TerminateThread is no cancellation, and
//     leaves any lock held whatever the library does);
//   - __fpending: the stream's own count of buffered bytes, where the C
//     runtime shows it (msvcrt); with the UCRT, whose FILE shows nothing, the
//     line always goes through the stream.
// As on POSIX hosts, a line after bytes of the host's goes through the
// stream, as fprintf's would, and any other straight to the descriptor, so
// that the stream and its indicators are as the host left them. errno and
// GetLastError() are given back as the caller left them. Private to
// netmask.cpp.
#ifndef NETMASK_SRC_WINDOWS_STDERR_H
#define NETMASK_SRC_WINDOWS_STDERR_H

#include <errno.h>
#include <io.h>
#include <stddef.h>
#include <stdio.h>
#include <windows.h>

namespace netmask_stderr {

// As much as the line buffer takes before it is handed on; a descriptor in
// text mode may split it into writes of its own.
constexpr size_t atomic_write_size = 4096;

static inline bool host_bytes_pending() {
#if defined(_UCRT)
  return true;
#else
  return (stderr->_flag & _IOWRT) != 0 && stderr->_base != nullptr &&
         stderr->_ptr > stderr->_base;
#endif
}

class Stderr {
 public:
  Stderr() : saved_errno_(errno), saved_last_error_(GetLastError()) {
    _lock_file(stderr);
    stream_had_error_ = ferror(stderr) != 0;
    host_bytes_were_pending_ = host_bytes_pending();
    descriptor_ = _fileno(stderr);
    through_stream_ = descriptor_ < 0 || host_bytes_were_pending_;
  }
  ~Stderr() {
    if (through_stream_ && !stream_had_error_ && ferror(stderr) != 0 &&
        !host_bytes_were_pending_ && feof(stderr) == 0) {
      clearerr(stderr);  // the line's own failure, on a stream of no host bytes
    }
    _unlock_file(stderr);
    errno = saved_errno_;
    SetLastError(saved_last_error_);
  }
  Stderr(const Stderr &) = delete;
  Stderr &operator=(const Stderr &) = delete;

  bool can_write() const { return error_ == 0; }

  // Writes BYTES, a piece of the line; a write that falls short ends it.
  void write(const char *bytes, size_t count) {
    if (!can_write()) return;
    errno = 0;  // a short write need not set it
    const size_t written = through_stream_
                               ? fwrite(bytes, 1, count, stderr)
                               : written_to_descriptor(bytes, count);
    if (written != count) error_ = errno != 0 ? errno : EIO;
  }

  // No write here goes without waiting, so a cut line stays as it is.
  void end_line() {}

 private:
  size_t written_to_descriptor(const char *bytes, size_t count) const {
    const int written =
        _write(descriptor_, bytes, static_cast<unsigned>(count));
    return written < 0 ? 0 : static_cast<size_t>(written);
  }

  int saved_errno_;
  DWORD saved_last_error_;
  int descriptor_ = -1;
  bool stream_had_error_ = false;
  bool host_bytes_were_pending_ = false;
  bool through_stream_ = false;
  int error_ = 0;
};

}  // namespace netmask_stderr

#endif  // NETMASK_SRC_WINDOWS_STDERR_H
