// Where the pieces of a rule lie in its text, found by the tool's own
// reading of the notation as its manual states it: the keyword, the split
// at the first slash, the length as atoi reads it, and the parts of the
// completed network part. The answers that netmask-check gives come from
// the library's reading (rule.h); the tests hold this layout to it, the
// same kind, network and length on every text.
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

}  // namespace netmask_check

#endif  // NETMASK_TOOLS_LAYOUT_H
