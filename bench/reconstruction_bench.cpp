// Budgets of the reconstruction pipelines, each on its own copy of the benchmark take.

#include <chrono>

#include "budget.h"
#include "motiondata/motion_data_state.h"
#include "motiondata/records.h"
#include "reconstruction/pipelines.h"

namespace KSVodoRoviv::bench {
namespace {

template <typename Pipeline>
void RunBudget(benchmark::State& state, double limit, Pipeline pipeline) {
  double seconds = 0.0;
  for (auto _ : state) {
    MotionData take{};
    CopyMotionData(&take, &BenchmarkTake());
    const auto start = std::chrono::steady_clock::now();
    pipeline(take);
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(s);
    seconds += s;
    FreeMotionData(&take);
  }
  ReportBudget(state, seconds / static_cast<double>(state.iterations()), limit);
}

MotionDataState& State() {
  static MotionDataState state;
  return state;
}

void DataRebuildBudget(benchmark::State& state) {
  RunBudget(state, 8.0, [](MotionData& md) { reconstruction::RebuildAll(State(), md); });
}
BENCHMARK(DataRebuildBudget)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

void MotionFIKDriveBudget(benchmark::State& state) {
  RunBudget(state, 12.0, [](MotionData& md) { reconstruction::FootIkDrive(md); });
}
BENCHMARK(MotionFIKDriveBudget)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

void DataRedirectBudget(benchmark::State& state) {
  RunBudget(state, 3.0, [](MotionData& md) {
    double larger[23][3];
    for (int j = 0; j < 23; ++j) {
      for (int c = 0; c < 3; ++c) larger[j][c] = 1.25 * md.bodyRefPos[j][c];
    }
    reconstruction::RedirectMotion(State(), md, {larger, md.rightHandRefPos, md.leftHandRefPos});
  });
}
BENCHMARK(DataRedirectBudget)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void MotionDriveBudget(benchmark::State& state) {
  RunBudget(state, 1.0, [](MotionData& md) { reconstruction::DriveMotion(md); });
}
BENCHMARK(MotionDriveBudget)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace KSVodoRoviv::bench
