// Budgets of the motion-data files and the take operations, in copies of the
// benchmark take.

#include <string>

#include "budget.h"
#include "motiondata/motion_data_state.h"
#include "motiondata/motion_file_reader.h"
#include "motiondata/motion_file_saver.h"
#include "motiondata/records.h"
#include "motiondata/take_cut.h"
#include "motiondata/take_resample.h"

namespace KSVodoRoviv::bench {
namespace {

// TimeOnTakeCopies with a library state of the benchmark's own, handed to
// both steps.
template <typename Prepare, typename Step>
void RunBudget(benchmark::State& state, double limit, Prepare&& prepare, Step&& step) {
  MotionDataState library;
  TimeOnTakeCopies(
      state, limit, [&](MotionData& take) { prepare(library, take); },
      [&](MotionData& take) { step(library, take); });
}

void Untouched(MotionDataState&, MotionData&) {}

// Frames stamped at the take's own rate, so that a load rebuilds the time grid.
void SaveTimed(MotionDataState& library, MotionData& take) {
  for (int f = 0; f < take.frameCount; ++f) {
    take.body[f].timestamp = 1000 + static_cast<std::uint32_t>(f * 1000.0 / take.frequency);
  }
  SaveMotionFile(library, take, OutputPath("kinosdk_bench_timed.md"), "SaveMD");
}

void SaveUntimed(MotionDataState& library, MotionData& take) {
  SaveMotionFile(library, take, OutputPath("kinosdk_bench.md"), "SaveMD");
}

// Loads into the take, emptied before the timing; its new arrays are released after it.
void Load(MotionDataState& library, MotionData& take, const char* name) {
  LoadMotionFile(library, OutputPath(name), &take, "LoadMD");
}

template <typename Save>
auto SavedAndEmptied(Save save) {
  return [save](MotionDataState& library, MotionData& take) {
    save(library, take);
    FreeMotionData(&take);
  };
}

void SaveMDBudget(benchmark::State& state) { RunBudget(state, 1.0, Untouched, SaveUntimed); }
BENCHMARK(SaveMDBudget)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void LoadMDBudget(benchmark::State& state) {
  RunBudget(
      state, 2.0, SavedAndEmptied(SaveUntimed),
      [](MotionDataState& library, MotionData& take) { Load(library, take, "kinosdk_bench.md"); });
}
BENCHMARK(LoadMDBudget)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void LoadMDWithTimeGridBudget(benchmark::State& state) {
  RunBudget(state, 4.0, SavedAndEmptied(SaveTimed), [](MotionDataState& library, MotionData& take) {
    Load(library, take, "kinosdk_bench_timed.md");
  });
}
BENCHMARK(LoadMDWithTimeGridBudget)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void SetFrequencySameRateBudget(benchmark::State& state) {
  RunBudget(state, 3.0, Untouched, [](MotionDataState& library, MotionData& take) {
    ResampleMotionData(library, &take, take.frequency, "SetFrequency");
  });
}
BENCHMARK(SetFrequencySameRateBudget)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void CutMDWholeBudget(benchmark::State& state) {
  RunBudget(state, 1.2, Untouched, [](MotionDataState& library, MotionData& take) {
    CutMotionData(library, &take, 0, take.frameCount - 1);
  });
}
BENCHMARK(CutMDWholeBudget)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace KSVodoRoviv::bench
