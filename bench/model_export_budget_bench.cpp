// The model export against the budget: keying the benchmark take onto the
// humanoid of the tool samples (the rig built by the tests without them) may
// take at most 10 copies of the take, and the time grows with the frames.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "budget.h"
#include "export/fbx/model_fbx_export.h"

namespace KSVodoRoviv::bench {
namespace {

constexpr double kModelExportLimit = 10.0;

std::string HumanoidPath() {
  const char* folder = std::getenv("KINOSDK_FBX_SAMPLES");
  if (folder == nullptr) return {};
  const std::string path = std::string(folder) + "/maya_character_7500_binary.fbx";
  return std::filesystem::exists(path) ? path : std::string();
}

double ExportSeconds(const MotionData& take, const std::string& model, const std::string& out) {
  FbxModelExportState state;
  const std::string models[] = {model};
  const auto start = std::chrono::steady_clock::now();
  const int code = WriteMotionToModelFbx(out, std::span(&take, 1), models, 0, state);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (code != kModelFbxFinished) std::fprintf(stderr, "model export failed: %d\n", code);
  return seconds;
}

// state.range(0): the share of the take in percent.
void ModelExportBudget(benchmark::State& state) {
  const std::string model = HumanoidPath();
  if (model.empty()) {
    state.SkipWithError("KINOSDK_FBX_SAMPLES is not set: no humanoid to key onto");
    return;
  }
  MotionData take = BenchmarkTake();  // the frame arrays stay the benchmark's
  take.frameCount = static_cast<int>(static_cast<long>(take.frameCount) * state.range(0) / 100);
  const std::string out = (std::filesystem::temp_directory_path() / "kinosdk_model.fbx").string();
  double seconds = 0.0;
  for (auto _ : state) {
    const double s = ExportSeconds(take, model, out);
    state.SetIterationTime(s);
    seconds += s;
  }
  std::filesystem::remove(out);
  // The whole take against the budget; the parts show how the time grows.
  ReportBudget(state, seconds / static_cast<double>(state.iterations()),
               kModelExportLimit * static_cast<double>(state.range(0)) / 100.0);
}

BENCHMARK(ModelExportBudget)
    ->Arg(25)
    ->Arg(50)
    ->Arg(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace
}  // namespace KSVodoRoviv::bench
