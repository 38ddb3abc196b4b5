// The extraction against the budget: opening a file that holds the benchmark
// take keyed onto the humanoid of the tool samples, listing it and extracting
// the take again may take at most 10 copies of the take, and the time grows
// with the frames. The file is written once per share, outside the timing.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "budget.h"
#include "export/fbx/fbx_import_state.h"
#include "export/fbx/motion_extraction.h"
#include "humanoid_sample.h"
#include "motiondata/records.h"

namespace KSVodoRoviv::bench {
namespace {

constexpr double kExtractionLimit = 10.0;

// Lists the file, keeps the stack and model the listing chose, and extracts
// every listed model. Returns the seconds taken; the frame count of the first
// record lands in `frames` (0 when anything failed).
double ExtractSeconds(const std::string& path, std::int64_t& frames) {
  FbxImportState state;
  std::vector<MotionData> records;
  frames = 0;
  const auto start = std::chrono::steady_clock::now();
  char* stacks = nullptr;
  char* models = nullptr;
  std::uint32_t stacksLength = 0, modelsLength = 0, modelCount = 0;
  std::int32_t stackCount = 0;
  int code = ReadFbxMotionInfo(state, path, &stacks, &stacksLength, &stackCount, &models,
                               &modelsLength, &modelCount);
  if (code == kImportDone) {
    records.resize(modelCount);
    code = ExtractFbxMotion(state, records.data());
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (code != kImportDone) {
    std::fprintf(stderr, "extraction failed: %d\n", code);
  } else if (!records.empty()) {
    frames = records.front().frameCount;
  }
  for (MotionData& r : records) FreeMotionData(&r);
  return seconds;
}

void FbxExtractionBudget(benchmark::State& state) {
  const std::string model = HumanoidPath();
  if (model.empty()) {
    state.SkipWithError("KINOSDK_FBX_SAMPLES is not set: no humanoid to key onto");
    return;
  }
  const MotionData take = ShareOfTake(state);
  const std::string path = OutputPath("kinosdk_extraction.fbx");
  if (KeyOntoModel(take, model, path).whole < 0.0) {
    state.SkipWithError("the keyed humanoid could not be written");
    return;
  }
  double seconds = 0.0;
  std::int64_t frames = 0;
  for (auto _ : state) {
    const double s = ExtractSeconds(path, frames);
    state.SetIterationTime(s);
    seconds += s;
  }
  std::filesystem::remove(path);
  // The file holds the initial pose as its first key, then one key per frame.
  if (frames < take.frameCount) {
    state.SkipWithError("the extraction did not give the take's frames back");
    return;
  }
  state.counters["frames"] = static_cast<double>(frames);
  ReportShareOfBudget(state, seconds / static_cast<double>(state.iterations()), kExtractionLimit);
}

BENCHMARK(FbxExtractionBudget)->Apply(TakeShares);

}  // namespace
}  // namespace KSVodoRoviv::bench
