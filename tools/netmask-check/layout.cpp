/*
 * Takes a rule apart in steps: a keyword is replaced, the first slash splits the text, the length
 * is read, and then the network part is completed and read part by part. A refused length ends
 * this early, with the network's fields still zero. The layout's text and length pointers lead
 * into the rule or its replacement, so the rule's text must outlive it.
 */
#include "layout.h"

#include <charconv>
#include <cstring>
#include <system_error>

namespace netmask_check {
namespace {

using netmask::detail::dotted::is_digit;
using netmask::detail::dotted::is_space;
using netmask::detail::rule::RuleKind;

// The length after the slash at TEXT as atoi reads it: white space, a sign,
// then digits; false where the notation refuses it.
bool lay_out_length(const char *text, RuleLayout *layout) {
  const char *digits = text;
  while (is_space(*digits)) ++digits;
  const bool negative = *digits == '-';
  if (*digits == '-' || *digits == '+') ++digits;
  const char *end = digits;
  while (is_digit(*end)) ++end;
  int value = 0;
  const std::from_chars_result read = std::from_chars(digits, end, value);
  // from_chars sees only digits and reports overflow through ec. "-0" passes as 0 and "-1" is
  // refused, as is a length without digits. What follows the digits is not looked at: "8x" reads
  // as 8.
  if (end == digits || read.ec != std::errc() || value > 32 ||
      (negative && value != 0)) {
    return false;
  }
  layout->length = value;
  layout->length_digits = digits;
  layout->length_end = end;
  return true;
}

// The parts of the completed network part, read one by one as inet_aton
// reads a whole text, and the value they make.
void lay_out_parts(RuleLayout *layout) {
  const char *start = layout->completed.text;
  const char *at = start;
  std::uint32_t value = 0;
  for (;;) {
    PartPlace &part = layout->parts[layout->part_count];
    const char *end =
        netmask::detail::dotted::read_part(at, &part.value, &part.base);
    // The parts read so far stay counted, while parts_end stays null and network_reads false.
    if (end == nullptr) return;
    part.begin = static_cast<std::size_t>(at - start);
    part.end = static_cast<std::size_t>(end - start);
    const int place = layout->part_count++;
    if (*end == '.') {
      // A fifth part, or a part before a dot that is no byte.
      if (place == 3 || part.value > 255) return;
      value |= part.value << (24 - 8 * place);
      at = end + 1;
      continue;
    }
    const bool whole = *end == '\0' || is_space(*end);
    // The last part covers all bytes left over: after one dot it may reach 16,777,215, after three
    // only 255.
    const bool fits = part.value <= (UINT32_MAX >> (8 * place));
    layout->parts_end = end;
    layout->network_reads = whole && fits;
    if (layout->network_reads) layout->network = value | part.value;
    return;
  }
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
  // Each missing dot adds a ".0" of two bytes: "10.1" has one dot and grows by 4 to 8. With three
  // dots or more nothing is added, and the unsigned subtraction can't wrap.
  const std::size_t suffixes = dots < 3 ? 2 * (3 - dots) : 0;
  // A size equal to the buffer's is already cut, since the closing NUL needs a byte.
  layout->completion_cut = layout->network_size + suffixes >=
                           netmask::detail::rule::network_buffer_size;
  lay_out_parts(layout);
}

}  // namespace

RuleLayout lay_out(const char *rule) {
  // Zeroed, because part_count is counted up from 0 and the pointers not reached must be null.
  RuleLayout layout{};
  const netmask::detail::rule::Keyword *row =
      netmask::detail::rule::find_keyword(rule);
  layout.text = row != nullptr ? row->replacement : rule;
  // A second slash falls behind the length's digits, so "10.1/8/9" has length 8.
  const char *slash = std::strchr(layout.text, '/');
  layout.network_end =
      slash != nullptr ? slash : layout.text + std::strlen(layout.text);
  // A rule without a slash is a single address, and length_digits stays null.
  layout.length = 32;
  if (slash != nullptr && !lay_out_length(slash + 1, &layout)) {
    layout.kind = RuleKind::bad_length;
    return layout;
  }
  lay_out_network(&layout);
  // Length 0 decides before the network does: "x/0" is allows_all although "x" reads as no
  // address.
  if (layout.length == 0) {
    layout.kind = RuleKind::allows_all;
  } else {
    layout.kind =
        layout.network_reads ? RuleKind::network : RuleKind::bad_network;
  }
  return layout;
}

}  // namespace netmask_check
