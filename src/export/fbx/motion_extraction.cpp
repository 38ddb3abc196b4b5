#include "export/fbx/motion_extraction.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <new>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include "export/fbx/model_rotation.h"
#include "fbxio/animation.h"
#include "fbxio/fbx_time.h"
#include "fbxio/scene_nodes.h"
#include "fbxio/scene_settings.h"
#include "fbxio/transform.h"
#include "motiondata/records.h"

namespace KSVodoRoviv {

namespace {

constexpr float kTimingFraction = 0.01f;
constexpr double kMetres = 100.0;  // centimetres per unit of the converted scene
constexpr auto kBusyWait = std::chrono::milliseconds(1000);

constexpr std::array<HandSide, 2> kSides = {HandSide::Right, HandSide::Left};

// Positions and turns of the converted scene in the system's axes.
class SystemAxes {
 public:
  explicit SystemAxes(const AxisCodes& codes) : handedness_(Handedness(codes)) {
    for (int k = 0; k < 3; ++k) {
      axis_[k] = std::abs(codes[k]) - 1;
      sign_[k] = codes[k] < 0 ? -1.0 : 1.0;
    }
  }

  Vec3 Position(const Vec3& scene) const { return Map(scene, 1.0); }

  Quat Rotation(const Quat& scene) const {
    const Vec3 v = Map({scene.x, scene.y, scene.z}, handedness_);
    return {scene.w, v.x, v.y, v.z};
  }

 private:
  Vec3 Map(const Vec3& v, double scale) const {
    const double in[3] = {v.x, v.y, v.z};
    return {scale * sign_[0] * in[axis_[0]], scale * sign_[1] * in[axis_[1]],
            scale * sign_[2] * in[axis_[2]]};
  }

  int axis_[3] = {0, 1, 2};
  double sign_[3] = {1.0, 1.0, 1.0};
  double handedness_ = 1.0;  // a mirror turns a rotation's axis the other way
};

// A file may hold values whose products overflow; nothing non-finite reaches a record.
Vec3 FiniteOrZero(const Vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) ? v : Vec3{};
}
Quat FiniteOrIdentity(const Quat& q) {
  return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z)
             ? q
             : kIdentityQuat;
}

// Z up and metres, as every reading of the scene afterwards sees it.
void ConvertScene(fbx::Scene& scene) {
  fbx::ConvertAxes(scene, fbx::kZUpRightHanded);
  fbx::ConvertUnits(scene, kMetres);
}

// The four frame arrays of one record, released unless handed over.
class NewFrameArrays {
 public:
  explicit NewFrameArrays(std::ptrdiff_t frames)
      : body_(AllocateFrames<BodyFrame>(frames)),
        right_(AllocateFrames<HandFrame>(frames)),
        left_(AllocateFrames<HandFrame>(frames)),
        face_(AllocateFrames<FaceFrame>(frames)) {
    if (body_ == nullptr || right_ == nullptr || left_ == nullptr || face_ == nullptr) {
      Release();
      throw std::bad_alloc();
    }
  }
  NewFrameArrays(const NewFrameArrays&) = delete;
  NewFrameArrays& operator=(const NewFrameArrays&) = delete;
  ~NewFrameArrays() { Release(); }

  // Points the take at the arrays, which stay owned here until Commit.
  void Show(MotionData& take) const {
    take.body = body_;
    take.rightHand = right_;
    take.leftHand = left_;
    take.face = face_;
  }
  void Commit() { body_ = nullptr, right_ = left_ = nullptr, face_ = nullptr; }

 private:
  void Release() {
    ReleaseFrames(body_);
    ReleaseFrames(right_);
    ReleaseFrames(left_);
    ReleaseFrames(face_);
    body_ = nullptr;
    right_ = left_ = nullptr;
    face_ = nullptr;
  }

  BodyFrame* body_;
  HandFrame* right_;
  HandFrame* left_;
  FaceFrame* face_;
};

