/*
 * Passes a printer's text to its stream until one write falls short, after which nothing more is
 * written.
 */
#include "printer.h"

#include <string>

#include "text.h"

namespace netmask_check {

Printer::Printer(std::FILE *out, const std::vector<Source> &sources)
    : out_(out), sources_(sources) {}

void Printer::write(std::string_view text) {
  if (written_) {
    written_ = std::fwrite(text.data(), 1, text.size(), out_) == text.size();
  }
}

}  // namespace netmask_check
