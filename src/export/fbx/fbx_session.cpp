/*
 * Makes the manager and scene that an export or import works in, and picks a scene's time mode
 * from frame rates. Scenes are owned by their FbxManager, while callers hold plain pointers that
 * end with it. A failed allocation comes back as a null pointer or false. SceneTimeMode reduces
 * several takes to one rate and lets FrameRateToTimeMode match it.
 */
#include "export/fbx/fbx_session.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>

#include "fbxio/fbx_time.h"

namespace KSVodoRoviv {

namespace {

struct RateMode {
  double framesPerSecond;
  fbx::TimeMode mode;
};

// Tested in this order; the first within kRateTolerance wins.
constexpr std::array<RateMode, 6> kRateModes = {{
    {30.0, fbx::TimeMode::Frames30},
    {60.0, fbx::TimeMode::Frames60},
    {72.0, fbx::TimeMode::Frames72},
    {96.0, fbx::TimeMode::Frames96},
    {100.0, fbx::TimeMode::Frames100},
    {120.0, fbx::TimeMode::Frames120},
}};
constexpr double kRateTolerance = 1e-6;
constexpr fbx::TimeMode kOtherRateMode = fbx::TimeMode::Frames60;

// A manager whose making failed leaves its pointer null.
std::unique_ptr<FbxManager> NewManager() {
  try {
    return std::make_unique<FbxManager>();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

fbx::Scene* FbxManager::CreateScene(std::string_view name) {
  try {
    auto scene = std::make_unique<fbx::Scene>();
    scene->sceneName = name;
    scenes_.push_back(std::move(scene));
    // Growing the vector moves the owning pointers, not the scenes, so pointers handed out earlier
    // stay valid.
    return scenes_.back().get();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

bool CreateFbxSession(std::unique_ptr<FbxManager>& manager, fbx::Scene*& scene) {
  if (manager != nullptr || scene != nullptr) return false;
  manager = NewManager();
  if (manager == nullptr) return false;
  scene = manager->CreateScene(kExportSceneName);
  // After a failure here the manager is still set, so the next call refuses until the caller
  // resets it.
  return scene != nullptr;
}

bool CreateInfoFbxSession(std::unique_ptr<FbxManager>& manager, fbx::Scene*& scene) {
  scene = nullptr;  // it belonged to the manager about to be replaced
  manager = NewManager();
  if (manager == nullptr) return false;
  scene = manager->CreateScene(kInfoSceneName);
  return scene != nullptr;
}

int FrameRateToTimeMode(double framesPerSecond) {
  for (const RateMode& r : kRateModes) {
    if (std::abs(framesPerSecond - r.framesPerSecond) < kRateTolerance) {
      return static_cast<int>(r.mode);
    }
  }
  return static_cast<int>(kOtherRateMode);
}

int SceneTimeMode(std::span<const MotionData> persons) {
  double rate = 0.0;
  for (const MotionData& p : persons) {
    // Truncation comes before matching: 30.5 counts as 30 and gets that mode, while 29.97 becomes
    // 29, matches no entry and gets the 60 frames mode.
    if (HasUsableFrequency(p)) rate = std::max(rate, std::trunc(p.frequency));
  }
  return FrameRateToTimeMode(rate);
}

}  // namespace KSVodoRoviv
