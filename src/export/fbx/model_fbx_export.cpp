#include "export/fbx/model_fbx_export.h"

#include <algorithm>

#include "export/fbx/fbx_scene_io.h"
#include "export/fbx/fbx_session.h"
#include "fbxio/animation.h"
#include "fbxio/fbx_time.h"
#include "fbxio/scene_merge.h"
#include "fbxio/scene_nodes.h"
#include "fbxio/scene_settings.h"

namespace KSVodoRoviv {

namespace {

constexpr float kPreparedFraction = 0.01f;
constexpr double kFrameShare = 0.99;  // of the progress, for the frames and models together
constexpr double kCentimetres = 1.0;  // unit scale factor of the export scene and models
// A toe below the floor, or far under the foot, lifts the model by this share
// of the foot's height above the toe.
constexpr double kToeLiftShare = 0.1;

struct Side {
  HandFrame* MotionData::*track;
  Joint wrist;
  int firstSlot;
};
constexpr Side kSides[2] = {{&MotionData::rightHand, Joint::RightHand, kRightHandFirstSlot},
                            {&MotionData::leftHand, Joint::LeftHand, kLeftHandFirstSlot}};

int Frames(const MotionData& p) { return std::max(0, p.frameCount); }

// Keys per second of a person: one key per kept frame.
double KeyRate(const MotionData& p, std::uint32_t framesBetween) {
  return p.frequency / (static_cast<double>(framesBetween) + 1.0);
}

// Keyed frames besides the initial pose: frame f is keyed when f + 1 is a
// multiple of framesBetween + 1.
std::int64_t KeyedFrames(const MotionData& p, std::uint32_t framesBetween) {
  return static_cast<std::int64_t>(Frames(p)) / (static_cast<std::int64_t>(framesBetween) + 1);
}

// From frame 0 to the largest frame count in the scene's mode, and on to the
// last key of a person whose keys run longer.
std::int64_t TimelineStop(std::span<const MotionData> persons, double sceneRate,
                          std::uint32_t framesBetween) {
  int frames = 0;
  std::int64_t stop = 0;
  for (const MotionData& p : persons) {
    frames = std::max(frames, Frames(p));
    if (Frames(p) > 0) {
      stop = std::max(stop, fbx::FrameToTicks(static_cast<double>(KeyedFrames(p, framesBetween)),
                                              KeyRate(p, framesBetween)));
    }
  }
  return std::max(stop, fbx::FrameToTicks(frames, sceneRate));
}

void PrepareExportScene(fbx::Scene& scene, std::span<const MotionData> persons,
                        std::uint32_t framesBetween) {
  fbx::Object& stack = fbx::CreateStack(scene, kModelStackName);
  fbx::Object& layer = fbx::CreateLayer(scene, kModelLayerName);
  fbx::AddLayer(scene, stack, layer);
  fbx::ConvertUnits(scene, kCentimetres);
  const int mode = SceneTimeMode(persons);
  fbx::SetTimeMode(scene, mode);
  fbx::SetTimeSpan(scene, 0, TimelineStop(persons, fbx::FrameRateOf(mode), framesBetween));
}

// The file declares the axes its data stand in: those of the first model,
// merged as it is. A later model of other axes is turned into them, as tools
// convert a scene; the keys follow, as the axis codes are found afterwards in
// the export scene. (A model of the other handedness cannot be turned into
// them: it keeps its side axis reversed.)
void BringIntoExportAxes(fbx::Scene& exportScene, fbx::Scene& modelScene, bool firstModel) {
  if (firstModel) {
    fbx::SetAxes(exportScene, fbx::AxesOf(modelScene));
  } else {
    fbx::ConvertAxes(modelScene, fbx::AxesOf(exportScene));
  }
}

ModelPose InitialPose(const Vec3& root) {
  ModelPose pose;
  pose.root = root;
  pose.slots.fill(kIdentityQuat);
  return pose;
}

int Fail(ExportRunState& run, int code, std::string* reason, std::string_view why) {
  run.PublishStage(ExportStage::Failed);
  if (reason != nullptr) *reason = why;
  return code;
}

// The context of one export goes when the export does, however it ends.
class SessionRelease {
 public:
  explicit SessionRelease(FbxModelExportState& state) : state_(state) {}
  SessionRelease(const SessionRelease&) = delete;
  SessionRelease& operator=(const SessionRelease&) = delete;
  ~SessionRelease() {
    // The node context keeps its pose, but nothing that pointed into the scene.
    state_.nodes.usedNodes.fill(nullptr);
    state_.nodes.faceLinks.clear();
    state_.nodes.scene = nullptr;
    state_.scene = nullptr;
    state_.manager.reset();
  }

