// The reader alone, against the formatted read of one record at a time that
// it replaces, on the same file in the same run. The data sets are those of
// make_bench_data: 1024 x 1024 grey records (about 18 MB), the same with a
// blank after each comma (the general parser's), and 512 x 512 colour
// records (the first and the last also read in two parts at once, on two
// threads); each is written once to a temporary file and then read from
// the page cache.
#include <benchmark/benchmark.h>
#include <stdio.h>

#include <string>

#include "bench_data.h"
#include "engine/reading/data_file.h"
#include "engine/reading/sample_set.h"
#include "scanf_reader.h"

namespace plotmere {
namespace {

SampleSet& Arrays() {
  static SampleArrays* arrays = [] {
    auto* a = new SampleArrays;  // kept to the end of the process
    if (!a->Allocate()) abort();
    return a;
  }();
  return arrays->set();
}

int64_t FileSize(const std::string& path) {
  FILE* file = fopen(path.c_str(), "rb");
  if (file == nullptr) return 0;
  fseek(file, 0, SEEK_END);
  const int64_t size = ftell(file);
  fclose(file);
  return size;
}

// How a benchmark reads its file.
enum class Way { kOnePart, kTwoParts, kScanf };

void Run(benchmark::State& state, const std::string& path, Way way) {
  SampleSet& set = Arrays();
  int64_t bytes = 0, records = 0;
  for (auto _ : state) {
    DataFile file(&set);
    std::string error;
    if (file.Open(path, &error) != ReadStatus::kOk) {
      state.SkipWithError("cannot open the data file");
      return;
    }
    bytes += FileSize(path);
    if (way == Way::kScanf) {
      bench::ScanfReadSamples(&set);
    } else {
      // Through ReadSamples itself, split where DataFile splits a file
      // large enough on two cores, or not at all.
      const int64_t splitAt =
          way == Way::kTwoParts ? FileSize(path) / 20 * 11 : 0;
      if (!ReadSamples(&set, 0, nullptr, splitAt)) {
        state.SkipWithError("read error");
      }
    }
    records += set.count;
    benchmark::DoNotOptimize(set.width);
    benchmark::DoNotOptimize(set.maxValue);
  }
  state.SetBytesProcessed(bytes);
  state.SetItemsProcessed(records);
}

void BM_ReadGrey(benchmark::State& state) {
  Run(state, bench::DataFile("grey", 1024), Way::kOnePart);
}
// The same file in two parts at once, on two threads.
void BM_ReadGreyTwoThreads(benchmark::State& state) {
  Run(state, bench::DataFile("grey", 1024), Way::kTwoParts);
}
void BM_ScanfGrey(benchmark::State& state) {
  Run(state, bench::DataFile("grey", 1024), Way::kScanf);
}
// The general parser, which takes every line with a blank after a comma.
void BM_ReadGreySpaced(benchmark::State& state) {
  Run(state, bench::DataFile("spaced", 1024), Way::kOnePart);
}
void BM_ReadRgb(benchmark::State& state) {
  Run(state, bench::DataFile("rgb", 512), Way::kOnePart);
}
void BM_ReadRgbTwoThreads(benchmark::State& state) {
  Run(state, bench::DataFile("rgb", 512), Way::kTwoParts);
}
void BM_ScanfRgb(benchmark::State& state) {
  Run(state, bench::DataFile("rgb", 512), Way::kScanf);
}

BENCHMARK(BM_ReadGrey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadGreyTwoThreads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScanfGrey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadGreySpaced)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadRgb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadRgbTwoThreads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScanfRgb)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace plotmere

BENCHMARK_MAIN();
