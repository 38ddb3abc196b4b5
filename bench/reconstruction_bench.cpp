// Budgets of the reconstruction pipelines, each on its own copy of the benchmark take.

#include "budget.h"
#include "motiondata/motion_data_state.h"
#include "motiondata/records.h"
#include "reconstruction/pipelines.h"

namespace KSVodoRoviv::bench {
namespace {

// The retargeting budget's target: the take's own skeleton a quarter larger.
constexpr double kTargetScale = 1.25;

// Built on the first call and kept until the process ends. The rebuild and redirect budgets share
// this one object, so whatever one run leaves in it the next run meets, although each run gets a
// fresh take.
MotionDataState& State() {
  static MotionDataState state;
  return state;
}

void DataRebuildBudget(benchmark::State& state) {
  TimeOnTakeCopies(state, 8.0, [](MotionData& md) { reconstruction::RebuildAll(State(), md); });
}
// With manual time the library reports only durations handed to it through SetIterationTime, so
// the timing has to come from TimeOnTakeCopies. The fixed count replaces the library's own search
// for an iteration count.
BENCHMARK(DataRebuildBudget)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

void MotionFIKDriveBudget(benchmark::State& state) {
  TimeOnTakeCopies(state, 12.0, [](MotionData& md) { reconstruction::FootIkDrive(md); });
}
BENCHMARK(MotionFIKDriveBudget)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

void DataRedirectBudget(benchmark::State& state) {
  TimeOnTakeCopies(state, 3.0, [](MotionData& md) {
    double larger[KINOVAR_BODY_JOINTS][3];
    for (int j = 0; j < KINOVAR_BODY_JOINTS; ++j) {
      for (int c = 0; c < 3; ++c) larger[j][c] = kTargetScale * md.bodyRefPos[j][c];
    }
    // Only the body grows, about the origin: a joint at height 0.8 goes to 1.0. The hand targets
    // stay at the take's own size.
    reconstruction::RedirectMotion(State(), md, {larger, md.rightHandRefPos, md.leftHandRefPos});
  });
}
BENCHMARK(DataRedirectBudget)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void MotionDriveBudget(benchmark::State& state) {
  TimeOnTakeCopies(state, 1.0, [](MotionData& md) { reconstruction::DriveMotion(md); });
}
BENCHMARK(MotionDriveBudget)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace KSVodoRoviv::bench
