#pragma once

#include <array>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "export/fbx/model_rotation.h"
#include "export/fbx/used_nodes.h"
#include "export/fbx/write_settings.h"
#include "fbxio/anim_curve.h"
#include "fbxio/scene.h"
#include "math/quat.h"
#include "math/vec3.h"

// The keys of one person of a model export: one translation key triple on
// the Hips, one rotation key triple on every keyed node and one key on every
// linked face blend-shape channel per exported pose, all with constant
// interpolation.
namespace KSVodoRoviv {

inline constexpr std::string_view kKSAnimStackName = "KSAnimStack";
inline constexpr std::string_view kKSAnimLayerName = "KSAnimLayer";

// One pose in the take's axes: the root in metres, the orientations of the
// 63 slots (w, x, y, z; body, right hand, left hand as in UsedNodeContext)
// and the 52 face weights.
struct ModelPose {
  Vec3 root;
  std::array<Quat, kUsedSlotCount> slots;
  std::array<double, kFaceChannelCount> face{};
};

// A stack mode that is not one of the three acts as the default stack.
AnimStackChoice StackChoiceOf(std::int32_t usedAnimStack);

// "KSAnimStack_" followed by year, month, day, hour, minute and second.
std::string DatedStackName(const std::tm& localTime);

// The layer that receives a person's keys: the first layer of the scene's
// first stack (Default), of the stack "KSAnimStack" (KSAnimStack) or of a new
// stack named by the local time (WithNowDate). A stack that is missing is
// made, and a stack without a layer gets "KSAnimLayer".
fbx::Object& ChooseAnimStackAndLayer(fbx::Scene& scene, AnimStackChoice choice);

// Writes the keys of one person. The curves it keys are emptied before the
// person's first key.
class ModelKeyWriter {
 public:
  // `modelTop` is the node the person's model hangs from; only face channels
  // of meshes below it are keyed. `expectedKeys`: room made in each curve.
  ModelKeyWriter(fbx::Scene& scene, const UsedNodeContext& context, fbx::Object& layer,
                 const fbx::Object& modelTop, std::size_t expectedKeys = 0);

  // Adds the next key: key n lies at the tick nearest to n / rate seconds
  // (rate > 0, keys per second). Zero orientations count as none.
  void WriteMotionFrameKeys(double rate, const ModelPose& pose);

 private:
  struct FaceCurve {
    fbx::CurveData* curve = nullptr;
    int channel = 0;
  };
  void CollectCurves(const UsedNodeContext& context, fbx::Object& layer,
                     const fbx::Object& modelTop);
  void Key(fbx::CurveData* curve, std::int64_t ticks, double value) const;
  // An angle key near the key before (angle_continuity.h).
  void KeyAngle(fbx::CurveData* curve, std::int64_t ticks, double degrees) const;

  fbx::Scene& scene_;
  ModelKeyPlan plan_;
  std::vector<std::array<fbx::CurveData*, 3>> rotationCurves_;  // per plan node: X, Y, Z
  std::array<fbx::CurveData*, 3> translationCurves_{};          // the Hips: X, Y, Z
  std::vector<FaceCurve> faceCurves_;
  std::size_t expectedKeys_ = 0;
  int keyCount_ = 0;
  std::vector<Quat> globals_;  // scratch of ComputeLocalEulers
  std::vector<Vec3> angles_;
};

}  // namespace KSVodoRoviv
