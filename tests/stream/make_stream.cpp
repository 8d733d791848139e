// Writes the stream that every platform's C driver runs: the table of cases
// and COUNT random pairs, with what the reference answers and writes for
// them, so that each platform's run can be compared with it byte for byte.
//   make_stream DIRECTORY [COUNT]
// makes DIRECTORY/pairs, DIRECTORY/expected.out and DIRECTORY/expected.err.
// In pairs, each text is 'T', its bytes and a zero byte, or 'N' for a null
// pointer, mask first.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "cases.h"
#include "random_texts.h"
#include "reference.h"

namespace {

void put_text(std::ofstream &pairs, const char *text) {
  if (text == nullptr) {
    pairs << 'N';
  } else {
    pairs << 'T' << text << '\0';
  }
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2 || argc > 3) {
    std::fputs("usage: make_stream DIRECTORY [COUNT]\n", stderr);
    return 2;
  }
  const std::string directory = argv[1];
  const long count = argc == 3 ? std::atol(argv[2]) : 100000;
  std::error_code made;
  std::filesystem::create_directories(directory, made);
  if (made) {
    std::fprintf(stderr, "make_stream: can't make %s: %s\n", argv[1],
                 made.message().c_str());
    return 2;
  }
  errno = 0;
  std::ofstream pairs(directory + "/pairs", std::ios::binary);
  std::ofstream out(directory + "/expected.out", std::ios::binary);
  std::ofstream err(directory + "/expected.err", std::ios::binary);
  const auto add = [&](const char *mask, const char *address) {
    put_text(pairs, mask);
    put_text(pairs, address);
    const netmask_test::Answer answer =
        netmask_test::reference_allow_netmask(mask, address);
    out << answer.result << '\n';
    err << answer.line;
  };
  for (const netmask_test::Case &row : netmask_test::cases) {
    add(row.mask, row.address);
  }
  netmask_test::RandomTexts texts(20261224);
  for (long i = 0; i < count; ++i) {
    const std::string mask = texts.mask();
    const std::string address = texts.address();
    add(mask.c_str(), address.c_str());
  }
  pairs.close();
  out.close();
  err.close();
  if (!pairs || !out || !err) {
    std::fprintf(stderr, "make_stream: can't write to %s: %s\n", argv[1],
                 errno != 0 ? std::strerror(errno) : "a write failed");
    return 2;
  }
  return 0;
}
