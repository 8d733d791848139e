/*
 * Reads every list with the netmask library's own reader, then prints the problems it gathered.
 * Named files go through the library's file function, while the standard input and the arguments
 * are fed to a ListReader piece by piece. Printing starts only after all lists are read, files
 * first and arguments last.
 */
#include "startup.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gate.h"
#include "lists.h"
#include "netmask.hpp"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace netmask_check {
namespace {

// The standard input, "-", read in chunks as a host's stream is.
netmask::ListReading read_standard_input() {
#ifdef _WIN32
  // In text mode Windows would drop the \r of each \r\n and take Ctrl-Z for the end, so the reader
  // would not see the bytes as they are.
  _setmode(_fileno(stdin), _O_BINARY);
#endif
  netmask::ListReader reader("-");
  constexpr std::size_t chunk_size = std::size_t{64} * 1024;
  const std::unique_ptr<char[]> chunk(new char[chunk_size]);
  std::size_t count = 0;
  while ((count = std::fread(chunk.get(), 1, chunk_size, stdin)) > 0) {
    reader.add(chunk.get(), count);
  }
  // fread returns 0 at the end and on an error alike. What was added before the error stays in the
  // reading.
  if (std::ferror(stdin) != 0) reader.fail(std::strerror(errno));
  return reader.finish();
}

// The rules given as arguments, a line each.
netmask::ListReading read_arguments(const std::vector<std::string> &rules) {
  netmask::ListReader reader(command_line_name);
  for (const std::string &rule : rules) {
    reader.add(rule.data(), rule.size());
    // The newline closes the rule; without it, the next argument would run on in the same line.
    reader.add("\n", 1);
  }
  return reader.finish();
}

}  // namespace

int check_startup(const Options &options, std::FILE *out, std::FILE *err) {
  std::vector<netmask::ListReading> lists;
  for (const std::string &file : options.files) {
    lists.push_back(file == "-" ? read_standard_input()
                                : netmask::read_list_file(file));
  }
  if (!options.rules.empty()) lists.push_back(read_arguments(options.rules));
  bool any = false;
  for (const netmask::ListReading &list : lists) {
    for (const netmask::Problem &problem : list.problems) {
      any = true;
      (void)std::fprintf(out, "%s\n", problem.text.c_str());
    }
  }
  // The results of fprintf are dropped above, as the stream's error flag stays set: ferror finds
  // an early failed write even when this last flush succeeds.
  if (std::fflush(out) != 0 || std::ferror(out) != 0) {
    complain_to(
        err, "can't write the problems: " + std::string(std::strerror(errno)));
    return 2;
  }
  // There is no status 1 here, as there is in run(): one problem is enough for 2.
  return any ? 2 : 0;
}

}  // namespace netmask_check
