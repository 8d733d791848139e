// The failure path on Windows: the line goes through the host's stderr
// stream, as fprintf's would, in its mode and after what it holds, and errno
// and GetLastError() are as the caller left them, whatever stderr is.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "cases.h"
#include "netmask.h"
#include "reference.h"
#include "stderr_kinds.h"

namespace netmask_test {
namespace {

constexpr int stderr_descriptor = 2;

// stderr's descriptor pointed at something else for as long as it lives.
class RedirectedStderr {
 public:
  explicit RedirectedStderr(int descriptor)
      : saved_((std::fflush(stderr), _dup(stderr_descriptor))) {
    if (descriptor < 0) {
      _close(stderr_descriptor);
    } else {
      _dup2(descriptor, stderr_descriptor);
      _close(descriptor);
    }
  }
  ~RedirectedStderr() {
    std::fflush(stderr);
    _dup2(saved_, stderr_descriptor);
    _close(saved_);
    std::clearerr(stderr);
  }
  RedirectedStderr(const RedirectedStderr &) = delete;
  RedirectedStderr &operator=(const RedirectedStderr &) = delete;

 private:
  int saved_;
};

std::string contents(const std::string &path) {
  std::string text;
  std::FILE *file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return "(unreadable)";
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
    text.append(chunk, n);
  }
  std::fclose(file);
  return text;
}

// What a failing call leaves in a file that stderr writes in MODE, after
// the host put PREFIX in the stream's buffer.
std::string written_in_mode(int mode, const char *prefix,
                            const std::string &address) {
  const std::string path = temporary_path();
  {
    const RedirectedStderr redirected(
        _open(path.c_str(), _O_WRONLY | _O_TRUNC | mode));
    char buffer[256];
    std::setvbuf(stderr, buffer, _IOFBF, sizeof buffer);
    std::fputs(prefix, stderr);
    allow_netmask("10/8", address.c_str());
    std::fflush(stderr);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
  }
  const std::string text = contents(path);
  DeleteFileA(path.c_str());
  return text;
}

std::string with_crlf(const std::string &text) {
  std::string converted;
  for (const char c : text) converted += c == '\n' ? "\r\n" : std::string(1, c);
  return converted;
}

TEST(WindowsStderr, WritesTheLineInTheStreamsModeAfterWhatItHolds) {
  const std::string long_address(10000, '?');
  for (const std::string &address : {std::string("nonsense"), long_address}) {
    const std::string line =
        reference_allow_netmask("10/8", address.c_str()).line;
    EXPECT_EQ(written_in_mode(_O_BINARY, "host\n", address), "host\n" + line);
    EXPECT_EQ(written_in_mode(_O_TEXT, "host\n", address),
              with_crlf("host\n" + line));
  }
}

// A stderr in _O_U16TEXT mode, where the host writes wide text: what the
// file holds after the host's text, the call and the host's next text is
// what it holds with fprintf in the call's place.
std::string around_a_wide_host(bool library) {
  const std::string path = temporary_path();
  {
    const RedirectedStderr redirected(
        _open(path.c_str(), _O_WRONLY | _O_TRUNC | _O_BINARY));
    const int mode = _setmode(stderr_descriptor, _O_U16TEXT);
    std::fputws(L"host ", stderr);
    if (library) {
      allow_netmask("10/8", "nonsense");
    } else {
      std::fprintf(stderr, "%s",
                   reference_allow_netmask("10/8", "nonsense").line.c_str());
    }
    std::fputws(L"next\n", stderr);
    std::fflush(stderr);
    _setmode(stderr_descriptor, mode);
  }
  const std::string text = contents(path);
  DeleteFileA(path.c_str());
  return text;
}

TEST(WindowsStderr, AWideHostsTextIsWhatFprintfLeaves) {
  EXPECT_EQ(around_a_wide_host(true), around_a_wide_host(false));
}

// errno and GetLastError() as the caller left them.
TEST(WindowsStderr, LeavesErrnoAndLastErrorAsTheyWere) {
  const std::string long_text(10000, '?');
  for (const Sink sink : {Sink::file, Sink::closed, Sink::broken_pipe}) {
    SCOPED_TRACE(name_of(sink));
    std::vector<std::string> differences;
    {
      const StderrTo redirected(sink);
      const auto check = [&](const char *mask, const char *address) {
        for (const bool caller_set : {false, true}) {
          errno = caller_set ? EDOM : 0;
          SetLastError(caller_set ? ERROR_ACCESS_DENIED : ERROR_SUCCESS);
          allow_netmask(mask, address);
          const DWORD last_error = GetLastError();
          if (errno != (caller_set ? EDOM : 0) ||
              last_error !=
                  (caller_set ? ERROR_ACCESS_DENIED : ERROR_SUCCESS)) {
            differences.push_back(
                std::string(mask == nullptr ? "(null)" : mask) + " with " +
                (address == nullptr ? "(null)" : address));
          }
        }
      };
      for (const Case &c : cases) check(c.mask, c.address);
      check("10/8", long_text.c_str());
    }
    EXPECT_TRUE(differences.empty())
        << differences.size() << " calls changed errno or GetLastError(), "
        << "the first " << differences.front();
  }
}

// A pipe whose reader has gone, with and without the host's own buffered
// bytes: the error indicator is what fprintf leaves.
TEST(WindowsStderr, BesideFprintfOnAPipeWhoseReaderHasGone) {
  const std::string address(600, '?');
  const std::string line =
      reference_allow_netmask("10/8", address.c_str()).line;
  for (const bool host_bytes : {false, true}) {
    SCOPED_TRACE(host_bytes ? "with the host's bytes in a 512-byte buffer"
                            : "unbuffered");
    int indicator[2] = {-1, -1};
    for (const bool library : {true, false}) {
      const StderrTo broken(Sink::broken_pipe);
      static char buffer[512];
      if (host_bytes) {
        std::setvbuf(stderr, buffer, _IOFBF, sizeof buffer);
        std::fputs("the host's own bytes: ", stderr);
      }
      if (library) {
        allow_netmask("10/8", address.c_str());
      } else {
        std::fputs(line.c_str(), stderr);
      }
      indicator[library ? 0 : 1] = std::ferror(stderr) != 0 ? 1 : 0;
      std::fflush(stderr);
      std::setvbuf(stderr, nullptr, _IONBF, 0);
    }
    EXPECT_EQ(indicator[1], 1) << "fprintf's write to a broken pipe fails";
    EXPECT_EQ(indicator[0], indicator[1]);
  }
}

}  // namespace
}  // namespace netmask_test
