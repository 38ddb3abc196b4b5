// The model export against the budget: keying the benchmark take onto the
// humanoid of the tool samples (the rig built by the tests without them) may
// take at most 10 copies of the take, and the time grows with the frames.

#include <filesystem>
#include <string>

#include "budget.h"
#include "humanoid_sample.h"

namespace KSVodoRoviv::bench {
namespace {

constexpr double kModelExportLimit = 10.0;

void ModelExportBudget(benchmark::State& state) {
  const std::string model = HumanoidPath();
  if (model.empty()) {
    state.SkipWithError("KINOSDK_FBX_SAMPLES is not set: no humanoid to key onto");
    return;
  }
  const MotionData take = ShareOfTake(state);
  const std::string out = OutputPath("kinosdk_model.fbx");
  double seconds = 0.0, keying = 0.0;
  for (auto _ : state) {
    const ModelExportSeconds s = KeyOntoModel(take, model, out);
    if (s.whole < 0.0) {
      state.SkipWithError("the model export failed");
      break;
    }
    state.SetIterationTime(s.whole);
    seconds += s.whole;
    keying += s.keying;
  }
  std::filesystem::remove(out);
  if (state.error_occurred()) return;
  const double iterations = static_cast<double>(state.iterations());
  ReportShareOfBudget(state, seconds / iterations, kModelExportLimit);
  // The share before the file is written.
  state.counters["keying_copies"] = keying / iterations / OneCopySeconds();
}

BENCHMARK(ModelExportBudget)->Apply(TakeShares);

}  // namespace
}  // namespace KSVodoRoviv::bench
