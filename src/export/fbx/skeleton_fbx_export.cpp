#include "export/fbx/skeleton_fbx_export.h"

#include <algorithm>

#include "export/fbx/fbx_scene_io.h"
#include "export/fbx/fbx_session.h"
#include "fbxio/animation.h"
#include "fbxio/fbx_time.h"
#include "fbxio/scene_settings.h"

namespace KSVodoRoviv {

namespace {

constexpr double kCentimetres = 1.0;  // unit scale factor of the file: centimetres
// Shares of one person's part of the progress.
constexpr double kNodesShare = 0.01;
constexpr double kFramesShare = 0.495;
constexpr double kKeysShare = 0.495;

// The timeline runs from 0 to the frame of the largest frame count in the
// scene's mode, and on to the last key of any person keyed at its own rate.
std::int64_t TimelineStop(std::span<const MotionData> persons, double sceneRate) {
  int frames = 0;
  std::int64_t stop = 0;
  for (const MotionData& p : persons) {
    const int n = std::max(0, p.frameCount);
    frames = std::max(frames, n);
    stop = std::max(stop, fbx::FrameToTicks(n, KeyRate(p.frequency)));
  }
  return std::max(stop, fbx::FrameToTicks(frames, sceneRate));
}

// The stack and layer every person is keyed in, in a centimetre scene.
void PrepareScene(SkeletonFbxExportState& state) {
  fbx::Scene& scene = *state.scene;
  state.stack = &fbx::CreateStack(scene, kSkeletonStackName);
  state.layer = &fbx::CreateLayer(scene, kSkeletonLayerName);
  fbx::AddLayer(scene, *state.stack, *state.layer);
  fbx::SetCurrentStack(scene, state.stack);
  fbx::ConvertUnits(scene, kCentimetres);
}

void SetSceneTiming(fbx::Scene& scene, std::span<const MotionData> persons) {
  const int mode = SceneTimeMode(persons);
  fbx::SetTimeMode(scene, mode);
  fbx::SetTimeSpan(scene, 0, TimelineStop(persons, fbx::FrameRateOf(mode)));
}

// A new context in place of the last export's, whose nodes go with it.
bool NewContext(SkeletonFbxExportState& state) {
  state.bodyNodes.fill(nullptr);
  state.rightHandNodes.fill(nullptr);
  state.leftHandNodes.fill(nullptr);
  state.stack = nullptr;
  state.layer = nullptr;
  state.scene = nullptr;
  state.manager.reset();
  return CreateFbxSession(state.manager, state.scene);
}

int Fail(ExportRunState& run, int code) {
  run.PublishStage(ExportStage::Failed);
  return code;
}

int Export(const std::string& utf8Path, std::span<const MotionData> persons, int writerFormat,
           SkeletonFbxExportState& state, std::string* saveReason) {
  ExportRunState& run = state.run;
  if (!NewContext(state)) return Fail(run, kSkeletonFbxNoSession);
  PrepareScene(state);
  run.Publish(ExportStage::Preparing, 0.0f);
  SetSceneTiming(*state.scene, persons);
  run.Publish(ExportStage::Working, 0.0f);

  const double count = static_cast<double>(persons.size());
  double fraction = 0.0;
  for (std::size_t i = 0; i < persons.size(); ++i) {
    if (!run.Running()) return Fail(run, kSkeletonFbxBusyOrCancelled);
    const MotionData& person = persons[i];
    const std::string rootName = ReferenceRootName(static_cast<int>(i));
    if (!CreateSkeletonNodes(state, person, rootName)) {
      return Fail(run, kSkeletonFbxSkeletonFailed);
    }
    AddRestPose(state, rootName);
    fraction += kNodesShare / count;
    run.PublishFraction(CappedFraction(fraction));
    const float framesStart = CappedFraction(fraction);
    const float keysStart = CappedFraction(fraction + kFramesShare / count);
    const int lastFrame = std::max(0, person.frameCount) - 1;
    ComputeSkeletonFrames(state, person, 0, lastFrame, {framesStart, keysStart});
    WriteSkeletonKeys(state, person.frequency,
                      {keysStart, CappedFraction(fraction + (kFramesShare + kKeysShare) / count)});
    fraction = static_cast<double>(i + 1) / count;
    run.PublishFraction(CappedFraction(fraction));
  }

  if (!SaveFbxScene(state.manager.get(), state.scene, utf8Path, writerFormat, saveReason)) {
    return Fail(run, kSkeletonFbxNotWritten);
  }
  run.Publish(ExportStage::Finished, 1.0f);
  return kSkeletonFbxFinished;
}

}  // namespace

std::string ReferenceRootName(int person) {
  std::string name(kReferenceRootName);
  if (person > 0) name += "(" + std::to_string(person) + ")";
  return name;
}

int WriteSkeletonFbx(const std::string& utf8Path, std::span<const MotionData> persons,
                     int writerFormat, SkeletonFbxExportState& state, std::string* saveReason) {
  ExportClaim claim(state.run, /*report=*/true);
  if (!claim.claimed()) return kSkeletonFbxBusyOrCancelled;
  state.run.Publish(ExportStage::Started, 0.0f);
  try {
    return Export(utf8Path, persons, writerFormat, state, saveReason);
  } catch (...) {
    // Seen as failed before the claim is given up; the export reports the cause.
    Fail(state.run, kSkeletonFbxNotWritten);
    throw;
  }
}

}  // namespace KSVodoRoviv
