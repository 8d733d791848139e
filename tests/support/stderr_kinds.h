// The kinds of stderr that a host's may be, set up in one place for every
// test of the failure path: fd 2 is pointed at one for as long as a
// StderrTo lives, and what reached it can be read back.
#ifndef NETMASK_TESTS_STDERR_KINDS_H
#define NETMASK_TESTS_STDERR_KINDS_H

#include <string>

namespace netmask_test {

enum class Sink {
  pipe,                // a reader that takes everything, read back at the end
  full_pipe,           // a pipe with no room left, its write end non-blocking
  full_blocking_pipe,  // the same, blocking: a write waits for a signal
  broken_pipe,         // a pipe whose reader has gone
  socket,              // a Unix stream socket, read back at the end
  full_socket,         // a socket whose reader has stopped reading
  socket_peer_gone,    // a socket whose peer has closed
  closed,              // no descriptor 2 at all
  file,                // a temporary file, read back at the end
  dev_full,            // /dev/full: every write fails with ENOSPC
  dev_null,
  terminal,  // a pseudo-terminal in raw mode, read back at the end
  packets,   // a packet socket: each write a record of its own
};

const char *name_of(Sink sink);

// A new, empty temporary file's path, which the caller removes.
std::string temporary_path();

// Sets stderr's error indicator with one failed write, wherever fd 2 points.
void set_stderr_error_indicator();

// Whether this platform has SINK (Windows has no sockets of this kind, no
// /dev/full and no non-blocking pipes).
bool have(Sink sink);

class StderrTo {
 public:
  explicit StderrTo(Sink sink);
  ~StderrTo();  // puts fd 2 back, and clears the stream's indicators
  StderrTo(const StderrTo &) = delete;
  StderrTo &operator=(const StderrTo &) = delete;

  // What reached the sink since the last call, for those that keep it: the
  // pipe's and the socket's reader is drained, the file read on from where
  // the last call stopped. A full pipe or socket is drained too, so that
  // what waited goes on.
  std::string received();
  // Makes room in a full pipe or socket, dropping what it held.
  void drain();
  // The sizes of the records that a packet sink's received() read, one for
  // each write, as "8192+1830".
  const std::string &pieces() const { return pieces_; }
  // The file behind a file sink, and the reader of a pipe or a socket.
  const std::string &path() const { return path_; }
  int reader() const { return reader_; }

 private:
  int saved_ = -1;
  int reader_ = -1;
  std::string path_;
  std::size_t file_read_ = 0;
  bool packets_ = false;
  std::string pieces_;
};

}  // namespace netmask_test

#endif  // NETMASK_TESTS_STDERR_KINDS_H
