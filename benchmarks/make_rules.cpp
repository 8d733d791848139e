// Writes the rule lists that benchmarks/beside_peers.sh runs the tools
// on, in plain CIDR, which all of them read alike:
//   make_rules networks COUNT SEED   random networks of length 16 to 32
//   make_rules hosts COUNT SEED      random addresses, one host each
//   make_rules changed SEED < LIST   LIST a day later: of each 200 rules,
//                                    one gone and one new beside another
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <random>
#include <string>

namespace {

void write_rule(std::uint32_t address, int length, bool with_length) {
  address &= length == 0 ? 0 : ~std::uint32_t{0} << (32 - length);
  if (with_length) {
    std::printf("%u.%u.%u.%u/%d\n", address >> 24, address >> 16 & 255,
                address >> 8 & 255, address & 255, length);
  } else {
    std::printf("%u.%u.%u.%u\n", address >> 24, address >> 16 & 255,
                address >> 8 & 255, address & 255);
  }
}

int usage() {
  std::fputs(
      "usage: make_rules networks|hosts COUNT SEED\n"
      "       make_rules changed SEED < LIST\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) return usage();
  const std::string kind = argv[1];
  const bool changed = kind == "changed";
  if (!changed && (argc != 4 || (kind != "networks" && kind != "hosts"))) {
    return usage();
  }
  std::mt19937 random(static_cast<std::uint32_t>(
      std::strtoul(argv[changed ? 2 : 3], nullptr, 10)));
  std::uniform_int_distribution<std::uint32_t> address;
  std::uniform_int_distribution<int> length(16, 32);
  if (changed) {
    std::uniform_int_distribution<int> change(0, 199);
    for (std::string line; std::getline(std::cin, line);) {
      const int roll = change(random);
      if (roll != 0) std::printf("%s\n", line.c_str());
      if (roll == 1) write_rule(address(random), length(random), true);
    }
    return 0;
  }
  const unsigned long count = std::strtoul(argv[2], nullptr, 10);
  for (unsigned long i = 0; i < count; ++i) {
    if (kind == "hosts") {
      write_rule(address(random), 32, false);
    } else {
      write_rule(address(random), length(random), true);
    }
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
