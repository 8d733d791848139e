// What a call costs, measured against the floor of two inet_aton calls and a
// comparison. Times per pair are the counter "per_pair"; the workload's
// ratio to the floor is what the README reports.
#include <benchmark/benchmark.h>

#include <string>

#include "cases.h"
#include "netmask.h"
#include "stderr_capture.h"
#include "workload.h"

namespace netmask_benchmark {
namespace {

// Lines of the failing paths go to /dev/null while a benchmark runs.
using netmask_test::QuietStderr;

void report_per_pair(benchmark::State &state, int pairs_per_iteration) {
  state.counters["per_pair"] =
      benchmark::Counter(static_cast<double>(pairs_per_iteration),
                         benchmark::Counter::kIsIterationInvariantRate |
                             benchmark::Counter::kInvert);
}

// Each workload through the library and through the floor, registered from
// the table, so that the names match instructions.sh's.
const bool workloads_registered = [] {
  for (const Workload &load : workloads) {
    benchmark::RegisterBenchmark(
        (std::string("BM_Workload/") + load.name + "/allow_netmask").c_str(),
        [](benchmark::State &state, const Workload *w) {
          for (auto _ : state) {
            benchmark::DoNotOptimize(
                run_workload(*w, [](const Rule &rule, const char *address) {
                  return allow_netmask(rule.mask, address);
                }));
          }
          report_per_pair(state, w->pairs());
        },
        &load);
    benchmark::RegisterBenchmark(
        (std::string("BM_Workload/") + load.name + "/floor").c_str(),
        [](benchmark::State &state, const Workload *w) {
          for (auto _ : state) {
            benchmark::DoNotOptimize(run_workload(*w, floor_allow));
          }
          report_per_pair(state, w->pairs());
        },
        &load);
  }
  return true;
}();

// One call of each form a host writes, and of each failure.
void BM_Form(benchmark::State &state, const char *mask, const char *address) {
  const QuietStderr quiet;
  for (auto _ : state) benchmark::DoNotOptimize(allow_netmask(mask, address));
  report_per_pair(state, 1);
}

// Registered from the table, so that the names match instructions.sh's.
const bool forms_registered = [] {
  for (const Form &form : forms) {
    benchmark::RegisterBenchmark((std::string("BM_Form/") + form.name).c_str(),
                                 [](benchmark::State &state, const Form *f) {
                                   BM_Form(state, f->mask, f->address);
                                 },
                                 &form);
  }
  return true;
}();

// Every row of the unit tests' table of cases, once per iteration.
void BM_CaseTable(benchmark::State &state) {
  const QuietStderr quiet;
  int pairs = 0;
  for (auto _ : state) {
    pairs = 0;
    for (const netmask_test::Case &c : netmask_test::cases) {
      benchmark::DoNotOptimize(allow_netmask(c.mask, c.address));
      ++pairs;
    }
  }
  report_per_pair(state, pairs);
}
BENCHMARK(BM_CaseTable);

// Texts whose every byte is read: zeros ahead of a part keep its value, and a
// failing text is quoted in full. The cost must grow linearly with the size.
struct LongTexts {
  std::string mask;
  std::string address;
};

LongTexts answering_texts(std::size_t size) {
  // 8.0.0.0/0...08 against 0...010.1.2.3, which is 8.1.2.3: allowed.
  return {"8.0.0.0/" + std::string(size - 9, '0') + "8",
          std::string(size - 8, '0') + "10.1.2.3"};
}

LongTexts failing_texts(std::size_t size) {
  return {"10/8", std::string(size, '?')};
}

LongTexts failing_mask_texts(std::size_t size) {
  return {"10/" + std::string(size - 3, '?'), "10.1.2.3"};
}

template <LongTexts (*make)(std::size_t)>
void BM_Length(benchmark::State &state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const LongTexts texts = make(size);
  const QuietStderr quiet;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        allow_netmask(texts.mask.c_str(), texts.address.c_str()));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
  state.SetComplexityN(state.range(0));
}
void text_sizes(benchmark::internal::Benchmark *sizes) {
  sizes->Arg(16)->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20);
  sizes->Complexity(benchmark::oN);
}
BENCHMARK_TEMPLATE(BM_Length, answering_texts)->Apply(text_sizes);
BENCHMARK_TEMPLATE(BM_Length, failing_texts)->Apply(text_sizes);
BENCHMARK_TEMPLATE(BM_Length, failing_mask_texts)->Apply(text_sizes);

}  // namespace
}  // namespace netmask_benchmark

BENCHMARK_MAIN();
