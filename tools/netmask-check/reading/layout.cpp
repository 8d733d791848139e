#include "layout.h"

namespace netmask_check {
namespace {

using netmask::detail::rule::RuleKind;

// The length after the slash at TEXT, as the library reads it, and where
// its digits lie; false where the notation refuses it.
bool lay_out_length(const char *text, RuleLayout *layout) {
  return netmask::detail::rule::read_prefix_length(
      text, &layout->length, [&](const char *begin, const char *end) {
        layout->length_digits = begin;
        layout->length_end = end;
      });
}

// The parts of the completed network part, as the library reads them, each
// put in its place as the reading goes, and the value they make.
void lay_out_parts(RuleLayout *layout) {
  const char *start = layout->completed.text;
  const auto seen = [&](const char *begin, const char *end, std::uint32_t value,
                        netmask::detail::dotted::Base base) {
    layout->parts[layout->part_count++] = {
        static_cast<std::size_t>(begin - start),
        static_cast<std::size_t>(end - start), base, value};
  };
  const netmask::detail::dotted::DottedParts parts =
      netmask::detail::dotted::read_parts(start, seen);
  if (parts.end == nullptr) return;
  layout->parts_end = parts.end;
  std::uint32_t value = 0;
  layout->network_reads =
      netmask::detail::dotted::ends_text(parts) &&
      netmask::detail::dotted::fill_last_part(parts, &value);
  if (layout->network_reads) layout->network = value;
}

void lay_out_network(RuleLayout *layout) {
  const char *text = layout->text;
  netmask::detail::rule::complete_network_part(text, layout->network_end,
                                               &layout->completed);
  layout->network_size = static_cast<std::size_t>(layout->network_end - text);
  std::size_t dots = 0;
  for (const char *c = text; c != layout->network_end; ++c) {
    dots += *c == '.' ? 1 : 0;
  }
  const std::size_t suffixes = dots < 3 ? 2 * (3 - dots) : 0;
  layout->completion_cut = layout->network_size + suffixes >=
                           netmask::detail::rule::network_buffer_size;
  lay_out_parts(layout);
}

}  // namespace

RuleLayout lay_out(const char *rule) {
  RuleLayout layout{};
  layout.text = netmask::detail::rule::expand_keyword(rule);
  layout.network_end = netmask::detail::rule::network_part_end(layout.text);
  layout.length = 32;
  if (*layout.network_end == '/' &&
      !lay_out_length(layout.network_end + 1, &layout)) {
    layout.kind = RuleKind::bad_length;
    return layout;
  }
  lay_out_network(&layout);
  if (layout.length == 0) {
    layout.kind = RuleKind::allows_all;
  } else {
    layout.kind =
        layout.network_reads ? RuleKind::network : RuleKind::bad_network;
  }
  return layout;
}

}  // namespace netmask_check
