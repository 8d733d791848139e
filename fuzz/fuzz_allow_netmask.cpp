// Fuzz target: an input is a mask text, a NUL byte and an address text (a
// missing NUL leaves the address empty; bytes after a second NUL are unused).
// Each call is held to the reference implementation, byte for byte, and to
// the invariants that hold whatever the texts: the answer is 0 or 1, at most
// one line is written, it ends in a newline and holds no other control byte,
// and "any" allows every address without a word. The library's canonical
// reader is also held to inet_aton on both texts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "canonical_parts.h"
#include "netmask.h"
#include "reference.h"

namespace {

using netmask_test::Answer;

// The library writes through the stderr stream, so the harness points that
// stream at a file of its own for the call (glibc lets stderr be assigned).
// Sanitizer reports go to the descriptor directly and are never captured.
Answer captured_call(const char *mask, const char *address) {
  static std::FILE *const capture = std::tmpfile();
  if (capture == nullptr) std::abort();
  std::rewind(capture);
  std::FILE *const saved = stderr;
  stderr = capture;
  const int result = allow_netmask(mask, address);
  stderr = saved;

  const long size = std::ftell(capture);
  std::string line(static_cast<std::size_t>(size), '\0');
  std::rewind(capture);
  if (std::fread(line.data(), 1, line.size(), capture) != line.size()) {
    std::abort();
  }
  return {result, line};
}

bool is_one_clean_line(const std::string &line) {
  if (line.empty()) return true;
  if (line.back() != '\n') return false;
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    const auto byte = static_cast<unsigned char>(line[i]);
    if (byte < 0x20 || byte > 0x7e) return false;
  }
  return true;
}

[[noreturn]] void fail(const char *what, const std::string &mask,
                       const std::string &address, const Answer &actual,
                       const Answer &expected) {
  std::fprintf(stderr,
               "%s\nmask (%zu bytes): %s\naddress (%zu bytes): %s\n"
               "library: %d %s\nreference: %d %s\n",
               what, mask.size(), mask.c_str(), address.size(), address.c_str(),
               actual.result, actual.line.c_str(), expected.result,
               expected.line.c_str());
  std::abort();
}

// Wherever the library's canonical reader takes a text in place of inet_aton,
// inet_aton must read the same value: the whole text as an address, and the
// completed text before the first slash as a network.
void check_canonical_reader(const std::string &text) {
  const CanonicalParts address = read_canonical_address(text.c_str());
  if (address.end != nullptr &&
      netmask_test::inet_aton_value(text) != address.value) {
    std::fprintf(stderr, "canonical reader and inet_aton differ on %s\n",
                 text.c_str());
    std::abort();
  }
  const CanonicalParts network = read_canonical_network_part(text.c_str());
  if (network.end != nullptr) {
    const std::string completed =
        netmask_test::completed_network(text.substr(0, text.find('/')));
    if (netmask_test::inet_aton_value(completed) != network.value) {
      std::fprintf(stderr, "canonical reader and inet_aton differ on %s\n",
                   completed.c_str());
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data,
                                      std::size_t size) {
  const std::string input(reinterpret_cast<const char *>(data), size);
  const std::string mask = input.substr(0, input.find('\0'));
  const std::string rest =
      mask.size() < input.size() ? input.substr(mask.size() + 1) : "";
  const std::string address = rest.substr(0, rest.find('\0'));

  const Answer actual = captured_call(mask.c_str(), address.c_str());
  const Answer expected =
      netmask_test::reference_allow_netmask(mask.c_str(), address.c_str());
  if (actual.result != 0 && actual.result != 1) {
    fail("answer is neither 0 nor 1", mask, address, actual, expected);
  }
  if (!is_one_clean_line(actual.line)) {
    fail("not one clean line", mask, address, actual, expected);
  }
  if (!(actual == expected)) {
    fail("library and reference differ", mask, address, actual, expected);
  }
  check_canonical_reader(mask);
  check_canonical_reader(address);
  const Answer any = captured_call("any", address.c_str());
  if (any.result != 1 || !any.line.empty()) {
    fail("\"any\" did not allow", "any", address, any, Answer{1, ""});
  }
  return 0;
}
