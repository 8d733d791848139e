// The canonical reader stands in for inet_aton, so wherever it accepts a text
// it must give what inet_aton gives, and it must accept every canonical one
// (else it would be no fast path). The network part is checked as the
// library uses it: what the reader makes of it against inet_aton on the
// completed text.
#include "canonical_parts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "reference.h"

namespace netmask_test {
namespace {

// What the library takes from the reader for an address: four parts, then
// the end of the text.
std::optional<std::uint32_t> as_address(const std::string &text) {
  const CanonicalParts parts = read_canonical_address(text.c_str());
  if (parts.end == nullptr) return std::nullopt;
  EXPECT_EQ(*parts.end, '\0');
  EXPECT_EQ(parts.count, 4);
  return parts.value;
}

// And for a network part: one to four parts, then a slash or the end.
std::optional<std::uint32_t> as_network(const std::string &rule) {
  const CanonicalParts parts = read_canonical_network_part(rule.c_str());
  if (parts.end == nullptr) return std::nullopt;
  EXPECT_EQ(parts.end, rule.c_str() + std::min(rule.find('/'), rule.size()));
  return parts.value;
}

void expect_agreement(const std::string &text) {
  SCOPED_TRACE("text \"" + text + "\"");
  if (const auto value = as_address(text)) {
    EXPECT_EQ(inet_aton_value(text), value);
  }
  if (const auto value = as_network(text)) {
    const std::string network = text.substr(0, text.find('/'));
    EXPECT_EQ(inet_aton_value(completed_network(network)), value);
  }
}

bool is_canonical_part(const std::string &part) {
  if (part.empty() || part.size() > 3) return false;
  for (const char c : part) {
    if (c < '0' || c > '9') return false;
  }
  return (part == "0" || part[0] != '0') && std::stoi(part) <= 255;
}

// Each part, in each position, as decimal with and without leading zeros, as
// hexadecimal, and above 255.
TEST(CanonicalParts, AgreesWithInetAtonOnEveryPartInEveryPosition) {
  const std::string quad[] = {"1", "22", "133", "4"};
  int accepted = 0;
  for (int position = 0; position < 4; ++position) {
    for (int value = 0; value < 1000; ++value) {
      const std::string decimal = std::to_string(value);
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%x", value);
      for (const std::string &part :
           {decimal, "0" + decimal, "00" + decimal, std::string(hex)}) {
        std::string parts[4] = {quad[0], quad[1], quad[2], quad[3]};
        parts[position] = part;
        const std::string text =
            parts[0] + "." + parts[1] + "." + parts[2] + "." + parts[3];
        expect_agreement(text);
        EXPECT_EQ(as_address(text).has_value(), is_canonical_part(part))
            << text;
        accepted += as_address(text).has_value() ? 1 : 0;
        // The same part as the last of a shorter network.
        std::string network = parts[0];
        for (int i = 1; i <= position; ++i) network += "." + parts[i];
        expect_agreement(network + "/24");
        EXPECT_EQ(as_network(network + "/24").has_value(),
                  is_canonical_part(part))
            << network;
      }
    }
  }
  EXPECT_EQ(accepted, 4 * 256);
}

// Texts near the canonical form, where a fast reader goes wrong.
TEST(CanonicalParts, AgreesWithInetAtonOnNearCanonicalTexts) {
  std::mt19937 engine(2026);
  const auto below = [&](unsigned bound) {
    return std::uniform_int_distribution<unsigned>(0, bound - 1)(engine);
  };
  const std::string oddities[] = {"",   "00", "0x",  "256", "-1",  "+1",
                                  " ",  "1 ", "\t",  "x",   "999", "0255",
                                  "1e", "..", "1/8", "\n",  "0001"};
  int accepted = 0;
  for (int i = 0; i < 300000; ++i) {
    std::string text;
    const unsigned parts = 1 + below(5);
    for (unsigned p = 0; p < parts; ++p) {
      if (p > 0) text += '.';
      text += below(6) == 0 ? oddities[below(std::size(oddities))]
                            : std::to_string(below(below(2) ? 256 : 300));
    }
    if (below(6) == 0) text += oddities[below(std::size(oddities))];
    expect_agreement(text);
    accepted += as_address(text).has_value() ? 1 : 0;
  }
  EXPECT_GT(accepted, 10000);  // the stream reaches the fast path often
}

}  // namespace
}  // namespace netmask_test
