// The library's reader against glibc's inet_aton, which applies the
// notation's rules: every text it reads as an address must give inet_aton's
// answer, and every text it reads as a rule must give what the reference
// makes of it with inet_aton on the completed network. On the same texts,
// the accelerator answers as the general reading does wherever it answers,
// and netmask-check's layout of a rule reads as the library reads it. Three
// spaces of texts: every short text over an alphabet of the bytes that
// matter, texts made of parts near every bound, and long random texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "agreement.h"
#include "layout.h"
#include "netmask/detail/canonical.h"
#include "netmask/detail/rule.h"
#include "reader_texts.h"
#include "reference.h"

namespace netmask_test {
namespace {

// Whether the accelerator, where it takes MASK or ADDRESS, reads it as the
// general reading does.
bool accelerator_agrees(const char *mask, const char *address) {
  namespace canonical = netmask::detail::canonical;
  namespace rule = netmask::detail::rule;
  const char *text = rule::expand_keyword(mask);
  std::uint32_t network = 0;
  int length = 0;
  if (canonical::read_quad_rule(text, &network, &length)) {
    const rule::RuleReading general = rule::read_rule(mask);
    if (length == 0) {
      if (general.kind != rule::RuleKind::allows_all) return false;
    } else if (general.kind != rule::RuleKind::network ||
               general.network != network || general.length != length) {
      return false;
    }
  }
  std::uint32_t value = 0;
  if (canonical::read_quad_address(address, &value)) {
    std::uint32_t general = 0;
    if (!rule::read_address(address, &general) || general != value) {
      return false;
    }
  }
  return true;
}

// What went wrong on a text, or "" when the reader agrees.
std::string disagreement(const std::string &text) {
  std::uint32_t value = 0;
  const std::optional<std::uint32_t> expected = inet_aton_value(text);
  const bool read = netmask::detail::rule::read_address(text.c_str(), &value);
  if (read != expected.has_value() || (read && value != *expected)) {
    return "as an address";
  }
  if (plain_dotted_value(text.c_str()) != expected) {
    return "by the plain reading that stands in for inet_aton on Windows";
  }
  const netmask::detail::rule::RuleReading rule =
      netmask::detail::rule::read_rule(text.c_str());
  if (!same_reading(rule, reference_read_rule(text))) return "as a rule";
  // The tool's traps take the reading from its layout: every field of it.
  const netmask::detail::rule::RuleReading laid_out =
      netmask_check::reading_of(netmask_check::lay_out(text.c_str()));
  if (laid_out.kind != rule.kind || laid_out.length != rule.length ||
      laid_out.network != rule.network || laid_out.text != rule.text ||
      laid_out.network_end != rule.network_end) {
    return "by netmask-check's layout of it as a rule";
  }
  if (!accelerator_agrees(text.c_str(), "10.1.2.3") ||
      !accelerator_agrees("10/8", text.c_str()) ||
      !accelerator_agrees(text.c_str(), text.c_str())) {
    return "by the accelerator";
  }
  return "";
}

// Collects the first disagreements of many threads.
class Disagreements {
 public:
  void check(const std::string &text) {
    const std::string how = disagreement(text);
    if (how.empty()) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    if (++count_ <= 10) first_ += "\n  \"" + shown(text) + "\" " + how;
  }
  long count() const { return count_; }
  const std::string &first() const { return first_; }

 private:
  static std::string shown(const std::string &text) {
    std::string out;
    for (const char c : text) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte >= 0x20 && byte < 0x7f && c != '\\') {
        out += c;
      } else {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\x%02x", byte);
        out += escape;
      }
    }
    return out;
  }

  std::mutex mutex_;
  long count_ = 0;
  std::string first_;
};

