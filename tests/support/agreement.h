// Whether the library's reading of a rule is the reference's: the same kind,
// and for a network the same value and length.
#ifndef NETMASK_TESTS_AGREEMENT_H
#define NETMASK_TESTS_AGREEMENT_H

#include "netmask/detail/rule.h"
#include "reference.h"

namespace netmask_test {

inline bool same_reading(const netmask::detail::rule::RuleReading &rule,
                         const Reading &expected) {
  using netmask::detail::rule::RuleKind;
  switch (rule.kind) {
    case RuleKind::network:
      return expected.kind == Reading::network &&
             rule.network == expected.value && rule.length == expected.length;
    case RuleKind::allows_all:
      return expected.kind == Reading::allows_all;
    case RuleKind::bad_length:
      return expected.kind == Reading::bad_length;
    case RuleKind::bad_network:
      return expected.kind == Reading::bad_network;
  }
  return false;
}

}  // namespace netmask_test

#endif  // NETMASK_TESTS_AGREEMENT_H
