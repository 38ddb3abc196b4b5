/*
 * Writes one person's poses as animation keys into an FBX scene. ChooseAnimStackAndLayer finds or
 * makes the layer; the ModelKeyWriter constructor builds the plan of nodes and gathers pointers to
 * their curves on that layer, and each WriteMotionFrameKeys call then keys those curves at one
 * common tick. keyCount_ gives the tick and marks the first pose, when old keys are cleared. The
 * writer keeps raw pointers into the scene, so the scene and those curves must outlive it.
 */
#include "export/fbx/model_animation_keys.h"

#include <cmath>
#include <cstdio>

#include "export/fbx/angle_continuity.h"
#include "fbxio/animation.h"
#include "fbxio/fbx_time.h"
#include "fbxio/scene_nodes.h"
#include "platform/clock.h"

namespace KSVodoRoviv {

namespace {

constexpr std::string_view kTranslation = "Lcl Translation";
constexpr std::string_view kRotation = "Lcl Rotation";
constexpr std::string_view kChannels[3] = {"X", "Y", "Z"};
constexpr fbx::KeyInterpolation kInterpolation = fbx::KeyInterpolation::Constant;
const std::uint32_t kKeyFlags = fbx::FlagsOf(kInterpolation);

constexpr int kFirstYear = 1900;  // std::tm counts years from it, months from 0

// A curve that does not exist yet is asked for with create set. A null result is passed on, and
// Key skips it, so one missing curve does not stop the others.
fbx::CurveData* CurveData(fbx::Scene& scene, fbx::Object& object, std::string_view property,
                          std::string_view channel, fbx::Object& layer) {
  fbx::Object* curve = fbx::CurveOf(scene, object, property, channel, layer, /*create=*/true);
  return curve != nullptr ? &fbx::KeysOf(*curve) : nullptr;
}

// Whether a node lies at or below `top`; the walk is bounded so that a
// damaged tree cannot hold it.
bool IsBelow(const fbx::Scene& scene, const fbx::Object& node, const fbx::Object& top) {
  std::size_t steps = scene.objects().size() + 1;
  for (const fbx::Object* n = &node; n != nullptr && steps > 0; n = scene.Parent(*n), --steps) {
    if (n == &top) return true;
  }
  return false;
}

bool GeometryIsBelow(const fbx::Scene& scene, const fbx::Object& geometry, const fbx::Object& top) {
  // A geometry can hang from several Model nodes; one of them below the top is enough.
  for (const fbx::Object* node : scene.Destinations(geometry.id, "Model")) {
    if (IsBelow(scene, *node, top)) return true;
  }
  return false;
}

}  // namespace

AnimStackChoice StackChoiceOf(std::int32_t usedAnimStack) {
  // Only the named enumerators are returned, so a stray number from the settings never becomes an
  // AnimStackChoice value.
  switch (static_cast<std::uint32_t>(usedAnimStack)) {
    case static_cast<std::uint32_t>(AnimStackChoice::KSAnimStack):
      return AnimStackChoice::KSAnimStack;
    case static_cast<std::uint32_t>(AnimStackChoice::WithNowDate):
      return AnimStackChoice::WithNowDate;
    default:
      return AnimStackChoice::Default;
  }
}

std::string DatedStackName(const std::tm& t) {
  char stamp[64];
  // Zero padding gives each part after the year two digits: tm_mon 2 prints as 03, so the parts
  // cannot run into one another ambiguously.
  std::snprintf(stamp, sizeof stamp, "%d%02d%02d%02d%02d%02d", t.tm_year + kFirstYear, t.tm_mon + 1,
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  return std::string(kKSAnimStackName) + "_" + stamp;
}

fbx::Object& ChooseAnimStackAndLayer(fbx::Scene& scene, AnimStackChoice choice) {
  fbx::Object* stack = nullptr;
  if (choice == AnimStackChoice::Default) {
    const std::vector<fbx::Object*> stacks = fbx::Stacks(scene);
    if (!stacks.empty()) stack = stacks.front();
  } else if (choice == AnimStackChoice::KSAnimStack) {
    stack = fbx::StackNamed(scene, kKSAnimStackName);
  }
  // WithNowDate arrives here with null and so makes a new stack on each call; the other modes do
  // so only when their search found nothing.
  if (stack == nullptr) {
    std::string name(kKSAnimStackName);
    if (choice == AnimStackChoice::WithNowDate) {
      name = DatedStackName(platform::LocalTime(std::time(nullptr)));
    }
    stack = &fbx::CreateStack(scene, name);
  }
  const std::vector<fbx::Object*> layers = fbx::Layers(scene, *stack);
  if (!layers.empty()) return *layers.front();
  fbx::Object& layer = fbx::CreateLayer(scene, kKSAnimLayerName);
  fbx::AddLayer(scene, *stack, layer);
  return layer;
}

ModelKeyWriter::ModelKeyWriter(fbx::Scene& scene, const UsedNodeContext& context,
                               fbx::Object& layer, const fbx::Object& modelTop,
                               std::size_t expectedKeys)
    : scene_(scene), plan_(BuildModelKeyPlan(context, scene)), expectedKeys_(expectedKeys) {
  // Reads plan_, which the initializer list has already built.
  CollectCurves(context, layer, modelTop);
  globals_.reserve(plan_.nodes.size());
  angles_.reserve(plan_.nodes.size());
}

void ModelKeyWriter::CollectCurves(const UsedNodeContext& context, fbx::Object& layer,
                                   const fbx::Object& modelTop) {
  // Without Hips the three pointers stay null and no translation is keyed.
  if (plan_.hips != nullptr) {
    for (int axis = 0; axis < 3; ++axis) {
      translationCurves_[axis] =
          CurveData(scene_, *plan_.hips, kTranslation, kChannels[axis], layer);
    }
  }
  rotationCurves_.reserve(plan_.nodes.size());
  for (const KeyedNode& k : plan_.nodes) {
    std::array<fbx::CurveData*, 3> curves{};
    for (int axis = 0; axis < 3; ++axis) {
      curves[axis] = CurveData(scene_, *k.node, kRotation, kChannels[axis], layer);
    }
    // Pushed even when its pointers are null, so that entry i keeps matching plan_.nodes[i] and
    // angles_[i].
    rotationCurves_.push_back(curves);
  }
  // A person's face keys go to the meshes of its own model only, though the
  // discovery looks at every mesh of the export scene.
  for (const FaceGeometryLinks& mesh : context.faceLinks) {
    // Links come from a discovery on this scene; they are checked all the same.
    if (mesh.geometry == nullptr || !GeometryIsBelow(scene_, *mesh.geometry, modelTop)) continue;
    const std::vector<fbx::Object*> blendShapes = fbx::BlendShapesOf(scene_, *mesh.geometry);
    for (const FaceChannelLink& link : mesh.links) {
      // link.channel later indexes the pose's face weights without another test, so a bad link
      // must be dropped here. The signs are tested before the casts to unsigned.
      if (link.channel < 0 || link.channel >= kFaceChannelCount || link.blendShapeIndex < 0 ||
          static_cast<std::size_t>(link.blendShapeIndex) >= blendShapes.size()) {
        continue;
      }
      const std::vector<fbx::Object*> channels =
          fbx::ChannelsOf(scene_, *blendShapes[link.blendShapeIndex]);
      if (link.channelIndex < 0 || static_cast<std::size_t>(link.channelIndex) >= channels.size()) {
        continue;
      }
      fbx::CurveData* curve =
          CurveData(scene_, *channels[link.channelIndex], kChannelWeightProperty, "", layer);
      if (curve != nullptr) faceCurves_.push_back({curve, link.channel});
    }
  }
}

void ModelKeyWriter::Key(fbx::CurveData* curve, std::int64_t ticks, double value) const {
  if (curve == nullptr) return;
  // keyCount_ stays 0 through the whole first pose, so each curve keyed in it loses its earlier
  // keys. A curve that gets no key keeps its old ones.
  if (keyCount_ == 0) {
    fbx::ClearKeys(*curve);  // the person's first key empties the curve
    curve->keys.reserve(expectedKeys_);
  }
  // Keys come in time order: the next one goes at the end without a search.
  if (curve->keys.empty() || curve->keys.back().time < ticks) {
    const float v = static_cast<float>(value);
    // NaN or infinity is stored as 0 on this path.
    curve->keys.push_back(
        fbx::CurveKey{.time = ticks, .value = std::isfinite(v) ? v : 0.0f, .flags = kKeyFlags});
    return;
  }
  // Taken when the tick is not after the last key, as when two face links share one curve and key
  // it twice in one pose.
  fbx::SetKey(*curve, fbx::AddKey(*curve, ticks), static_cast<float>(value), kInterpolation);
}

void ModelKeyWriter::KeyAngle(fbx::CurveData* curve, std::int64_t ticks, double degrees) const {
  // In the first pose the curve may still hold keys from before, which Key is about to clear, so
  // they must not steer the angle. Later the last stored key is the reference, so each angle
  // follows the one actually written.
  if (curve != nullptr && keyCount_ > 0 && !curve->keys.empty()) {
    degrees = NearestTurnDegrees(degrees, curve->keys.back().value);
  }
  Key(curve, ticks, degrees);
}

void ModelKeyWriter::WriteMotionFrameKeys(double rate, const ModelPose& pose) {
  // The hands' wrist orientations stand for the body's.
  std::array<Quat, kUsedSlotCount> slots = pose.slots;
  // Where a take has no track for a hand, GatherPose has filled its slots with the body's wrist,
  // and this copy changes nothing.
  slots[Index(Joint::RightHand)] = slots[kRightHandFirstSlot];
  slots[Index(Joint::LeftHand)] = slots[kLeftHandFirstSlot];
  ComputeLocalEulers(plan_, slots, globals_, angles_);

  // The time comes from the key number instead of a running sum, so rounding does not build up: at
  // 30 keys a second, key 45 lies at 1.5 seconds.
  const std::int64_t ticks = fbx::FrameToTicks(static_cast<double>(keyCount_), rate);
  if (plan_.hips != nullptr) {
    // The Hips are keyed by slot 0, the first of the plan.
    const Vec3 t = HipsTranslationFor(plan_, pose.root, angles_.front());
    Key(translationCurves_[0], ticks, t.x);
    Key(translationCurves_[1], ticks, t.y);
    Key(translationCurves_[2], ticks, t.z);
  }
  for (std::size_t i = 0; i < plan_.nodes.size(); ++i) {
    KeyAngle(rotationCurves_[i][0], ticks, angles_[i].x);
    KeyAngle(rotationCurves_[i][1], ticks, angles_[i].y);
    KeyAngle(rotationCurves_[i][2], ticks, angles_[i].z);
  }
  // Weights are keyed as the take holds them.
  for (const FaceCurve& face : faceCurves_) Key(face.curve, ticks, pose.face[face.channel]);
  // Raised only after all curves are keyed; any earlier, Key would miss the first pose and leave
  // old keys in the remaining curves.
  ++keyCount_;
}

}  // namespace KSVodoRoviv
