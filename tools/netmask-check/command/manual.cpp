// Writes netmask-check(1) with its SYNOPSIS and its list of options made
// anew from the table of options, so that the page can't lack an option or
// keep one that is gone: netmask-check-manual PAGE prints the page, and
// the build's check compares it with the page as committed.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "help.h"

namespace {

constexpr char begins[] =
    ".\\\" What follows, up to the line that ends it, is made from "
    "netmask-check's\n.\\\" table of options: see CONTRIBUTING.md.\n";
constexpr char ends[] = ".\\\" The end of what the table of options makes.\n";

// PAGE with the text between the Nth begin and end lines replaced by the
// Nth part; false where the page lacks either line.
bool replace_parts(std::string *page) {
  const std::string parts[] = {netmask_check::manual_synopsis(),
                               netmask_check::manual_options()};
  std::size_t at = 0;
  for (const std::string &part : parts) {
    const std::size_t begin = page->find(begins, at);
    if (begin == std::string::npos) return false;
    const std::size_t from = begin + sizeof begins - 1;
    const std::size_t end = page->find(ends, from);
    if (end == std::string::npos) return false;
    page->replace(from, end - from, part);
    at = from + part.size() + sizeof ends - 1;
  }
  return page->find(begins, at) == std::string::npos;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::cerr << "usage: netmask-check-manual PAGE\n";
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  std::ostringstream read;
  read << file.rdbuf();
  std::string page = read.str();
  if (!file || !replace_parts(&page)) {
    std::cerr << argv[1]
              << ": can't be read, or lacks the lines that hold the table's "
                 "two parts\n";
    return 2;
  }
  std::cout << page;
  return std::cout.flush() ? 0 : 2;
}
