/*
 * Replaces what descriptor 2 refers to with a chosen kind of sink and puts the original back
 * afterwards. The constructor of StderrTo saves a duplicate of the old descriptor, builds the sink
 * and, where something can be read back, keeps either the reading end or the path of a temporary
 * file. received() then takes from that end or reads on in that file, and the destructor restores
 * the descriptor before it releases the rest. Descriptor 2 belongs to the whole process, so
 * objects whose lifetimes overlap must end in the reverse order of their creation.
 */
#include "stderr_kinds.h"

#include <fcntl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace netmask_test {
namespace {

constexpr int stderr_descriptor = 2;

#ifdef _WIN32
int duplicate(int descriptor) {
  return _dup(descriptor);
}
void point_stderr_at(int descriptor) {
  _dup2(descriptor, stderr_descriptor);
  _close(descriptor);
}
void close_descriptor(int descriptor) {
  _close(descriptor);
}
#else
int duplicate(int descriptor) {
  return dup(descriptor);
}
// Takes over DESCRIPTOR and closes it, leaving descriptor 2 as the one this process holds on that
// end; a spare copy of a write end would keep a pipe open after stderr is put back.
void point_stderr_at(int descriptor) {
  dup2(descriptor, stderr_descriptor);
  close(descriptor);
}
void close_descriptor(int descriptor) {
  close(descriptor);
}

// O_NONBLOCK belongs to the open file, not to the descriptor number, so what is set on a write end
// still holds once it has been duplicated onto descriptor 2.
void set_blocking(int descriptor, bool blocking) {
  const int flags = fcntl(descriptor, F_GETFL);
  fcntl(descriptor, F_SETFL,
        blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK);
}

// Writes to DESCRIPTOR, non-blocking for now, until it takes no more.
void fill(int descriptor) {
  set_blocking(descriptor, false);
  // Blocks fill it quickly, but one can be refused while there is still a little room, so single
  // bytes take up the rest. The descriptor is left non-blocking, and the caller chooses its final
  // mode.
  const std::string block(4096, 'x');
  while (write(descriptor, block.data(), block.size()) > 0) continue;
  while (write(descriptor, "x", 1) > 0) continue;
}

// Reads everything that READER holds now, without waiting.
std::string read_all_now(int reader) {
  // READER must be non-blocking: the loop ends when read() fails for want of data or reports the
  // end, and would otherwise wait while the write end is open.
  std::string text;
  char chunk[65536];
  for (ssize_t n; (n = read(reader, chunk, sizeof chunk)) > 0;) {
    text.append(chunk, static_cast<std::size_t>(n));
  }
  return text;
}
#endif

std::string file_contents(const std::string &path) {
  std::string text;
  // Binary, so that line endings come back as they were written. A file that can't be opened reads
  // as empty.
  std::FILE *file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return text;
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
    text.append(chunk, n);
  }
  std::fclose(file);
  return text;
}

}  // namespace

#ifdef _WIN32
std::string temporary_path() {
  char directory[MAX_PATH];
  char path[MAX_PATH];
  GetTempPathA(sizeof directory, directory);
  GetTempFileNameA(directory, "nm", 0, path);
  return path;
}
#else
std::string temporary_path() {
  // An array and not a pointer to a literal, because mkstemp writes the chosen name over the X's.
  // It creates the file too, which reserves the name after the descriptor is closed.
  char path[] = "/tmp/netmask-stderr-XXXXXX";
  const int file = mkstemp(path);
  if (file < 0) std::abort();
  close(file);
  return path;
}
#endif

