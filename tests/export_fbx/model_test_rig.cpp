/*
 * Builds a humanoid FBX scene for the tests and measures how closely an exported file follows a
 * take. BuildTestRig lays the joints out through Builder, and SaveTestRig writes the result in
 * binary form. CheckModelExport loads the model and the exported file, brings the model to the
 * file's units and axes, and matches the nodes of both. It then compares the orientations at each
 * key with those computed from the take. A check that stops early leaves its reason in error and
 * loaded at false.
 */
#include "export_fbx/model_test_rig.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "export/fbx/model_rotation.h"
#include "export/fbx/used_nodes.h"
#include "fbxio/animation.h"
#include "fbxio/fbx_time.h"
#include "fbxio/scene_nodes.h"
#include "fbxio/scene_settings.h"
#include "fbxio/transform.h"
#include "math/quat.h"

namespace KSVodoRoviv::testing {

namespace {

// Holds the scene by reference and must not outlive it. The references that Joint returns serve as
// parents for later joints, so the nodes must keep their addresses while the scene grows.
struct Builder {
  fbx::Scene& scene;

  // The offset is local to the parent, so nested calls add up: in the rig's own axes the Hips
  // stand at z 1.0 and the Spine, 0.1 above them, at 1.1.
  fbx::Object& Joint(fbx::Object& parent, const std::string& name, const Vec3& offset) {
    fbx::Object& node = fbx::CreateNode(scene, name);
    fbx::SetAttribute(scene, node,
                      fbx::CreateSkeletonAttribute(scene, name, fbx::SkeletonType::LimbNode));
    fbx::SetVectorProperty(node, "Lcl Translation", offset, "Lcl Translation", "", "A");
    scene.AttachChild(parent, node);
    return node;
  }

  // A chain of joints named prefix1, prefix2, ... along one offset.
  void Chain(fbx::Object& parent, const std::string& prefix, int count, const Vec3& first,
             const Vec3& step) {
    // The first joint is made outside the loop, so a count below 1 still gives one joint.
    fbx::Object* at = &Joint(parent, prefix + "1", first);
    for (int i = 2; i <= count; ++i) at = &Joint(*at, prefix + std::to_string(i), step);
  }

  // One call makes a leg and an arm. Only x is mirrored by sign, -1 for the right and +1 for the
  // left, so both halves share their heights and depths.
  void Side(fbx::Object& hips, fbx::Object& chest, const std::string& side, double sign,
            const TestRigOptions& options) {
    // The rig's own axes: z up, the figure faces -y, its right side is -x.
    fbx::Object& upLeg = Joint(hips, side + "UpLeg", {sign * 0.1, 0.0, -0.05});
    fbx::Object& leg = Joint(upLeg, side + "Leg", {0.0, 0.0, -0.42});
    fbx::Object& foot = Joint(leg, side + "Foot", {0.0, 0.0, -0.42});
    Joint(foot, side + "ToeBase", {0.0, -0.12, -0.06});
    fbx::Object& shoulder = Joint(chest, side + "Shoulder", {sign * 0.05, 0.0, 0.12});
    fbx::Object& arm = Joint(shoulder, side + "Arm", {sign * 0.12, 0.0, 0.0});
    fbx::Object* forearmParent = &arm;
    if (options.twistNode) {
      forearmParent = &Joint(arm, side + "ArmTwist", {sign * 0.1, 0.0, 0.0});
      // The twist node is turned at rest, so the forearm's global orientation cannot be derived
      // from the arm's alone. A comparison that ignored the node in between would show an angle.
      fbx::SetVectorProperty(*forearmParent, "Lcl Rotation", {20.0, 0.0, 5.0}, "Lcl Rotation", "",
                             "A");
    }
    // The two offsets with a twist node, 0.1 and 0.18, add up to the 0.28 used without one. The
    // bones keep their total length, though the twist's own rotation still moves the elbow.
    fbx::Object& forearm = Joint(*forearmParent, side + "ForeArm",
                                 {sign * (options.twistNode ? 0.18 : 0.28), 0.0, 0.0});
    // Its own order with pre- and post-rotation: ZXY on the left, spheric on the right.
    fbx::SetIntegerProperty(forearm, "RotationActive", 1);
    // FBX applies a node's own order and its pre- and post-rotation only while RotationActive is
    // set, so these properties belong together.
    fbx::SetIntegerProperty(forearm, "RotationOrder", sign > 0 ? 4 : 6, "enum", "");
    fbx::SetVectorProperty(forearm, "PreRotation", {0.0, 0.0, 10.0 * sign});
    fbx::SetVectorProperty(forearm, "PostRotation", {5.0, 0.0, 0.0});
    fbx::SetVectorProperty(forearm, "Lcl Rotation", {0.0, 15.0, 0.0}, "Lcl Rotation", "", "A");
    fbx::Object& hand = Joint(forearm, side + "Hand", {sign * 0.25, 0.0, 0.0});
    if (!options.fingers) return;
    Chain(hand, side + "HandThumb", 3, {sign * 0.02, -0.03, 0.0}, {sign * 0.03, -0.01, 0.0});
    const char* fingers[] = {"Index", "Middle", "Ring", "Pinky"};
    for (int i = 0; i < 4; ++i) {
      // The finger roots are spread along y from -0.02 for the index to -0.02 + 0.015 * 3 = 0.025
      // for the pinky.
      Chain(hand, side + "Hand" + fingers[i], 4, {sign * 0.08, -0.02 + 0.015 * i, 0.0},
            {sign * 0.03, 0.0, 0.0});
    }
  }

