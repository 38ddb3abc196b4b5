#pragma once

#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "fbxio/scene.h"
#include "kinovar/kinovar.h"
#include "motiondata/records.h"

// FBX contexts: a manager that owns the scenes made in it, and the scene an
// export builds or an import reads into. The exports and the import keep one
// context each in their process-wide state and use it on the caller's thread
// while they hold their kind's claim.
namespace KSVodoRoviv {

inline constexpr std::string_view kExportSceneName = "KESTOR Scene";
inline constexpr std::string_view kInfoSceneName = "My Scene";

// Owns every scene created in it; destroying the manager destroys them, so a
// scene pointer handed out lives exactly as long as its manager.
class FbxManager {
 public:
  FbxManager() = default;
  FbxManager(const FbxManager&) = delete;
  FbxManager& operator=(const FbxManager&) = delete;

  // A new empty scene of that name; null when it cannot be made.
  fbx::Scene* CreateScene(std::string_view name);

 private:
  std::vector<std::unique_ptr<fbx::Scene>> scenes_;
};

// Makes a new context into the two pointers. Refused (false, nothing made)
// while either pointer is still set. When only the scene cannot be made, the
// manager stays in its pointer and the scene pointer stays null.
bool CreateFbxSession(std::unique_ptr<FbxManager>& manager, fbx::Scene*& scene);

// The context of the motion-information reader: a new manager replaces the
// one in `manager` (destroying it and its scenes) and its scene goes into
// `scene`. False when either cannot be made.
bool CreateInfoFbxSession(std::unique_ptr<FbxManager>& manager, fbx::Scene*& scene);

// The time mode of a frame rate: 30, 60, 72, 96, 100 and 120 frames a second
// (each matched within 1e-6) have modes of their own; any other rate, NaN
// included, gives the 60 frames mode.
int FrameRateToTimeMode(double framesPerSecond);

// Whether a take's frequency gives its frames a time: a finite number above 0.
inline bool HasUsableFrequency(const MotionData& take) { return IsUsableFrequency(take.frequency); }

// The time mode of a scene that holds these persons: that of the largest whole
// number of frames a second of any of them (a frequency that is no number, or
// not above 0, counts as none).
int SceneTimeMode(std::span<const MotionData> persons);

}  // namespace KSVodoRoviv
