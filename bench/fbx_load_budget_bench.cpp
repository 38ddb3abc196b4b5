// Loading FBX files against Assimp: reading every FBX file of the sample
// folder into a scene may take at most a fifth of the time Assimp needs to
// import the same files. For both, loading is reading the file and parsing
// it into a scene: for us the scene load that the import starts from, for
// Assimp ReadFile without post-processing.

#include <assimp/scene.h>

#include <algorithm>
#include <assimp/Importer.hpp>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "budget.h"
#include "fbxio/scene.h"

namespace KSVodoRoviv::bench {
namespace {

constexpr double kLoadLimit = 0.2;

std::vector<std::string> SampleFiles() {
  std::vector<std::string> files;
  const char* folder = std::getenv("KINOSDK_FBX_SAMPLES");
  if (folder == nullptr || !std::filesystem::is_directory(folder)) return files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::string extension = entry.path().extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (entry.is_regular_file() && extension == ".fbx") files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Both loaders keep their scene until the clock has stopped, so that its
// release is not counted either.
double OurSeconds(const std::vector<std::string>& files, bool& allLoaded) {
  std::vector<fbx::Scene> scenes(files.size());
  const auto start = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::string error;
    if (!fbx::Scene::Load(files[i], scenes[i], error)) {
      std::fprintf(stderr, "%s: %s\n", files[i].c_str(), error.c_str());
      allLoaded = false;
    }
  }
  return Seconds(start);
}

double AssimpSeconds(const std::vector<std::string>& files, bool& allLoaded) {
  std::vector<Assimp::Importer> importers(files.size());
  const auto start = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (importers[i].ReadFile(files[i], 0) == nullptr) {
      std::fprintf(stderr, "%s: Assimp: %s\n", files[i].c_str(), importers[i].GetErrorString());
      allLoaded = false;
    }
  }
  return Seconds(start);
}

void FbxLoadAgainstAssimp(benchmark::State& state) {
  const std::vector<std::string> files = SampleFiles();
  if (files.empty()) {
    state.SkipWithError("KINOSDK_FBX_SAMPLES is not set or holds no FBX files");
    return;
  }
  bool allLoaded = true;
  // One load by each before the clock runs, so that neither pays for reading
  // the files from the disk into the system's cache.
  OurSeconds(files, allLoaded);
  AssimpSeconds(files, allLoaded);
  double ours = 0.0, assimp = 0.0;
  for (auto _ : state) {
    const double s = OurSeconds(files, allLoaded);
    state.SetIterationTime(s);
    ours += s;
    assimp += AssimpSeconds(files, allLoaded);
  }
  if (!allLoaded) {
    state.SkipWithError("a sample file did not load");
    return;
  }
  const double ratio = ours / assimp;
  state.counters["files"] = static_cast<double>(files.size());
  state.counters["of_assimp"] = ratio;
  state.counters["limit"] = kLoadLimit;
  state.counters["within"] = ratio <= kLoadLimit ? 1.0 : 0.0;
}
BENCHMARK(FbxLoadAgainstAssimp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace KSVodoRoviv::bench
