// Fuzz target: an input is a mask text, a NUL byte and an address text (a
// missing NUL leaves the address empty; bytes after a second NUL are unused).
// Each call is held to the reference implementation, byte for byte, and to
// the invariants that hold whatever the texts: the answer is 0 or 1, at most
// one line is written, it ends in a newline and holds no other control byte,
// and "any" allows every address without a word. The library's reader is
// also held to glibc's inet_aton on both texts, as an address and as a rule.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "agreement.h"
#include "netmask.h"
#include "netmask/detail/rule.h"
#include "reference.h"
#include "stderr_capture.h"

namespace {

using netmask_test::Answer;

Answer captured_call(const char *mask, const char *address) {
  static netmask_test::StderrCapture capture;
  int result = -1;
  std::string line =
      capture.run([&] { result = allow_netmask(mask, address); });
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

[[noreturn]] void reader_differs(const char *what, const std::string &text) {
  std::fprintf(stderr, "the reader and inet_aton differ on %s: %s\n", what,
               text.c_str());
  std::abort();
}

// TEXT read as an address, and as a rule before any address is read.
void check_reader(const std::string &text) {
  std::uint32_t value = 0;
  const std::optional<std::uint32_t> expected =
      netmask_test::dotted_value(text.c_str());
  const bool read = netmask::detail::rule::read_address(text.c_str(), &value);
  if (read != expected.has_value() || (read && value != *expected)) {
    reader_differs("an address", text);
  }
  const netmask::detail::rule::RuleReading rule =
      netmask::detail::rule::read_rule(text.c_str());
  const netmask_test::Reading reference =
      netmask_test::reference_read_rule(text);
  if (!netmask_test::same_reading(rule, reference)) {
    reader_differs("a rule", text);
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
  check_reader(mask);
  check_reader(address);
  const Answer any = captured_call("any", address.c_str());
  if (any.result != 1 || !any.line.empty()) {
    fail("\"any\" did not allow", "any", address, any, Answer{1, ""});
  }
  return 0;
}