 private:
  FbxModelExportState& state_;
};

class Exporter {
 public:
  Exporter(FbxModelExportState& state, std::span<const MotionData> persons, std::string* reason)
      : state_(state), run_(state.run), persons_(persons), reason_(reason) {
    total_ = static_cast<double>(persons.size());
    for (const MotionData& p : persons) total_ += Frames(p);
  }

  int Run(const std::string& utf8Path, std::span<const std::string> modelPaths, int writerFormat) {
    for (std::size_t i = 0; i < persons_.size(); ++i) {
      if (Frames(persons_[i]) > 0 && !HasUsableFrequency(persons_[i])) {
        return Fail(run_, kModelFbxNotWritten, reason_,
                    "person " + std::to_string(i) + " has frames but no frequency above 0");
      }
    }
    state_.scene = nullptr;
    state_.manager.reset();
    if (!CreateFbxSession(state_.manager, state_.scene)) {
      return Fail(run_, kModelFbxNoSession, reason_, "no FBX context could be made");
    }
    const WriteSettingsValues& settings = state_.settings.active();
    framesBetween_ = settings.framesBetweenTwoExportFrames;
    choice_ = StackChoiceOf(settings.usedAnimStack);
    PrepareExportScene(*state_.scene, persons_, framesBetween_);
    run_.Publish(ExportStage::Preparing, kPreparedFraction);

    for (std::size_t i = 0; i < persons_.size(); ++i) {
      if (const int code = ExportPerson(i, modelPaths); code != kModelFbxFinished) return code;
    }
    std::string saveReason;
    if (!SaveFbxScene(state_.manager.get(), state_.scene, utf8Path, writerFormat, &saveReason)) {
      return Fail(run_, kModelFbxNotWritten, reason_, saveReason);
    }
    run_.Publish(ExportStage::Finished, 1.0f);
    return kModelFbxFinished;
  }

 private:
  int ExportPerson(std::size_t i, std::span<const std::string> modelPaths) {
    fbx::Scene& exportScene = *state_.scene;
    fbx::Scene* modelScene = state_.manager->CreateScene(kExportSceneName);
    if (modelScene == nullptr) {
      return Fail(run_, kModelFbxNoModelScene, reason_, "no scene for a model could be made");
    }
    if (i >= modelPaths.size()) {
      return Fail(run_, kModelFbxModelNotLoaded, reason_,
                  "no model path for person " + std::to_string(i));
    }
    if (!LoadFbxScene(*modelScene, modelPaths[i])) {
      return Fail(run_, kModelFbxModelNotLoaded, reason_,
                  "the model file could not be read: " + modelPaths[i]);
    }
    fbx::ConvertUnits(*modelScene, kCentimetres);
    BringIntoExportAxes(exportScene, *modelScene, i == 0);
    fbx::Object& reference = MergeModelScene(exportScene, *modelScene);
    GetUsedNodes(state_.nodes, exportScene, &reference);
    done_ += 1.0;
    run_.Publish(ExportStage::Working, CappedFraction(done_ / total_, kPreparedFraction));

    fbx::Object& layer = ChooseAnimStackAndLayer(exportScene, choice_);
    state_.modelInitialRoot = ModelInitialRoot(state_.nodes);
    const MotionData& person = persons_[i];
    if (Frames(person) == 0) return kModelFbxFinished;  // no keys, not even the initial pose
    // The initial pose and one key per kept frame.
    const auto keys = static_cast<std::size_t>(KeyedFrames(person, framesBetween_) + 1);
    ModelKeyWriter writer(exportScene, state_.nodes, layer, reference, keys);
    const double rate = KeyRate(person, framesBetween_);
    std::uint64_t stepCounter = 0;
    for (int f = 0; f < Frames(person); ++f) {
      if (!run_.Running()) return Fail(run_, kModelFbxCancelled, reason_, "cancelled");
      // The model's own pose at time 0, its Hips over the origin.
      if (f == 0) writer.WriteMotionFrameKeys(rate, InitialPose(state_.modelInitialRoot));
      if (++stepCounter > framesBetween_) {
        stepCounter = 0;
        GatherPose(person, f, state_.modelInitialRoot, pose_);
        writer.WriteMotionFrameKeys(rate, pose_);
      }
      done_ += 1.0;
      run_.PublishFraction(CappedFraction(done_ * kFrameShare / total_, kPreparedFraction));
    }
    return kModelFbxFinished;
  }

