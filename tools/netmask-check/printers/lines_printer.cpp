// The answered lines alone, as a filter in a pipeline writes them.
#include "printers.h"

#include <string>

namespace netmask_check {
namespace {

// Each answer's address as it was given, a line of its own, so that the
// lines an --addresses file had come out as they went in; nothing else of
// a run is told.
class LinesPrinter final : public SilentPrinter {
 public:
  using SilentPrinter::SilentPrinter;

  Renders renders() const override { return {false, true}; }

  void answer(const Answer &answer) override {
    write(answer.text);
    write("\n");
  }
};

}  // namespace

std::unique_ptr<Printer> lines_printer(std::FILE *out,
                                       const std::vector<Source> &sources) {
  return std::make_unique<LinesPrinter>(out, sources);
}

}  // namespace netmask_check
