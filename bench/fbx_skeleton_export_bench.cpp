// The binary skeleton export against the budget: writing the benchmark take
// (body, both hands, face) to a binary FBX file may take at most 8 copies of
// the take, and the time grows linearly with the frames. A file of many short
// persons shows that building the scene grows linearly with the persons too.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "budget.h"
#include "export/fbx/skeleton_fbx_export.h"
#include "fbxio/writers.h"

namespace KSVodoRoviv::bench {
namespace {

constexpr double kSkeletonExportLimit = 8.0;

constexpr int kShortPersonFrames = 100;

double ExportSeconds(std::span<const MotionData> persons, const std::string& out,
                     SkeletonFbxExportState& state) {
  const auto start = std::chrono::steady_clock::now();
  const int code = WriteSkeletonFbx(out, persons, fbx::kNativeWriter, state);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (code != kSkeletonFbxFinished) std::fprintf(stderr, "skeleton export failed: %d\n", code);
  return seconds;
}

// state.range(0): the share of the take in percent.
void SkeletonExportBudget(benchmark::State& state) {
  MotionData take = BenchmarkTake();  // the frame arrays stay the benchmark's
  take.frameCount = static_cast<int>(static_cast<long>(take.frameCount) * state.range(0) / 100);
  const std::string out = OutputPath("kinosdk_skeleton.fbx");
  SkeletonFbxExportState exportState;
  double seconds = 0.0;
  for (auto _ : state) {
    const double s = ExportSeconds(std::span(&take, 1), out, exportState);
    state.SetIterationTime(s);
    seconds += s;
  }
  std::filesystem::remove(out);
  ReportShareOfBudget(state, seconds / static_cast<double>(state.iterations()),
                      kSkeletonExportLimit);
}

BENCHMARK(SkeletonExportBudget)
    ->Arg(25)
    ->Arg(50)
    ->Arg(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// state.range(0): the number of persons, each the first frames of the take.
// The time per person (in copies, and in milliseconds) stays flat as the
// persons grow, since the scene is built in time linear in its connections.
void SkeletonExportPersons(benchmark::State& state) {
  MotionData person = BenchmarkTake();  // the frame arrays stay the benchmark's
  person.frameCount = kShortPersonFrames;
  const std::vector<MotionData> persons(static_cast<std::size_t>(state.range(0)), person);
  const std::string out = OutputPath("kinosdk_skeleton_persons.fbx");
  SkeletonFbxExportState exportState;
  double seconds = 0.0;
  for (auto _ : state) {
    const double s = ExportSeconds(persons, out, exportState);
    state.SetIterationTime(s);
    seconds += s;
  }
  std::filesystem::remove(out);
  const double perPerson =
      seconds / static_cast<double>(state.iterations()) / static_cast<double>(persons.size());
  ReportCopies(state, perPerson);
  state.counters["ms_per_person"] = perPerson * 1e3;
}

BENCHMARK(SkeletonExportPersons)
    ->RangeMultiplier(4)
    ->Range(1, 64)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
}  // namespace KSVodoRoviv::bench