// Progress over all models: a step after each model's rest pose and one per
// frame, out of frames x models. The extraction of a listed model scales the
// frame steps by kFrameStepScale. The fraction never falls below what the
// preparation showed, and passes kFractionCap only at the finish.
class ExtractionProgress {
 public:
  static constexpr double kFrameStepScale = 0.99;

  ExtractionProgress(ExportRunState& run, std::int64_t frames, std::size_t models, bool scaled)
      : run_(run),
        total_(static_cast<double>(frames) * static_cast<double>(models)),
        frameScale_(scaled ? kFrameStepScale : 1.0),
        floor_(std::min(run.Peek().fraction, kFractionCap)) {}

  void RestPoseDone() { Publish(++steps_ / total_); }
  void FrameDone() { Publish(++steps_ * frameScale_ / total_); }

 private:
  void Publish(double fraction) { run_.PublishFraction(CappedFraction(fraction, floor_)); }

  ExportRunState& run_;
  double total_;
  double frameScale_;
  float floor_;
  double steps_ = 0.0;
};

// What one model's frames are read from: each distinct node once, the slots
// that take it, and the face channels' curves.
struct ModelReading {
  std::vector<const fbx::Object*> nodes;
  std::array<int, kUsedSlotCount> nodeOfSlot{};  // index into nodes, -1 for none
  std::vector<Quat> restInverse;                 // per node
  struct FaceCurve {
    int channel;
    fbx::CurveCursor curve;
  };
  std::vector<FaceCurve> faceCurves;
  int hips = -1;
};

const fbx::Object* FirstLayer(const fbx::Scene& scene, const fbx::Object* stack) {
  if (stack == nullptr) return nullptr;
  const std::vector<fbx::Object*> layers = fbx::Layers(scene, *stack);
  return layers.empty() ? nullptr : layers.front();
}

ModelReading PrepareReading(const FbxImportState& state) {
  const fbx::Scene& scene = *state.scene;
  const UsedNodeContext& context = state.nodes;
  ModelReading reading;
  reading.nodeOfSlot.fill(-1);
  for (int slot = 0; slot < kUsedSlotCount; ++slot) {
    const fbx::Object* node = context.usedNodes[slot];
    if (node == nullptr) continue;
    const auto known = std::find(reading.nodes.begin(), reading.nodes.end(), node);
    reading.nodeOfSlot[slot] = static_cast<int>(known - reading.nodes.begin());
    if (known == reading.nodes.end()) reading.nodes.push_back(node);
  }
  fbx::TransformSampler rest(scene, reading.nodes, nullptr);
  rest.Evaluate(0);
  for (std::size_t n = 0; n < reading.nodes.size(); ++n) {
    reading.restInverse.push_back(Conjugate(fbx::RotationOf(rest.Global(n))));
  }
  reading.hips = reading.nodeOfSlot[Index(Joint::Hips)];
  if (const fbx::Object* layer = FirstLayer(scene, state.currentStack)) {
    for (const FaceGeometryLinks& mesh : context.faceLinks) {
      const std::vector<fbx::Object*> shapes = fbx::BlendShapesOf(scene, *mesh.geometry);
      for (const FaceChannelLink& link : mesh.links) {
        const fbx::Object* channel = FaceChannelObject(scene, shapes, link);
        const fbx::Object* curve =
            channel != nullptr ? fbx::FindCurve(scene, *channel, kChannelWeightProperty, "", *layer)
                               : nullptr;
        if (curve != nullptr) {
          reading.faceCurves.push_back({link.channel, fbx::CurveCursor(fbx::KeysOf(*curve))});
        }
      }
    }
  }
  return reading;
}

