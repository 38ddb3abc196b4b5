// The binary skeleton export against the budget: writing the benchmark take
// (body, both hands, face) to a binary FBX file may take at most 8 copies of
// the take, and the time grows linearly with the frames.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "budget.h"
#include "export/fbx/skeleton_fbx_export.h"
#include "fbxio/writers.h"

namespace KSVodoRoviv::bench {
namespace {

constexpr double kSkeletonExportLimit = 8.0;

double ExportSeconds(const MotionData& take, const std::string& out,
                     SkeletonFbxExportState& state) {
  const auto start = std::chrono::steady_clock::now();
  const int code = WriteSkeletonFbx(out, std::span(&take, 1), fbx::kNativeWriter, state);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (code != kSkeletonFbxFinished) std::fprintf(stderr, "skeleton export failed: %d\n", code);
  return seconds;
}

// state.range(0): the share of the take in percent.
void SkeletonExportBudget(benchmark::State& state) {
  MotionData take = BenchmarkTake();  // the frame arrays stay the benchmark's
  take.frameCount = static_cast<int>(static_cast<long>(take.frameCount) * state.range(0) / 100);
  const std::string out =
      (std::filesystem::temp_directory_path() / "kinosdk_skeleton.fbx").string();
  SkeletonFbxExportState exportState;
  double seconds = 0.0;
  for (auto _ : state) {
    const double s = ExportSeconds(take, out, exportState);
    state.SetIterationTime(s);
    seconds += s;
  }
  std::filesystem::remove(out);
  // The whole take against the budget; the parts show how the time grows.
  ReportBudget(state, seconds / static_cast<double>(state.iterations()),
               kSkeletonExportLimit * static_cast<double>(state.range(0)) / 100.0);
}

BENCHMARK(SkeletonExportBudget)
    ->Arg(25)
    ->Arg(50)
    ->Arg(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
}  // namespace KSVodoRoviv::bench