const char *name_of(Sink sink) {
  switch (sink) {
    case Sink::pipe:
      return "a pipe";
    case Sink::full_pipe:
      return "a full non-blocking pipe";
    case Sink::full_blocking_pipe:
      return "a full blocking pipe";
    case Sink::broken_pipe:
      return "a pipe whose reader has gone";
    case Sink::socket:
      return "a socket";
    case Sink::full_socket:
      return "a socket whose reader has stopped";
    case Sink::socket_peer_gone:
      return "a socket whose peer has gone";
    case Sink::closed:
      return "closed";
    case Sink::file:
      return "a file";
    case Sink::dev_full:
      return "/dev/full";
    case Sink::dev_null:
      return "/dev/null";
    case Sink::terminal:
      return "a terminal";
    case Sink::packets:
      return "a packet socket";
  }
  return "?";
}

void set_stderr_error_indicator() {
#ifdef _WIN32
  // With descriptor 2 closed the write has nowhere to go and fails; the saved duplicate then
  // brings the old target back.
  const int sink = _dup(stderr_descriptor);
  _close(stderr_descriptor);
  std::fputc('!', stderr);
  std::fflush(stderr);
  _dup2(sink, stderr_descriptor);
  _close(sink);
#else
  const int sink = dup(stderr_descriptor);
  point_stderr_at(open("/dev/full", O_WRONLY));
  std::fputc('!', stderr);
  // Forces the byte out if the stream is buffered, while the descriptor still points at /dev/full.
  // The indicator lives in the stream, so it outlasts the descriptor's return.
  std::fflush(stderr);
  dup2(sink, stderr_descriptor);
  close(sink);
#endif
}

// To be asked before a StderrTo is made: on Windows the constructor aborts for a kind that is
// refused here.
bool have(Sink sink) {
#ifdef _WIN32
  return sink == Sink::pipe || sink == Sink::broken_pipe ||
         sink == Sink::closed || sink == Sink::file || sink == Sink::dev_null;
#else
  (void)sink;
  return true;
#endif
}

StderrTo::StderrTo(Sink sink) {
  // Bytes that the stream already holds go to the old stderr, or they would turn up in the sink.
  std::fflush(stderr);
  saved_ = duplicate(stderr_descriptor);
  int ends[2] = {-1, -1};
  switch (sink) {
    case Sink::closed:
      close_descriptor(stderr_descriptor);
      break;
    case Sink::file:
      path_ = temporary_path();
      point_stderr_at(open(path_.c_str(), O_WRONLY | O_TRUNC));
      break;
#ifdef _WIN32
    case Sink::pipe:
    case Sink::broken_pipe:
      // Binary, so that the pipe itself doesn't translate newlines.
      if (_pipe(ends, 65536, _O_BINARY) != 0) std::abort();
      point_stderr_at(ends[1]);
      if (sink == Sink::broken_pipe) {
        _close(ends[0]);
      } else {
        reader_ = ends[0];
      }
      break;
    case Sink::dev_null:
      point_stderr_at(_open("NUL", _O_WRONLY));
      break;
    default:
      std::abort();  // see have()
#else
    case Sink::pipe:
    case Sink::full_pipe:
    case Sink::full_blocking_pipe:
    case Sink::broken_pipe:
      if (pipe(ends) != 0) std::abort();
      if (sink == Sink::full_pipe || sink == Sink::full_blocking_pipe) {
        fill(ends[1]);
        // fill() left the write end non-blocking; only the blocking kind is switched back, and
        // only now, as a blocking write during the filling would never return.
        set_blocking(ends[1], sink == Sink::full_blocking_pipe);
      }
      point_stderr_at(ends[1]);
      if (sink == Sink::broken_pipe) {
        // With its last reader closed, a write to the pipe raises SIGPIPE or, where that is
        // ignored or blocked, fails with EPIPE.
        close(ends[0]);
      } else {
        reader_ = ends[0];
        // The write end stays open as descriptor 2, so a blocking reader would hang in received()
        // once the pipe is empty.
        set_blocking(reader_, false);
      }
      break;
    case Sink::socket:
    case Sink::full_socket:
    case Sink::socket_peer_gone:
      if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) std::abort();
      if (sink == Sink::full_socket) {
        fill(ends[1]);
        set_blocking(ends[1], true);
      }
      point_stderr_at(ends[1]);
      if (sink == Sink::socket_peer_gone) {
        close(ends[0]);
      } else {
        reader_ = ends[0];
        set_blocking(reader_, false);
      }
      break;
    case Sink::dev_full:
      point_stderr_at(open("/dev/full", O_WRONLY));
      break;
    case Sink::dev_null:
      point_stderr_at(open("/dev/null", O_WRONLY));
      break;
    case Sink::terminal: {
      // Raw, so that a newline is one byte as it is on the other sinks.
      const int controller = posix_openpt(O_RDWR | O_NOCTTY);
      // The terminal's side can be opened only after it has been granted and unlocked.
      if (controller < 0 || grantpt(controller) != 0 ||
          unlockpt(controller) != 0) {
        std::abort();
      }
      // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test
      // process.
      const int terminal = open(ptsname(controller), O_RDWR | O_NOCTTY);
      termios mode{};
      if (terminal < 0 || tcgetattr(terminal, &mode) != 0) std::abort();
      cfmakeraw(&mode);
      tcsetattr(terminal, TCSANOW, &mode);
      point_stderr_at(terminal);
      // What is written to the terminal is read at the controller, which serves as the reader
      // here.
      reader_ = controller;
      set_blocking(reader_, false);
      break;
    }
    case Sink::packets:
      // SOCK_SEQPACKET keeps the boundaries between writes, which a stream socket would lose, so
      // received() can tell their sizes.
      if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends) != 0) std::abort();
      point_stderr_at(ends[1]);
      reader_ = ends[0];
      packets_ = true;
      set_blocking(reader_, false);
      break;