// The frame at `ticks` into record.body[k] and the hands' and face's frame k.
void StoreFrame(ModelReading& reading, fbx::TransformSampler& sampler, const SystemAxes& axes,
                std::int64_t ticks, MotionData& record, std::ptrdiff_t k) {
  sampler.Evaluate(ticks);
  const auto turn = [&](int slot) {
    const int n = reading.nodeOfSlot[slot];
    if (n < 0) return kIdentityQuat;
    const Quat relative = Multiply(sampler.GlobalRotation(static_cast<std::size_t>(n)),
                                   reading.restInverse[static_cast<std::size_t>(n)]);
    return FiniteOrIdentity(axes.Rotation(relative));
  };
  BodyFrame& body = record.body[k];
  if (reading.hips >= 0) {
    StoreVec3(FiniteOrZero(axes.Position(
                  sampler.Global(static_cast<std::size_t>(reading.hips)).translation)),
              body.jointPos[Index(Joint::Hips)]);
  }
  for (int s = 0; s < kBodyJointCount; ++s) StoreQuat(turn(s), body.segmentQuat[s]);
  for (const HandSide side : kSides) {
    HandFrame& hand = (side == HandSide::Right ? record.rightHand : record.leftHand)[k];
    for (int j = 0; j < kHandJointCount; ++j) {
      StoreQuat(turn(HandFirstSlot(side) + j), hand.jointQuat[j]);
    }
  }
  FaceFrame& face = record.face[k];
  for (ModelReading::FaceCurve& f : reading.faceCurves) {
    // Curves hold single-precision values; the weight is the curve's value as it stands.
    const float value = static_cast<float>(f.curve.At(ticks));
    face.weights[f.channel] = std::isfinite(value) ? static_cast<double>(value) : 0.0;
  }
}

// One model into one record; kImportCancelled when the run flag is found
// clear before a frame (the record keeps the frames done so far, and counts
// only those).
int ConvertModel(FbxImportState& state, fbx::Object* model, const StackTiming& timing,
                 std::int64_t frames, ExtractionProgress& progress, MotionData& record) {
  GetUsedNodes(state.nodes, *state.scene, model, fbx::AnimTime::Unanimated());
  // The take is built aside; the record gets it whole, or with the frames
  // done so far when cancelled, and stays as it was when anything fails.
  NewFrameArrays arrays(static_cast<std::ptrdiff_t>(frames));
  MotionData take{};
  InitialPoseToMotionData(state, take);
  take.frequency = timing.rate;
  take.frameCount = static_cast<std::int32_t>(frames);
  arrays.Show(take);
  const auto handOver = [&] {
    arrays.Commit();
    record = take;  // arrays the record held before stay the caller's
  };

  ModelReading reading = PrepareReading(state);
  fbx::TransformSampler sampler(*state.scene, reading.nodes, state.currentStack);
  const SystemAxes axes(ReaderAxisCodes(state.nodes));
  progress.RestPoseDone();
  for (std::int64_t k = 0; k < frames; ++k) {
    if (!state.run.Running()) {
      take.frameCount = static_cast<std::int32_t>(k);
      handOver();
      return kImportCancelled;
    }
    const double frame = static_cast<double>(timing.start + k);
    StoreFrame(reading, sampler, axes, fbx::FrameToTicks(frame, timing.framesPerSecond), take,
               static_cast<std::ptrdiff_t>(k));
    progress.FrameDone();
  }
  handOver();
  return kImportDone;
}

// Turns the loaded scene z up and into metres. A conversion cut short by a
// failure would leave a scene in no known axes: the file is then forgotten.
void ConvertLoadedScene(FbxImportState& state) {
  try {
    ConvertScene(*state.scene);
  } catch (...) {
    ForgetLoadedFile(state);
    throw;
  }
}

// Converts every listed model and publishes the finish.
int ConvertModels(FbxImportState& state, MotionData* records, const StackTiming& timing,
                  bool scaledProgress) {
  const std::int64_t frames = std::max<std::int64_t>(1, timing.end - timing.start + 1);
  const std::size_t models = state.models.size();
  if (frames * static_cast<std::int64_t>(std::max<std::size_t>(1, models)) > kMaxExtractedFrames) {
    return kImportNoFrames;
  }
  state.run.PublishStage(ExportStage::Working);
  ExtractionProgress progress(state.run, frames, models, scaledProgress);
  const std::span<MotionData> out(records, models);
  for (std::size_t m = 0; m < models; ++m) {
    const int code = ConvertModel(state, state.models[m], timing, frames, progress, out[m]);
    if (code != kImportDone) return code;
  }
  state.run.Publish(ExportStage::Finished, 1.0f);
  return kImportDone;
}

}  // namespace

