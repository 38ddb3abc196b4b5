#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fbxio/affine.h"
#include "fbxio/animation.h"
#include "fbxio/scene.h"
#include "math/skeleton_names.h"
#include "math/skeleton_tables.h"

// What an FBX model offers the take: the nodes of its 63 skeleton slots, the
// blend-shape channels of its 52 face channels, its initial pose and the
// model axes that carry the system's right, forward and up. The FBX import
// and the model export each keep one UsedNodeContext, refilled by every
// discovery on it.
namespace KSVodoRoviv {

// Slots 0..22 are the body's (Joint), 23..42 the right hand's and 43..62 the
// left hand's (HandJoint).
inline constexpr int kUsedSlotCount = kBodyJointCount + 2 * kHandJointCount;
inline constexpr int kRightHandFirstSlot = kBodyJointCount;
inline constexpr int kLeftHandFirstSlot = kBodyJointCount + kHandJointCount;

constexpr int HandFirstSlot(HandSide side) {
  return side == HandSide::Right ? kRightHandFirstSlot : kLeftHandFirstSlot;
}

// The slot whose initial pose a slot hangs from: the body or hand parent
// table, within the same hand; -1 for the Hips and the two hand roots.
int SlotParent(int slot);

// One blend-shape channel that carries a face channel. Readers find the
// channel again as ChannelsOf(BlendShapesOf(geometry)[blendShapeIndex])[channelIndex].
struct FaceChannelLink {
  int channel = 0;  // 0..51, index into the face weights and face channel names
  int blendShapeIndex = 0;
  int channelIndex = 0;
};

// The animated weight property of a blend-shape channel.
inline constexpr std::string_view kChannelWeightProperty = "DeformPercent";

// The channel object of a link among the geometry's blend shapes
// (BlendShapesOf), or null when the link names none of them.
fbx::Object* FaceChannelObject(const fbx::Scene& scene,
                               const std::vector<fbx::Object*>& blendShapes,
                               const FaceChannelLink& link);

// The face links of one mesh, by its geometry.
struct FaceGeometryLinks {
  fbx::Object* geometry = nullptr;
  std::vector<FaceChannelLink> links;
};

// Which model axis carries each system axis: codes[k] = +-1, +-2 or +-3 says
// that system axis k (0 x, 1 y, 2 z) is model axis |codes[k]| (1 x, 2 y,
// 3 z), reversed when negative.
using AxisCodes = std::array<int, 3>;

// A y-up model facing +z: system x is model -x, system y model z, system z
// model y; the fallback of a new context.
inline constexpr AxisCodes kDefaultAxisCodes = {-1, 3, 2};

// Quaternions here are (x, y, z, w), as FBX tools hold them; positions are in
// the scene's own axes and units.
struct UsedNodeContext {
  UsedNodeContext();

  std::array<fbx::Object*, kUsedSlotCount> usedNodes{};
  // Whether the matching found the slot's node itself. A slot without a node
  // of its own takes the node of the slot before it (in slot order, not the
  // skeleton's), so one node can stand in several slots; only the slot that
  // found it should drive it. Hand slot 0 normally finds the body's wrist
  // node again.
  std::array<bool, kUsedSlotCount> ownNode{};
  std::vector<FaceGeometryLinks> faceLinks;
  // The FBX order code (0 XYZ .. 5 ZYX) in which each slot's node turns by
  // its "Lcl Rotation": XYZ while its rotation is not active, and for the
  // spheric order. 0 for a slot without a node.
  std::array<int, kUsedSlotCount> rotationOrder{};
  double iniGlobalPosi[kUsedSlotCount][3];
  double iniGlobalQuat[kUsedSlotCount][4];
  // The Hips node's FBX parent: its position, and its whole world transform
  // (scale included; rigs from some tools carry a factor of 100 there).
  double rootParentPosi[3];
  fbx::Affine rootParentTransform;
  // Slot 0: world orientation of the Hips node's FBX parent; other slots: the
  // orientation of the node's FBX parent relative to the initial orientation
  // of its slot parent (identity where the FBX parent is the slot parent's node).
  double parentOffsetQuat[kUsedSlotCount][4];
  // The part of a node's local rotation that its "Lcl Rotation" does not make
  // (pre- and post-rotation): local rotation * Lcl Rotation^-1, the latter in
  // the node's own order. With a post-rotation the two do not separate.
  double localJointQuat[kUsedSlotCount][4];

