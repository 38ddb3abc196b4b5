// Budgets of the pose edits an editor calls on every slider movement.

#include <chrono>

#include "budget.h"
#include "motiondata/motion_data_state.h"
#include "motiondata/records.h"
#include "poseedit/multi_frame_key_pose.h"
#include "poseedit/single_frame_pose.h"

namespace KSVodoRoviv::bench {
namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The first `frames` frames of the benchmark take.
MotionData TakeOf(int frames) {
  MotionData take{};
  CopyMotionData(&take, &BenchmarkTake());
  take.frameCount = frames;
  return take;
}

const poseedit::PoseEdit kSpineTurn{1, 9, {0.001, 0.0, 0.0}, {0.0, 0.5, 0.2}};

// One edit of a frame in the middle of the take, with its followers.
double SecondsPerSingleframePose(MotionData& take, EulerAccumulators& angles, int calls) {
  const auto start = Clock::now();
  for (int i = 0; i < calls; ++i) {
    poseedit::EditSingleFramePose(take, angles, static_cast<std::uint32_t>(take.frameCount / 2),
                                  kSpineTurn, i == 0);
  }
  return SecondsSince(start) / calls;
}

// As fast in a take of 36,000 frames as in one of 360.
void SingleframePoseLongAgainstShortTake(benchmark::State& state) {
  constexpr int kCalls = 2000;
  MotionData shortTake = TakeOf(360);
  MotionData longTake = TakeOf(BenchmarkTake().frameCount);
  EulerAccumulators angles{};
  double shortSeconds = 0.0, longSeconds = 0.0;
  for (auto _ : state) {
    const double s = SecondsPerSingleframePose(shortTake, angles, kCalls);
    const double l = SecondsPerSingleframePose(longTake, angles, kCalls);
    state.SetIterationTime(l);
    shortSeconds += s;
    longSeconds += l;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["short_us"] = shortSeconds / n * 1e6;
  state.counters["long_us"] = longSeconds / n * 1e6;
  state.counters["ratio"] = longSeconds / shortSeconds;
  state.counters["limit"] = 2.0;
  state.counters["within"] = longSeconds / shortSeconds <= 2.0 ? 1.0 : 0.0;
  FreeMotionData(&shortTake);
  FreeMotionData(&longTake);
}
BENCHMARK(SingleframePoseLongAgainstShortTake)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(20);

// Times one call per iteration on a source that every call leaves as it found
// it (at unit length) and a destination that every call replaces.
template <typename Call>
void RunBudget(benchmark::State& state, double limitInCopies, Call call) {
  MotionData source{}, destination{};
  CopyMotionData(&source, &BenchmarkTake());
  double seconds = 0.0;
  for (auto _ : state) {
    const auto start = Clock::now();
    call(source, destination);
    const double s = SecondsSince(start);
    state.SetIterationTime(s);
    seconds += s;
  }
  ReportBudget(state, seconds / static_cast<double>(state.iterations()), limitInCopies);
  FreeMotionData(&source);
  FreeMotionData(&destination);
}

void SingleframeKeyPoseBudget(benchmark::State& state) {
  RunBudget(state, 1.5, [](MotionData& source, MotionData& destination) {
    poseedit::EditSingleFrameKeyPose(source, destination, 18000, kSpineTurn);
  });
}
BENCHMARK(SingleframeKeyPoseBudget)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// A key over 1,000 frames of the benchmark take, its offset carried to the end.
void MultiframeKeyPoseBudget(benchmark::State& state, const poseedit::PoseEdit& edit) {
  const std::int32_t frames[] = {10000, 10300, 10500, 10700, 10999};
  RunBudget(state, 3.0, [&](MotionData& source, MotionData& destination) {
    poseedit::EditMultiFrameKeyPose(source, destination, edit, frames, true);
  });
}
BENCHMARK_CAPTURE(MultiframeKeyPoseBudget, TurnWithFollowers,
                  poseedit::PoseEdit{1, 9, {}, {0.0, 20.0, 10.0}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(MultiframeKeyPoseBudget, MoveRoot, poseedit::PoseEdit{1, 0, {0.2, 0.1, 0.05}, {}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
}  // namespace KSVodoRoviv::bench
