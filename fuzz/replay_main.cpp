// Runs the fuzz target without libFuzzer, with any compiler: on the files and
// folders named on the command line, or else on every row of the case table.
// With --write-seeds DIR it writes the table as a seed corpus instead.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cases.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data,
                                      std::size_t size);

namespace {

namespace fs = std::filesystem;

std::vector<std::string> table_inputs() {
  std::vector<std::string> inputs;
  for (const netmask_test::Case &c : netmask_test::cases) {
    if (c.mask == nullptr || c.address == nullptr) continue;
    inputs.push_back(std::string(c.mask) + '\0' + c.address);
  }
  return inputs;
}

void run(const std::string &input) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(input.data()),
                         input.size());
}

std::string read_file(const fs::path &path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

int write_seeds(const fs::path &folder) {
  fs::create_directories(folder);
  int number = 0;
  for (const std::string &input : table_inputs()) {
    std::ofstream(folder / ("case-" + std::to_string(number++)),
                  std::ios::binary)
        << input;
  }
  std::printf("wrote %d seeds to %s\n", number, folder.string().c_str());
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 3 && std::string(argv[1]) == "--write-seeds") {
    return write_seeds(argv[2]);
  }
  std::size_t count = 0;
  if (argc == 1) {
    for (const std::string &input : table_inputs()) run(input), ++count;
  }
  for (int i = 1; i < argc; ++i) {
    const fs::path path = argv[i];
    if (fs::is_directory(path)) {
      for (const auto &entry : fs::recursive_directory_iterator(path)) {
        if (entry.is_regular_file()) run(read_file(entry.path())), ++count;
      }
    } else {
      run(read_file(path)), ++count;
    }
  }
  std::printf("replayed %zu inputs\n", count);
  return 0;
}