  // Names of the slots; the matching does not use them (it goes by keywords).
  BodyNameTable bodyNodesName;
  HandNameTable rightFingerNodesName;
  HandNameTable leftFingerNodesName;
  // Meshes searched for face channels; empty: every mesh.
  std::vector<std::string> faceBlendShapeNodesName;
  // The names sought in blend-shape channel names, in face weight order.
  FaceNameTable faceBlendShapeChannelsName;

  bool nodesReady = false;
  // The model axis (1 x, 2 y, 3 z, negative: reversed) of the system's x
  // (the model's right), y (forward) and z (up). Three different axes after
  // every discovery (the default ones where the pose does not tell).
  int axisCodes[3] = {0, 0, 0};
  // What axisCodes become where the pose does not tell them, and what
  // readers use without a discovery that found the Hips.
  AxisCodes fallbackAxisCodes;
  fbx::Scene* scene = nullptr;
};

// Whether the codes name three different axes.
bool NamesThreeAxes(std::span<const int, 3> codes);

// +1 when codes that name three different axes keep handedness (a turn),
// -1 when they mirror: the determinant of their signed permutation.
double Handedness(const AxisCodes& axes);

// Refills the context from the scene, afresh: nothing of an earlier
// discovery survives. With a model node, the body is searched from it and
// meshes below its FBX parent; without one, both from the scene's root. The
// initial pose is the one at `poseTime`; without it, at time 0 of the
// scene's current stack.
void GetUsedNodes(UsedNodeContext& context, fbx::Scene& scene, fbx::Object* model);
void GetUsedNodes(UsedNodeContext& context, fbx::Scene& scene, fbx::Object* model,
                  const fbx::AnimTime& poseTime);

// Time 0 of the scene's current stack.
fbx::AnimTime TimeZero(const fbx::Scene& scene);

// Adds the face links of one mesh node.
void CollectFaceChannels(UsedNodeContext& context, const fbx::Object& meshNode);

// The rotation of a node's local transform at `time` that does not come from
// its "Lcl Rotation" value, (x, y, z, w).
void ComputeLocalJointQuat(const fbx::Scene& scene, const fbx::Object& node,
                           const fbx::AnimTime& time, double out[4]);

// Initial positions and orientations of the slots; false, with nothing
// changed, when the model has no Hips node.
bool ComputeInitialPose(UsedNodeContext& context, const fbx::AnimTime& time);

// axisCodes from the initial positions; codes that do not name three
// different axes become the context's fallback.
void DetectModelAxes(UsedNodeContext& context);

// Copies the initial positions and orientations (x, y, z, w) of the body and
// both hands; false, with the arrays untouched, before a discovery or
// without a Hips node.
bool DumpInitialPose(const UsedNodeContext& context, double body[kBodyJointCount][3],
                     double rightHand[kHandJointCount][3], double leftHand[kHandJointCount][3],
                     double bodyQuat[kBodyJointCount][4], double rightHandQuat[kHandJointCount][4],
                     double leftHandQuat[kHandJointCount][4]);

// The axis codes a reader should use: the context's after a discovery that
// found the Hips, else its fallback.
AxisCodes ReaderAxisCodes(const UsedNodeContext& context);

// (x, y, z, w) quaternions of the context to and from the system's (w, x, y, z).
inline Quat LoadXyzw(const double q[4]) { return {q[3], q[0], q[1], q[2]}; }
inline void StoreXyzw(const Quat& q, double out[4]) {
  out[0] = q.x;
  out[1] = q.y;
  out[2] = q.z;
  out[3] = q.w;
}

}  // namespace KSVodoRoviv
