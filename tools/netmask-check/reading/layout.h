// Where the pieces of a rule lie in its text, as the library's own reading
// finds them (rule.h, dotted.h): the keyword, the split at the first slash,
// the length and where its digits are, and each part of the completed
// network part, as that reading goes.
#ifndef NETMASK_TOOLS_LAYOUT_H
#define NETMASK_TOOLS_LAYOUT_H

#include <cstddef>
#include <cstdint>

#include "netmask/detail/dotted.h"
#include "netmask/detail/rule.h"

namespace netmask_check {

// A part of the completed network part, by its place in that text.
struct PartPlace {
  std::size_t begin;
  std::size_t end;
  netmask::detail::dotted::Base base;
  std::uint32_t value;
};

struct RuleLayout {
  // What the rule reads as: the kind, and for a network its value and
  // length.
  netmask::detail::rule::RuleKind kind;
  int length;
  std::uint32_t network;

  const char *text;         // the rule, or its keyword's replacement
  const char *network_end;  // in text: its first slash, or its end
  // The length's digits, after the slash and any white space and sign;
  // null without a slash, or where the length is refused.
  const char *length_digits;
  const char *length_end;

  // The network part, cut to 255 bytes and completed, and its parts as
  // they read; a part from network_size on is one of the ".0" parts. None
  // are read where the length is refused.
  netmask::detail::rule::NetworkBuffer completed;
  std::size_t network_size;  // of the network part, before any cut
  bool completion_cut;       // the buffer had no room for all of it
  int part_count;
  PartPlace parts[4];
  // Where the reading of the parts stopped, in completed; null when they
  // were refused.
  const char *parts_end;
  // The completed network part reads as an address, network. Length 0
  // never reads it; this says what it would have read.
  bool network_reads;
};

RuleLayout lay_out(const char *rule);

// What the library reads of the rule that LAYOUT lays out, as read_rule
// says it: a length and a network only for a rule of kind network.
inline netmask::detail::rule::RuleReading reading_of(const RuleLayout &layout) {
  const bool network = layout.kind == netmask::detail::rule::RuleKind::network;
  return {layout.kind, static_cast<unsigned char>(network ? layout.length : 0),
          network ? layout.network : 0, layout.text, layout.network_end};
}

}  // namespace netmask_check

#endif  // NETMASK_TOOLS_LAYOUT_H