// Every text of up to NETMASK_EXHAUSTIVE_LENGTH bytes (5 unless set) over
// the digits, the hex letters and x in both cases, the dot, the six white
// space bytes, the slash, signs and a letter beyond hex, shared out among
// threads by their first byte.
TEST(Reader, AgreesWithInetAtonOnEveryShortText) {
  const std::string alphabet = "0123456789aAfFxXg. \t\n\v\f\r/-+";
  const char *setting = std::getenv("NETMASK_EXHAUSTIVE_LENGTH");
  const int longest = setting != nullptr ? std::atoi(setting) : 5;
  Disagreements disagreements;
  std::atomic<long> texts{1};
  disagreements.check("");
  const auto from_first = [&](std::size_t first) {
    for (int length = 1; length <= longest; ++length) {
      std::vector<std::size_t> digits(static_cast<std::size_t>(length), 0);
      digits[0] = first;
      std::string text(static_cast<std::size_t>(length), alphabet[0]);
      text[0] = alphabet[first];
      long count = 0;
      for (;;) {
        disagreements.check(text);
        ++count;
        // The next text, as an odometer over every byte but the first.
        std::size_t i = digits.size();
        while (--i > 0 && ++digits[i] == alphabet.size()) {
          digits[i] = 0;
          text[i] = alphabet[0];
        }
        if (i == 0) break;
        text[i] = alphabet[digits[i]];
      }
      texts += count;
    }
  };
  std::vector<std::thread> threads;
  const unsigned workers = std::max(1U, std::thread::hardware_concurrency());
  for (unsigned w = 0; w < workers; ++w) {
    threads.emplace_back([&, w] {
      for (std::size_t first = w; first < alphabet.size(); first += workers) {
        from_first(first);
      }
    });
  }
  for (std::thread &thread : threads) thread.join();
  long expected = 1;
  long power = 1;
  for (int length = 1; length <= longest; ++length) {
    power *= static_cast<long>(alphabet.size());
    expected += power;
  }
  EXPECT_EQ(texts, expected);
  EXPECT_EQ(disagreements.count(), 0)
      << "of " << texts << " texts, first:" << disagreements.first();
}

// Parts at and around every bound, in every base, joined by dots, with what
// may end a text or a network part after them.
TEST(Reader, AgreesWithInetAtonOnPartsNearEveryBound) {
  const std::vector<std::string> &parts = parts_near_every_bound();
  const std::vector<std::string> &ends = ends_of_a_text();
  Disagreements disagreements;
  long texts = 0;
  const auto joined = [&](const std::string &text) {
    for (const std::string &end : ends) {
      disagreements.check(text + end);
      ++texts;
    }
  };
  for (const std::string &a : parts) {
    joined(a);
    for (const std::string &b : parts) {
      joined(a + "." + b);
      for (const std::string &c : parts) joined(a + "." + b + "." + c);
    }
  }
  std::mt19937 engine(20261223);
  std::uniform_int_distribution<std::size_t> pick(0, parts.size() - 1);
  for (int i = 0; i < 100000; ++i) {
    std::string text = parts[pick(engine)];
    const int count = 3 + i % 3;  // four to six parts
    for (int p = 0; p < count; ++p) text += "." + parts[pick(engine)];
    joined(text);
  }
  EXPECT_EQ(disagreements.count(), 0)
      << "of " << texts << " texts, first:" << disagreements.first();
}

// Long texts: runs of zeros and digits that move parts across the
// 255-byte cut and the room that completion needs, with dots, 0x, blanks
// and slashes among them.
TEST(Reader, AgreesWithInetAtonOnLongRandomTexts) {
  std::mt19937 engine(2026);
  const auto below = [&](unsigned bound) {
    return std::uniform_int_distribution<unsigned>(0, bound - 1)(engine);
  };
  const std::string pieces[] = {".", "0x",  "0X", " ", "\t", "/", "/8",
                                "1", "255", "7",  "8", "f",  ".."};
  Disagreements disagreements;
  for (int i = 0; i < 100000; ++i) {
    std::string text;
    const unsigned length = 20 + below(600);
    while (text.size() < length) {
      switch (below(4)) {
        case 0:
          text.append(below(300), '0');
          break;
        case 1:
          text += std::to_string(engine());
          break;
        default:
          text += pieces[below(std::size(pieces))];
          break;
      }
    }
    disagreements.check(text);
  }
  EXPECT_EQ(disagreements.count(), 0)
      << "of 100000 texts, first:" << disagreements.first();
}

}  // namespace
}  // namespace netmask_test