void InitialPoseToMotionData(FbxImportState& state, MotionData& record) {
  double body[kBodyJointCount][3] = {}, right[kHandJointCount][3] = {},
         left[kHandJointCount][3] = {};
  double bodyQuat[kBodyJointCount][4], rightQuat[kHandJointCount][4], leftQuat[kHandJointCount][4];
  DumpInitialPose(state.nodes, body, right, left, bodyQuat, rightQuat, leftQuat);
  // Hips that only the animation places stand, in the unanimated pose, at
  // their parent's origin: the skeleton moves to where they are at time 0.
  Vec3 shift;
  const fbx::Object* hips = state.nodes.usedNodes[Index(Joint::Hips)];
  if (hips != nullptr && state.scene != nullptr) {
    const Vec3 own = fbx::VectorProperty(*hips, "Lcl Translation");
    if (own.x == 0.0 && own.y == 0.0 && own.z == 0.0) {
      const fbx::AnimTime timeZero{state.currentStack, 0, true};
      shift = fbx::GlobalTransform(*state.scene, *hips, timeZero).translation -
              fbx::GlobalTransform(*state.scene, *hips, fbx::AnimTime::Unanimated()).translation;
    }
  }
  const SystemAxes axes(ReaderAxisCodes(state.nodes));
  const auto place = [&](const double scene[3], double out[3], double kept[3]) {
    const Vec3 p = FiniteOrZero(axes.Position(LoadVec3(scene) + shift));
    StoreVec3(p, out);
    StoreVec3(p, kept);
  };
  for (int s = 0; s < kBodyJointCount; ++s) {
    place(body[s], record.bodyRefPos[s], state.referencePositions[s]);
  }
  for (int j = 0; j < kHandJointCount; ++j) {
    place(right[j], record.rightHandRefPos[j], state.referencePositions[kRightHandFirstSlot + j]);
    place(left[j], record.leftHandRefPos[j], state.referencePositions[kLeftHandFirstSlot + j]);
  }
}

int ExtractFbxMotion(FbxImportState& state, MotionData* records) {
  ExportRunState& run = state.run;
  if (run.Busy()) std::this_thread::sleep_for(kBusyWait);
  ExportClaim claim(run, /*report=*/false);
  if (!claim.claimed()) return kImportBusy;
  return RunClaimedImport(run, [&]() -> int {
    run.Publish(ExportStage::Preparing, 0.0f);
    if (state.scene == nullptr || state.currentStack == nullptr) return kImportNoStack;
    ConvertLoadedScene(state);
    return ConvertModels(state, records, ReadStackTiming(state), /*scaledProgress=*/false);
  });
}

int ExtractFbxMotionOfModel(FbxImportState& state, MotionData* records) {
  ExportRunState& run = state.run;
  ExportClaim claim(run, /*report=*/true);
  if (!claim.claimed()) return kImportBusy;
  return RunClaimedImport(run, [&]() -> int {
    run.Publish(ExportStage::Preparing, 0.0f);
    if (state.scene == nullptr) return kImportNoStack;
    const std::vector<fbx::Object*> stacks = fbx::Stacks(*state.scene);
    if (stacks.empty()) return kImportNoStack;
    if (stacks.size() > 1) return kImportSeveralStacks;
    state.currentStack = stacks.front();
    fbx::SetCurrentStack(*state.scene, state.currentStack);
    run.PublishFraction(kTimingFraction);
    const StackTiming timing = ReadStackTiming(state);
    if (timing.end - timing.start < 1) return kImportNoFrames;
    ConvertLoadedScene(state);
    return ConvertModels(state, records, timing, /*scaledProgress=*/true);
  });
}

}  // namespace KSVodoRoviv