  FbxModelExportState& state_;
  ExportRunState& run_;
  std::span<const MotionData> persons_;
  std::string* reason_;
  double total_ = 0.0;
  double done_ = 0.0;
  std::uint32_t framesBetween_ = 0;
  AnimStackChoice choice_ = AnimStackChoice::Default;
  ModelPose pose_;
};

}  // namespace

fbx::Object& MergeModelScene(fbx::Scene& exportScene, fbx::Scene& modelScene) {
  fbx::Object& reference = fbx::CreateNode(exportScene, kReferenceNodeName);
  exportScene.AttachChild(exportScene.RootNode(), reference);
  fbx::MoveSceneContent(modelScene, exportScene, reference);
  return reference;
}

Vec3 ModelInitialRoot(const UsedNodeContext& context) {
  double body[kBodyJointCount][3] = {};
  double rightHand[kHandJointCount][3], leftHand[kHandJointCount][3];
  double bodyQuat[kBodyJointCount][4], rightQuat[kHandJointCount][4], leftQuat[kHandJointCount][4];
  DumpInitialPose(context, body, rightHand, leftHand, bodyQuat, rightQuat, leftQuat);
  const AxisCodes axes = ReaderAxisCodes(context);
  const auto height = [&](Joint j) { return TakePositionOf(LoadVec3(body[Index(j)]), axes).z; };
  const double toe = height(Joint::RightToe), foot = height(Joint::RightFoot);
  const double lift = (toe < 0.0 || toe > foot - toe) ? (foot - toe) * kToeLiftShare - toe : 0.0;
  return {0.0, 0.0, height(Joint::Hips) + lift};
}

void GatherPose(const MotionData& person, int frame, const Vec3& initialRoot, ModelPose& pose) {
  const BodyFrame* body = person.body != nullptr ? &person.body[frame] : nullptr;
  pose.root = body != nullptr ? LoadVec3(body->jointPos[0]) : initialRoot;
  for (int j = 0; j < kBodyJointCount; ++j) {
    pose.slots[j] = body != nullptr ? Normalized(LoadQuat(body->segmentQuat[j])) : kIdentityQuat;
  }
  for (const Side& side : kSides) {
    const HandFrame* track = person.*side.track;
    const Quat wrist = body != nullptr ? pose.slots[Index(side.wrist)] : kIdentityQuat;
    for (int j = 0; j < kHandJointCount; ++j) {
      pose.slots[side.firstSlot + j] =
          track != nullptr ? Normalized(LoadQuat(track[frame].jointQuat[j])) : wrist;
    }
  }
  for (int c = 0; c < kFaceChannelCount; ++c) {
    pose.face[c] = person.face != nullptr ? person.face[frame].weights[c] : 0.0;
  }
}

int WriteMotionToModelFbx(const std::string& utf8Path, std::span<const MotionData> persons,
                          std::span<const std::string> modelPaths, int writerFormat,
                          FbxModelExportState& state, std::string* reason) {
  ExportClaim claim(state.run, /*report=*/true);
  if (!claim.claimed()) return kModelFbxBusy;
  state.run.Publish(ExportStage::Started, 0.0f);
  SessionRelease release(state);
  try {
    Exporter exporter(state, persons, reason);
    return exporter.Run(utf8Path, modelPaths, writerFormat);
  } catch (...) {
    // Seen as failed before the claim is given up; the export reports the cause.
    Fail(state.run, kModelFbxNotWritten, nullptr, {});
    throw;
  }
}

}  // namespace KSVodoRoviv
