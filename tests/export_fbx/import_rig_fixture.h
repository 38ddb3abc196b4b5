#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fbxio/animation.h"
#include "fbxio/fbx_time.h"
#include "fbxio/node_named.h"
#include "fbxio/scene.h"
#include "fbxio/scene_nodes.h"
#include "fbxio/scene_settings.h"
#include "math/vec3.h"

// Rigs built in memory for the matching, discovery and extraction tests: a
// y-up humanoid in centimetres facing +z (its right side towards -x), with
// five fingers on each hand.
namespace KSVodoRoviv::testing {

inline fbx::Object& AddNode(fbx::Scene& scene, fbx::Object& parent, std::string_view name,
                            const Vec3& translation, bool skeleton = true) {
  fbx::Object& node = fbx::CreateNode(scene, name);
  if (skeleton) {
    fbx::SetAttribute(scene, node,
                      fbx::CreateSkeletonAttribute(scene, name, fbx::SkeletonType::LimbNode));
  }
  fbx::SetVectorProperty(node, "Lcl Translation", translation, "Lcl Translation", "", "A");
  scene.AttachChild(parent, node);
  return node;
}

struct RigOptions {
  std::string prefix;        // before every joint name, e.g. "mixamorig:"
  int spineCount = 3;        // Spine, Spine1, ... below the hips
  bool fingers = true;       // five fingers of four joints on each hand
  bool toeEnds = false;      // "_End" nodes below toes and head
  double lengthScale = 1.0;  // every joint offset is multiplied by it
};

// A humanoid below `top`; returns the hips node. Joint names follow a common
// tool's scheme (LeftUpLeg, LeftLeg, LeftForeArm, LeftHandIndex1 ...).
inline fbx::Object& AddHumanoid(fbx::Scene& scene, fbx::Object& top, const RigOptions& o = {}) {
  const auto n = [&](std::string_view name) { return o.prefix + std::string(name); };
  const auto add = [&](fbx::Scene& sc, fbx::Object& parent, const std::string& name,
                       const Vec3& offset) -> fbx::Object& {
    return AddNode(sc, parent, name, offset * o.lengthScale);
  };
  fbx::Object& hips = add(scene, top, n("Hips"), {0.0, 100.0, 0.0});
  struct SideInfo {
    std::string_view side;
    double x;  // the side's direction along x: the right side is -x
  };
  for (const SideInfo s : {SideInfo{"Left", 1.0}, SideInfo{"Right", -1.0}}) {
    const std::string side(s.side);
    fbx::Object& up = add(scene, hips, n(side + "UpLeg"), {10.0 * s.x, -5.0, 0.0});
    fbx::Object& leg = add(scene, up, n(side + "Leg"), {0.0, -45.0, 0.0});
    fbx::Object& foot = add(scene, leg, n(side + "Foot"), {0.0, -42.0, 0.0});
    fbx::Object& toe = add(scene, foot, n(side + "ToeBase"), {0.0, -6.0, 12.0});
    if (o.toeEnds) add(scene, toe, n(side + "Toe_End"), {0.0, 0.0, 5.0});
  }
  fbx::Object* chest = &hips;
  for (int i = 0; i < o.spineCount; ++i) {
    const std::string name = i == 0 ? "Spine" : "Spine" + std::to_string(i);
    chest = &add(scene, *chest, n(name), {0.0, 10.0, 0.0});
  }
  fbx::Object& neck = add(scene, *chest, n("Neck"), {0.0, 15.0, 0.0});
  fbx::Object& head = add(scene, neck, n("Head"), {0.0, 10.0, 0.0});
  if (o.toeEnds) add(scene, head, n("HeadTop_End"), {0.0, 18.0, 0.0});
  for (const SideInfo s : {SideInfo{"Left", 1.0}, SideInfo{"Right", -1.0}}) {
    const std::string side(s.side);
    fbx::Object& shoulder = add(scene, *chest, n(side + "Shoulder"), {5.0 * s.x, 10.0, 0.0});
    fbx::Object& arm = add(scene, shoulder, n(side + "Arm"), {12.0 * s.x, 0.0, 0.0});
    fbx::Object& fore = add(scene, arm, n(side + "ForeArm"), {26.0 * s.x, 0.0, 0.0});
    fbx::Object& hand = add(scene, fore, n(side + "Hand"), {24.0 * s.x, 0.0, 0.0});
    if (!o.fingers) continue;
    const std::string_view fingers[] = {"Thumb", "Index", "Middle", "Ring", "Pinky"};
    for (int f = 0; f < 5; ++f) {
      fbx::Object* joint = &hand;
      for (int k = 1; k <= 4; ++k) {
        const Vec3 offset =
            k == 1 ? Vec3{4.0 * s.x, 0.0, 3.0 - 1.5 * f} : Vec3{2.5 * s.x, 0.0, 0.0};
        joint = &add(scene, *joint, n(side + "Hand" + std::string(fingers[f]) + std::to_string(k)),
                     offset);
      }
    }
  }
  return hips;
}

// A scene in centimetres, y up, at 30 frames a second with one stack and layer.
struct RigScene {
  fbx::Scene scene;
  fbx::Object* stack = nullptr;
  fbx::Object* layer = nullptr;
  fbx::Object* model = nullptr;  // the rig's top node
  fbx::Object* hips = nullptr;
};

inline constexpr double kRigRate = 30.0;

inline RigScene MakeRigScene(const RigOptions& options = {}, std::string_view modelName = "Rig") {
  RigScene r;
  fbx::ConvertUnits(r.scene, 1.0);
  fbx::SetTimeMode(r.scene, static_cast<int>(fbx::TimeMode::Frames30));
  r.stack = &fbx::CreateStack(r.scene, "Take 001");
  r.layer = &fbx::CreateLayer(r.scene, "BaseLayer");
  fbx::AddLayer(r.scene, *r.stack, *r.layer);
  fbx::SetCurrentStack(r.scene, r.stack);
  r.model = &AddNode(r.scene, r.scene.RootNode(), modelName, {}, false);
  r.hips = &AddHumanoid(r.scene, *r.model, options);
  return r;
}

// Keys one channel of a node's property at frames first, first + 1, ...
inline void KeyChannel(fbx::Scene& scene, fbx::Object& layer, fbx::Object& node,
                       std::string_view property, std::string_view channel, int firstFrame,
                       const std::vector<float>& values, double rate = kRigRate) {
  fbx::Object* curve = fbx::CurveOf(scene, node, property, channel, layer, true);
  fbx::CurveData& keys = fbx::KeysOf(*curve);
  for (std::size_t k = 0; k < values.size(); ++k) {
    const std::int64_t t = fbx::FrameToTicks(firstFrame + static_cast<double>(k), rate);
    fbx::SetKey(keys, fbx::AddKey(keys, t), values[k], fbx::KeyInterpolation::Linear);
  }
}

using fbx::testing::NodeNamed;

}  // namespace KSVodoRoviv::testing