  // The mesh hangs directly below the scene root, outside the Armature, and its geometry gets no
  // points. Connections run from the part to its owner: channel to blend shape, blend shape to
  // geometry, geometry to model.
  void FaceMesh() {
    fbx::Object& node = scene.Create("Model", "Model", "Mesh", "Face");
    fbx::Object& geometry = scene.Create("Geometry", "Geometry", "Mesh", "Face");
    scene.Connect(geometry.id, node.id);
    scene.AttachChild(scene.RootNode(), node);
    fbx::Object& blendShape = scene.Create("Deformer", "Deformer", "BlendShape", "FaceShapes");
    scene.Connect(blendShape.id, geometry.id);
    for (const char* name : kRigFaceChannels) {
      fbx::Object& channel = scene.Create("Deformer", "SubDeformer", "BlendShapeChannel", name);
      scene.Connect(channel.id, blendShape.id);
    }
  }
};

// The angle in degrees between two orientations.
double AngleBetween(const Quat& a, const Quat& b) {
  // A quaternion and its negative are the same orientation, hence the absolute value. The cap at 1
  // keeps a rounding excess from turning acos into NaN. A dot product of 0.5 gives 2 * 60 = 120
  // degrees.
  const double c = std::min(1.0, std::abs(Dot(Normalized(a), Normalized(b))));
  return 2.0 * std::acos(c) * 180.0 / kPi;
}

// The take's orientation of each slot in frame f as the export reads it:
// hands without a track follow the body's wrist, whose orientation in turn
// comes from the hand track.
std::array<Quat, kUsedSlotCount> TakeSlots(const MotionData& take, int f) {
  std::array<Quat, kUsedSlotCount> slots;
  slots.fill(kIdentityQuat);
  if (take.body != nullptr) {
    for (int j = 0; j < kBodyJointCount; ++j) slots[j] = LoadQuat(take.body[f].segmentQuat[j]);
  }
  const HandFrame* tracks[2] = {take.rightHand, take.leftHand};
  const int wrists[2] = {Index(Joint::RightHand), Index(Joint::LeftHand)};
  // The order matters: a hand without a track reads the body's wrist before that slot is
  // overwritten below. The write-back then changes nothing for such a hand, while a tracked hand
  // replaces the wrist.
  for (int side = 0; side < 2; ++side) {
    const int first = side == 0 ? kRightHandFirstSlot : kLeftHandFirstSlot;
    for (int j = 0; j < kHandJointCount; ++j) {
      slots[first + j] =
          tracks[side] != nullptr ? LoadQuat(tracks[side][f].jointQuat[j]) : slots[wrists[side]];
    }
    slots[wrists[side]] = slots[first];
  }
  for (Quat& q : slots) q = NormalizedOrIdentity(q);
  return slots;
}

}  // namespace

fbx::Scene BuildTestRig(const TestRigOptions& options) {
  fbx::Scene scene;
  if (options.declaresZUp) fbx::SetAxes(scene, fbx::kZUpRightHanded);
  Builder b{scene};
  fbx::Object& rig = fbx::CreateNode(scene, "Armature");
  scene.AttachChild(scene.RootNode(), rig);
  if (!options.zUp) {
    // Turning by -90 degrees about x takes (0, 0, 1) to (0, 1, 0) and the facing direction (0, -1,
    // 0) to (0, 0, 1). With the default scale the Hips end up at y 100.
    fbx::SetVectorProperty(rig, "Lcl Rotation", {-90.0, 0.0, 0.0}, "Lcl Rotation", "", "A");
  }
  const double s = options.rigScale;
  fbx::SetVectorProperty(rig, "Lcl Scaling", {s, s, s}, "Lcl Scaling", "", "A");
  fbx::Object& hips = b.Joint(rig, "Hips", {0.0, 0.0, 1.0});
  fbx::Object& spine = b.Joint(hips, "Spine", {0.0, 0.0, 0.1});
  fbx::Object& spine1 = b.Joint(spine, "Spine1", {0.0, 0.0, 0.12});
  fbx::Object& chest = b.Joint(spine1, "Spine2", {0.0, 0.0, 0.12});
  fbx::Object& neck = b.Joint(chest, "Neck", {0.0, 0.0, 0.15});
  b.Joint(neck, "Head", {0.0, 0.0, 0.1});
  b.Side(hips, chest, "Right", -1.0, options);
  b.Side(hips, chest, "Left", 1.0, options);
  if (options.faceMesh) b.FaceMesh();
  return scene;
}

bool SaveTestRig(const std::string& path, const TestRigOptions& options) {
  std::string error;
  return BuildTestRig(options).Save(path, fbx::DocumentFormat::Binary, error);
}

// framesBetween must be the value the export ran with, because the key times and the take frames
// to compare with are derived from it.
ModelExportCheck CheckModelExport(const std::string& modelPath, const std::string& outputPath,
                                  const MotionData& take, int person, unsigned framesBetween,
                                  int faceChannel) {
  ModelExportCheck check;
  fbx::Scene model, out;
  if (!fbx::Scene::Load(modelPath, model, check.error)) return check;
  if (!fbx::Scene::Load(outputPath, out, check.error)) return check;
  // Both conversions have to come before GetUsedNodes reads the model, since its initial
  // orientations are compared with globals of the exported file.
  fbx::ConvertUnits(model, 1.0);
  fbx::ConvertAxes(model, fbx::AxesOf(out));
  std::vector<fbx::Object*> references;
  for (fbx::Object* n : out.Children(out.RootNode())) {
    if (n->name == "Reference") references.push_back(n);
  }
  const std::vector<fbx::Object*> stacks = fbx::Stacks(out);
  if (person >= static_cast<int>(references.size()) || stacks.empty()) {
    check.error = "no such person or no stack in the output";
    return check;
  }
  fbx::Object& stack = *stacks.front();
  // The model as it stands without its own animation, which stays behind.
  UsedNodeContext before, after;
  GetUsedNodes(before, model, nullptr, fbx::AnimTime::Unanimated());
  GetUsedNodes(after, out, references[person], fbx::AnimTime{&stack, 0, true});
  const AxisCodes axes = ReaderAxisCodes(before);

  std::vector<int> keyedSlots;
  std::unordered_set<const fbx::Object*> seen;
  for (int s = 0; s < kUsedSlotCount; ++s) {
    // The first slot of a hand carries the same orientation as the body's wrist slot, as TakeSlots
    // shows, so measuring it would repeat the wrist.
    if (s == kRightHandFirstSlot || s == kLeftHandFirstSlot) continue;
    if (before.usedNodes[s] == nullptr || !before.ownNode[s]) continue;
    if (after.usedNodes[s] == nullptr || after.usedNodes[s]->name != before.usedNodes[s]->name) {
      check.error = "slot " + std::to_string(s) + " holds another node in the output";
      return check;
    }
    // A node that fills several slots is measured once, under its lowest slot.
    if (seen.insert(after.usedNodes[s]).second) keyedSlots.push_back(s);
  }
  check.keyedNodes = static_cast<int>(keyedSlots.size());

  const std::vector<fbx::Object*> layers = fbx::Layers(out, stack);
  for (const int s : keyedSlots) {
    for (const char* channel : {"X", "Y", "Z"}) {
      const fbx::Object* curve =
          layers.empty()
              ? nullptr
              : fbx::FindCurve(out, *after.usedNodes[s], "Lcl Rotation", channel, *layers.front());
      if (curve == nullptr) continue;
      const std::vector<fbx::CurveKey>& keys = fbx::KeysOf(*curve).keys;
      for (std::size_t k = 1; k < keys.size(); ++k) {
        // This shows jumps that the orientation check cannot see: 179 followed by -179 degrees is
        // nearly the same pose but counts as a step of 358.
        check.largestAngleStep =
            std::max(check.largestAngleStep, std::abs(double{keys[k].value} - keys[k - 1].value));
      }
    }
  }

  const int step = static_cast<int>(framesBetween) + 1;
  // Key 0 is the initial pose and key k holds frame k * step - 1. With 10 frames and framesBetween
  // 2, step is 3, so keys 1 to 3 hold frames 2, 5 and 8, and frame 9 gets none. At 30 Hz the keys
  // then run at 10 Hz.
  const int keyedFrames = std::max(0, take.frameCount) / step;
  const double rate = take.frequency / step;
  check.keys = take.frameCount > 0 ? keyedFrames + 1 : 0;
  for (int k = 0; k < check.keys; ++k) {
    const int frame = k * step - 1;
    const fbx::AnimTime time{&stack, fbx::FrameToTicks(k, rate), true};
    std::array<Quat, kUsedSlotCount> slots;
    slots.fill(kIdentityQuat);
    if (k > 0) slots = TakeSlots(take, frame);
    for (const int s : keyedSlots) {
      const Quat got = fbx::RotationOf(fbx::GlobalTransform(out, *after.usedNodes[s], time));
      // At key 0 the slots are identity, so the expected orientation is the initial one itself.
      const Quat want = Multiply(RemapAxes(slots[s], axes), LoadXyzw(before.iniGlobalQuat[s]));
      check.worstDegrees = std::max(check.worstDegrees, AngleBetween(got, want));
    }
    // Key 0 must be left out here, as its frame index is -1.
    if (k > 0 && take.body != nullptr && after.usedNodes[0] != nullptr) {
      const Vec3 got = fbx::GlobalTransform(out, *after.usedNodes[0], time).translation;
      const Vec3 want = RemapAxes(LoadVec3(take.body[frame].jointPos[0]), axes);
      check.worstRootCm = std::max(check.worstRootCm, Length(got - want));
    }
  }

  if (faceChannel >= 0) {
    for (const FaceGeometryLinks& mesh : after.faceLinks) {
      bool own = false;
      for (const fbx::Object* node : out.Destinations(mesh.geometry->id, "Model")) {
        // The file can hold several persons, so a mesh counts only if one of its models has this
        // person's Reference node among its ancestors.
        for (const fbx::Object* n = node; n != nullptr; n = out.Parent(*n)) {
          own = own || n == references[person];
        }
      }
      if (!own || layers.empty()) continue;
      for (const FaceChannelLink& link : mesh.links) {
        if (link.channel != faceChannel) continue;
        // The link stores positions in these lists, so they must be taken from the same scene that
        // faceLinks was gathered from.
        fbx::Object* shape = fbx::BlendShapesOf(out, *mesh.geometry)[link.blendShapeIndex];
        fbx::Object* channel = fbx::ChannelsOf(out, *shape)[link.channelIndex];
        if (const fbx::Object* curve =
                fbx::FindCurve(out, *channel, "DeformPercent", "", *layers.front())) {
          for (const fbx::CurveKey& key : fbx::KeysOf(*curve).keys) {
            check.faceKeys.push_back(key.value);
          }
        }
      }
    }
  }
  check.loaded = true;
  return check;
}

}  // namespace KSVodoRoviv::testing
