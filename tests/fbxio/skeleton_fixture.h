/*
 * Builds the small animated skeleton that the scene tests save, damage, merge and measure.
 * Settings, stack and layer come first because the joints' curves are attached to that layer; the
 * pose and the choice of current stack follow once the nodes exist. The tests derive their
 * expected values from the numbers used here, so a change to the key values, offsets or pose order
 * has to be made there as well.
 */
#pragma once

#include "fbxio/animation.h"
#include "fbxio/fbx_time.h"
#include "fbxio/scene.h"
#include "fbxio/scene_nodes.h"
#include "fbxio/scene_settings.h"

namespace KSVodoRoviv::fbx::testing {

constexpr double kRate = 30.0;
// The last frame's number, not the count of keys: loops run from 0 up to and including it, giving
// 11 keys.
constexpr int kFrames = 10;

// A root with a chain of three limb nodes, a rest pose and one key per frame
// on the chain's rotations and the first joint's translation, as a skeleton
// export builds it.
inline Scene SkeletonScene() {
  Scene scene;
  ConvertUnits(scene, 1.0);
  SetTimeMode(scene, static_cast<int>(TimeMode::Frames30));
  SetTimeSpan(scene, 0, FrameToTicks(kFrames, kRate));
  Object& stack = CreateStack(scene, "Take");
  Object& layer = CreateLayer(scene, "Layer");
  AddLayer(scene, stack, layer);
  Object& root = CreateNode(scene, "Reference");
  SetAttribute(scene, root, CreateSkeletonAttribute(scene, "Reference", SkeletonType::Root));
  scene.AttachChild(scene.RootNode(), root);
  Object* parent = &root;
  const char* names[] = {"Hips", "Spine", "Head"};
  for (int j = 0; j < 3; ++j) {
    Object& node = CreateNode(scene, names[j]);
    Object& attribute = CreateSkeletonAttribute(scene, names[j], SkeletonType::LimbNode);
    SetNumberProperty(attribute, "Size", 30.0);
    SetAttribute(scene, node, attribute);
    // Hips sits at 0 when not animated while its curve starts at 100, so a test can tell the two
    // sources apart.
    SetVectorProperty(node, "Lcl Translation", {0.0, j == 0 ? 0.0 : 10.0, 0.0}, "Lcl Translation",
                      "", "A");
    scene.AttachChild(*parent, node);
    for (const char* channel : {"X", "Y", "Z"}) {
      Object* curve = CurveOf(scene, node, "Lcl Rotation", channel, layer, true);
      CurveData& keys = KeysOf(*curve);
      for (int f = 0; f <= kFrames; ++f) {
        const std::size_t k = AddKey(keys, FrameToTicks(f, kRate));
        // The values run from 0 to 90 in steps of 9, small whole numbers that a float holds
        // exactly.
        SetKey(keys, k, static_cast<float>(9 * f), KeyInterpolation::Constant);
      }
    }
    parent = &node;
  }
  // Hips is the only child of the root, as every later joint hangs from the joint before it.
  Object& hips = *scene.Children(root).front();
  Object* ty = CurveOf(scene, hips, "Lcl Translation", "Y", layer, true);
  for (int f = 0; f <= kFrames; ++f) {
    SetKey(KeysOf(*ty), AddKey(KeysOf(*ty), FrameToTicks(f, kRate)), 100.0f + f,
           KeyInterpolation::Linear);
  }
  Object& pose = CreatePose(scene, "Reference", PoseType::Rest);
  AddPoseEntry(pose, root, Affine{}, false);
  AddPoseEntry(pose, hips, Affine{}, false);
  SetCurrentStack(scene, &stack);
  return scene;
}

}  // namespace KSVodoRoviv::fbx::testing