#endif
  }
}

StderrTo::~StderrTo() {
#ifdef _WIN32
  _dup2(saved_, stderr_descriptor);
#else
  dup2(saved_, stderr_descriptor);
#endif
  close_descriptor(saved_);
  if (reader_ >= 0) close_descriptor(reader_);
  if (!path_.empty()) std::remove(path_.c_str());
  // A sink such as /dev/full leaves the error indicator set, and the next user of stderr would
  // find it.
  std::clearerr(stderr);
}

std::string StderrTo::received() {
  if (!path_.empty()) {
    const std::string all = file_contents(path_);
    // After "ab" was read, a file holding "abcd" gives "cd". The std::min covers a file that has
    // since been made shorter, where substr would throw for a start past the end.
    const std::string since = all.substr(std::min(file_read_, all.size()));
    file_read_ = all.size();
    return since;
  }
  // Sinks with neither a file nor a reader, such as a closed stderr or the null device, have
  // nothing to give back.
  if (reader_ < 0) return "";
#ifdef _WIN32
  // A pipe's reader on Windows blocks: take only what is there.
  std::string text;
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(reader_));
  DWORD available = 0;
  while (PeekNamedPipe(handle, nullptr, 0, nullptr, &available, nullptr) &&
         available > 0) {
    char chunk[4096];
    const int n = _read(reader_, chunk, sizeof chunk);
    if (n <= 0) break;
    text.append(chunk, static_cast<std::size_t>(n));
  }
  return text;
#else
  if (!packets_) return read_all_now(reader_);
  std::string text;
  char record[65536];
  for (ssize_t n; (n = recv(reader_, record, sizeof record, 0)) > 0;) {
    // The sizes add up over all calls, while the returned text holds only what this call read.
    if (!pieces_.empty()) pieces_ += '+';
    pieces_ += std::to_string(n);
    text.append(record, static_cast<std::size_t>(n));
  }
  return text;
#endif
}

void StderrTo::drain() {
#ifndef _WIN32
  // Records dropped here are not added to pieces_, and a file sink, having no reader, is left as
  // it is.
  if (reader_ >= 0) read_all_now(reader_);
#endif
}

}  // namespace netmask_test
