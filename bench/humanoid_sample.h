#pragma once

// The humanoid of the tool samples that the model budgets key the benchmark
// take onto (the rig built by the tests without them).

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <thread>

#include "budget.h"
#include "export/fbx/model_fbx_export.h"

namespace KSVodoRoviv::bench {

// Empty when KINOSDK_FBX_SAMPLES is not set or does not hold it.
inline std::string HumanoidPath() {
  const char* folder = std::getenv("KINOSDK_FBX_SAMPLES");
  if (folder == nullptr) return {};
  const std::string path = std::string(folder) + "/maya_character_7500_binary.fbx";
  return std::filesystem::exists(path) ? path : std::string();
}

// A quarter, half and all of the take (state.range(0), in percent), each
// timed by hand twice.
inline void TakeShares(benchmark::internal::Benchmark* b) {
  b->Arg(25)->Arg(50)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
}

// The first state.range(0) percent of the benchmark take's frames (the
// frame arrays stay the benchmark's).
inline MotionData ShareOfTake(const benchmark::State& state) {
  MotionData take = BenchmarkTake();
  take.frameCount = static_cast<int>(static_cast<long>(take.frameCount) * state.range(0) / 100);
  return take;
}

struct ModelExportSeconds {
  double whole = -1.0;  // negative when the export failed
  double keying = 0.0;  // until the keys were made, before the file is written
};

// Keys the take onto the model and writes the binary file. The keys are
// made when the progress reaches its last step before the save, which a
// second thread watches for.
inline ModelExportSeconds KeyOntoModel(const MotionData& take, const std::string& model,
                                       const std::string& out) {
  constexpr float kKeyedFraction = 0.99f;
  FbxModelExportState state;
  const std::string models[] = {model};
  ModelExportSeconds seconds;
  std::atomic<bool> done{false};
  const auto start = std::chrono::steady_clock::now();
  const auto since = [&start] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  std::thread watch([&] {
    while (!done.load() && state.run.Peek().fraction < kKeyedFraction) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    seconds.keying = since();
  });
  const int code = WriteMotionToModelFbx(out, std::span(&take, 1), models, 0, state);
  const double whole = since();
  done.store(true);
  watch.join();
  if (code == kModelFbxFinished) {
    seconds.whole = whole;
  } else {
    std::fprintf(stderr, "model export failed: %d\n", code);
  }
  return seconds;
}

}  // namespace KSVodoRoviv::bench
