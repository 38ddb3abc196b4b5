// The unit itself, and the per-frame kinematics every later step leans on.

#include <chrono>

#include "budget.h"
#include "math/forward_kinematics.h"
#include "motiondata/records.h"

namespace KSVodoRoviv::bench {
namespace {

// Times CopyMotionData into a new, empty record on each pass. The copy_ms counter comes from the
// separate median measurement that the budgets divide by, so the two can differ.
void OneCopy(benchmark::State& state) {
  for (auto _ : state) {
    MotionData copy{};
    const auto start = std::chrono::steady_clock::now();
    CopyMotionData(&copy, &BenchmarkTake());
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    // Released after the time is recorded, so freeing is not part of the result.
    FreeMotionData(&copy);
  }
  state.counters["copy_ms"] = OneCopySeconds() * 1e3;
  constexpr double kBytesPerMegabyte = 1e6;
  state.counters["MB"] =
      BenchmarkTake().frameCount *
      static_cast<double>(sizeof(BodyFrame) + 2 * sizeof(HandFrame) + sizeof(FaceFrame)) /
      kBytesPerMegabyte;
}
BENCHMARK(OneCopy)->UseManualTime()->Unit(benchmark::kMillisecond);

// All iterations work on one private copy, made before the clock starts, so the shared take stays
// unchanged.
void ForwardKinematicsOfTheTake(benchmark::State& state) {
  MotionData take{};
  CopyMotionData(&take, &BenchmarkTake());
  double seconds = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    // The last argument is a frame index: 36,000 frames give 0 to 35,999.
    UpdateKinematics(&take, 0, take.frameCount - 1);
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(s);
    seconds += s;
  }
  FreeMotionData(&take);
  ReportCopies(state, seconds / static_cast<double>(state.iterations()));
}
BENCHMARK(ForwardKinematicsOfTheTake)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace KSVodoRoviv::bench

BENCHMARK_MAIN();
