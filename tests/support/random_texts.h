// Random mask and address texts close to what hosts write and to where a
// matcher goes wrong: short forms, octal and hex parts, parts out of range,
// signs, white space, junk, control bytes and networks near the 255-byte cut.
#ifndef NETMASK_TESTS_RANDOM_TEXTS_H
#define NETMASK_TESTS_RANDOM_TEXTS_H

#include <cstdint>
#include <random>
#include <string>

namespace netmask_test {

class RandomTexts {
 public:
  explicit RandomTexts(std::uint32_t seed) : engine_(seed) {}

  std::string mask() {
    switch (below(8)) {
      case 0:
        return pick({"any", "all", "none", "ANY", "any/8", "none ", "al"});
      case 1:
        return junk();
      default:
        return network() + (below(4) == 0 ? "" : "/" + length());
    }
  }

  std::string address() {
    switch (below(8)) {
      case 0:
        return junk();
      case 1:
        return std::to_string(engine_());  // a lone 32-bit number
      default:
        return dotted(1 + below(5)) + (below(8) == 0 ? tail() : "");
    }
  }

 private:
  std::uint32_t below(std::uint32_t bound) {
    return std::uniform_int_distribution<std::uint32_t>(0, bound - 1)(engine_);
  }

  template <std::size_t N>
  std::string pick(const char *const (&choices)[N]) {
    return choices[below(N)];
  }

  std::string part() {
    switch (below(10)) {
      case 0:
        return "0" + std::to_string(below(0400));  // octal, maybe bad digits
      case 1:
        return "0x" + std::to_string(below(0x100));
      case 2:
        return std::to_string(250 + below(10));  // around the 255 bound
      case 3:
        return pick({"", " ", "x", "-1", "+1", "00", "0x", "4294967296"});
      default:
        return std::to_string(below(4) == 0 ? below(256) : below(16));
    }
  }

  std::string dotted(std::uint32_t parts) {
    std::string text = part();
    for (std::uint32_t i = 1; i < parts; ++i) text += "." + part();
    return text;
  }

  std::string network() {
    std::string text = dotted(1 + below(5));
    // Leading zeros keep a part's value while moving it across the cut.
    if (below(10) == 0) text.insert(0, 240 + below(20), '0');
    if (below(12) == 0) text += tail();
    return text;
  }

  std::string length() {
    switch (below(6)) {
      case 0:
        return pick({"", "x", "-0", "+8", " 8", "\t16", "/24", "-", "+"});
      case 1:
        return std::to_string(engine_()) + std::to_string(engine_());
      case 2:
        return std::to_string(below(40)) + tail();
      default:
        return std::to_string(below(33));
    }
  }

  std::string tail() {
    return pick({" ", " junk", "\tx", "\n", "x", "/8", ".", "\\", "\x7f"});
  }

  std::string junk() {
    std::string text(below(24), ' ');
    for (char &c : text) c = static_cast<char>(1 + below(255));
    return text;
  }

  std::mt19937 engine_;
};

}  // namespace netmask_test

#endif  // NETMASK_TESTS_RANDOM_TEXTS_H
