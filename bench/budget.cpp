/*
 * Gives the benchmarks one shared motion take and expresses their times as multiples of the time a
 * raw copy of its frames needs. The take, that copy time and the output folder are function-local
 * statics, each set up on first use and kept for the rest of the run. Measuring the unit builds
 * the take if needed; the report functions then divide by the unit and store the result in the
 * state's counters.
 */
#include "budget.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include "motiondata/records.h"
#include "support/capture.h"

namespace KSVodoRoviv::bench {

namespace {

struct Take {
  MotionData md{};
  Take() {
    if (!testdata::BuildBenchmarkTake(md)) {
      std::fprintf(stderr, "the benchmark take needs the real capture (assimp-testmodels)\n");
      std::exit(1);
    }
  }
  ~Take() { FreeMotionData(&md); }
};

// Copies raw bytes, so Frame must be trivially copyable. The caller releases the result with
// std::free.
template <typename Frame>
Frame* CopyFrames(const Frame* source, int count) {
  Frame* copy = static_cast<Frame*>(std::malloc(sizeof(Frame) * static_cast<std::size_t>(count)));
  if (copy != nullptr) std::memcpy(copy, source, sizeof(Frame) * static_cast<std::size_t>(count));
  return copy;
}

struct RunFolder {
  std::filesystem::path path;
  RunFolder() {
    std::random_device random;
    path = std::filesystem::temp_directory_path() /
           ("kinosdk_bench_" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(path);
  }
  ~RunFolder() {
    // With an error code, remove_all reports a failed removal instead of throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

double MeasureOneCopy(const MotionData& md) {
  std::vector<double> seconds;
  for (int run = 0; run < 7; ++run) {
    const auto start = std::chrono::steady_clock::now();
    void* parts[] = {CopyFrames(md.body, md.frameCount), CopyFrames(md.rightHand, md.frameCount),
                     CopyFrames(md.leftHand, md.frameCount), CopyFrames(md.face, md.frameCount)};
    // Makes the copies count as used, so that the optimizer cannot drop them from the timed
    // section.
    benchmark::DoNotOptimize(parts);
    benchmark::ClobberMemory();
    const auto stop = std::chrono::steady_clock::now();
    for (void* p : parts) std::free(p);
    seconds.push_back(std::chrono::duration<double>(stop - start).count());
  }
  // The median of the seven runs, index 7 / 2 = 3 after sorting, keeps a few slow runs from
  // shifting the unit.
  std::sort(seconds.begin(), seconds.end());
  return seconds[seconds.size() / 2];
}

}  // namespace

std::string OutputPath(const std::string& name) {
  static const RunFolder folder;
  return (folder.path / name).string();
}

const MotionData& BenchmarkTake() {
  static const Take take;
  return take.md;
}

double OneCopySeconds() {
  static const double seconds = MeasureOneCopy(BenchmarkTake());
  return seconds;
}

void ReportCopies(benchmark::State& state, double secondsPerIteration) {
  state.counters["copies"] = secondsPerIteration / OneCopySeconds();
}

void ReportBudget(benchmark::State& state, double secondsPerIteration, double limitInCopies) {
  const double copies = secondsPerIteration / OneCopySeconds();
  state.counters["copies"] = copies;
  state.counters["limit"] = limitInCopies;
  // Meeting the limit exactly still counts: 0.4 s against a unit of 0.05 s is 8 copies, within a
  // limit of 8.
  state.counters["within"] = copies <= limitInCopies ? 1.0 : 0.0;
}

void ReportShareOfBudget(benchmark::State& state, double secondsPerIteration,
                         double wholeTakeLimit) {
  constexpr std::int64_t kWholeTake = 100;
  if (state.range(0) == kWholeTake) {
    ReportBudget(state, secondsPerIteration, wholeTakeLimit);
  } else {
    ReportCopies(state, secondsPerIteration);
  }
}

}  // namespace KSVodoRoviv::bench
