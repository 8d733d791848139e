// Many threads call allow_netmask at once. Every answer must be the one a
// lone call gives, and every line on stderr must come out whole: lines longer
// than one write of the library show any interleaving.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cases.h"
#include "netmask.h"
#include "reference.h"
#include "stderr_capture.h"

namespace netmask_test {
namespace {

// Builds a table of mask and address pairs with the answers of a reference, has eight threads run
// through it while stderr is captured, then compares results and counts of whole lines. The
// answers are filled in before any thread starts, so the threads share the table read-only.
struct Pair {
  std::string mask;
  std::string address;
  Answer expected;
};

std::vector<Pair> mixed_pairs() {
  std::vector<Pair> pairs;
  for (const Case &c : cases) {
    if (c.mask != nullptr && c.address != nullptr) {
      pairs.push_back({c.mask, c.address, {}});
    }
  }
  pairs.push_back({"10/8", std::string(3000, 'a'), {}});
  pairs.push_back({"10/" + std::string(2000, 'b'), "10.0.0.1", {}});
  // The captured text is split at each newline, so this mask's message matches only if it holds no
  // newline but its last.
  pairs.push_back({std::string(1000, '\n'), "10.0.0.1", {}});
  for (Pair &pair : pairs) {
    pair.expected =
        reference_allow_netmask(pair.mask.c_str(), pair.address.c_str());
  }
  return pairs;
}

TEST(Concurrency, CallsAgreeWithLoneCallsAndLinesStayWhole) {
  const std::vector<Pair> pairs = mixed_pairs();
  constexpr int thread_count = 8;
  constexpr int rounds = 200;
  // Each thread counts in its own slot, so no lock is needed; the slots are read after the joins.
  std::vector<int> wrong_answers(thread_count, 0);

  StderrCapture capture;
  const std::string written = capture.run([&] {
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t) {
      threads.emplace_back([&, t] {
        for (int round = 0; round < rounds; ++round) {
          for (std::size_t i = 0; i < pairs.size(); ++i) {
            // Thread t starts t pairs further on, so threads tend to write different lines at
            // once, yet each round still visits every pair once.
            const Pair &pair =
                pairs[(i + static_cast<std::size_t>(t)) % pairs.size()];
            const int result =
                allow_netmask(pair.mask.c_str(), pair.address.c_str());
            if (result != pair.expected.result) {
              ++wrong_answers[static_cast<std::size_t>(t)];
            }
          }
        }
      });
    }
    // Joining inside the captured call gets every line written before the capture ends.
    for (std::thread &thread : threads) thread.join();
  });

  for (const int wrong : wrong_answers) EXPECT_EQ(wrong, 0);

  std::map<std::string, int> expected_lines;
  for (const Pair &pair : pairs) {
    if (!pair.expected.line.empty()) {
      // Adds rather than assigns, as pairs may share a line: one pair gives 8 * 200 = 1600, two
      // give 3200.
      expected_lines[pair.expected.line] += thread_count * rounds;
    }
  }
  std::map<std::string, int> lines;
  std::istringstream stream(written);
  for (std::string line; std::getline(stream, line);) ++lines[line + "\n"];
  EXPECT_EQ(lines, expected_lines);
}

}  // namespace
}  // namespace netmask_test
