/*
 * Fills a UsedNodeContext from an FBX scene and answers questions about the result. A discovery
 * runs in a fixed order, each step reading what earlier ones left in the context: reset, face
 * channels, body nodes, hand nodes, initial pose, model axes. The hand search starts from the
 * wrists the body search stored, and the axes come from the stored positions, not from the nodes.
 * Discovery finishes even when no Hips node is found, so the readers test for that node as well as
 * for nodesReady.
 */
#include "export/fbx/used_nodes.h"

#include <cmath>
#include <cstdlib>

#include "export/fbx/node_matching.h"
#include "fbxio/scene_nodes.h"
#include "fbxio/transform.h"

namespace KSVodoRoviv {

namespace {

constexpr int kXyzOrder = static_cast<int>(fbx::FbxRotationOrder::XYZ);
constexpr double kIdentityXyzw[4] = {0.0, 0.0, 0.0, 1.0};

struct Hand {
  HandSide side;
  Joint wrist;
};
constexpr Hand kHands[] = {{HandSide::Right, Joint::RightHand}, {HandSide::Left, Joint::LeftHand}};

void Copy3(const double from[3], double to[3]) {
  for (int i = 0; i < 3; ++i) to[i] = from[i];
}
void Copy4(const double from[4], double to[4]) {
  for (int i = 0; i < 4; ++i) to[i] = from[i];
}

// Everything a discovery computes, as a new context has it.
void ResetPose(UsedNodeContext& c) {
  // Name tables, the mesh filter, the fallback codes and the scene pointer are not touched here,
  // so a caller's settings last from one discovery to the next.
  c.usedNodes.fill(nullptr);
  c.ownNode.fill(false);
  c.faceLinks.clear();
  c.rotationOrder.fill(kXyzOrder);
  for (int s = 0; s < kUsedSlotCount; ++s) {
    for (int i = 0; i < 3; ++i) c.iniGlobalPosi[s][i] = 0.0;
    Copy4(kIdentityXyzw, c.iniGlobalQuat[s]);
    Copy4(kIdentityXyzw, c.parentOffsetQuat[s]);
    Copy4(kIdentityXyzw, c.localJointQuat[s]);
  }
  for (int i = 0; i < 3; ++i) {
    c.rootParentPosi[i] = 0.0;
    c.axisCodes[i] = 0;
  }
  c.rootParentTransform = fbx::Affine{};
  // Stays false until GetUsedNodes has done its last step, so readers do not take a half-filled
  // context for a finished one.
  c.nodesReady = false;
}

Quat GlobalRotation(const fbx::Scene& scene, const fbx::Object& node, const fbx::AnimTime& time) {
  return fbx::RotationOf(fbx::GlobalTransform(scene, node, time));
}

// q^-1 as conjugate over squared norm; a zero norm counts as 1.
Quat InverseOrConjugate(const Quat& q) {
  // For q = (2, 0, 0, 0) the norm is 4 and the result (0.5, 0, 0, 0), whose product with q is 1. A
  // zero quaternion gives zero back instead of a division by zero.
  const double n = NormSquared(q);
  return Conjugate(q) / (n != 0.0 ? n : 1.0);
}

// The initial values of one slot that has a node.
void ComputeSlotPose(UsedNodeContext& c, int slot, int parentSlot, const fbx::AnimTime& time) {
  const fbx::Scene& scene = *c.scene;
  const fbx::Object& node = *c.usedNodes[slot];
  ComputeLocalJointQuat(scene, node, time, c.localJointQuat[slot]);
  c.rotationOrder[slot] = fbx::RotationOrderOf(node);
  const fbx::Affine global = fbx::GlobalTransform(scene, node, time);
  StoreVec3(global.translation, c.iniGlobalPosi[slot]);
  StoreXyzw(fbx::RotationOf(global), c.iniGlobalQuat[slot]);
  const fbx::Object* parent = scene.Parent(node);
  // Without an FBX parent the slot's parentOffsetQuat keeps the value it had, which is the
  // identity after ResetPose.
  if (parent == nullptr) return;
  if (slot == Index(Joint::Hips)) {
    c.rootParentTransform = fbx::GlobalTransform(scene, *parent, time);
    StoreVec3(c.rootParentTransform.translation, c.rootParentPosi);
  }
  // For the Hips, parentSlot is the slot itself, so this test lets them through to the branch
  // below. A finger's slot parent can be null when the hand search found no root node; its offset
  // then stays as it was.
  if (c.usedNodes[parentSlot] == nullptr || parent == c.usedNodes[parentSlot]) return;
  const Quat parentRotation = GlobalRotation(scene, *parent, time);
  if (slot == Index(Joint::Hips)) {
    StoreXyzw(parentRotation, c.parentOffsetQuat[slot]);
  } else {
    // Solves slotParent * offset = parentRotation. With the slot parent turned 30 degrees about z
    // and the FBX parent 50 degrees about z, the offset is 20 degrees about z. The slot parent's
    // orientation must already be stored, so parents have to be posed before their children.
    const Quat slotParent = LoadXyzw(c.iniGlobalQuat[parentSlot]);
    StoreXyzw(Multiply(InverseOrConjugate(slotParent), parentRotation), c.parentOffsetQuat[slot]);
  }
}

// A slot without a node stands where its slot parent stands.
void CopySlotPose(UsedNodeContext& c, int slot, int from) {
  // Only position and orientation are copied; the slot's offset, local joint rotation and rotation
  // order stay as they were.
  Copy3(c.iniGlobalPosi[from], c.iniGlobalPosi[slot]);
  Copy4(c.iniGlobalQuat[from], c.iniGlobalQuat[slot]);
}

void PoseSlot(UsedNodeContext& c, int slot, const fbx::AnimTime& time) {
  // SlotParent gives -1 for the Hips, which would index before the arrays, so the Hips stand in as
  // their own parent.
  const int parentSlot = slot == Index(Joint::Hips) ? slot : SlotParent(slot);
  if (c.usedNodes[slot] != nullptr) {
    ComputeSlotPose(c, slot, parentSlot, time);
  } else {
    CopySlotPose(c, slot, parentSlot);
  }
}

// A hand's root is the body's wrist, whatever node the hand search found.
void CopyWristPose(UsedNodeContext& c, int handSlot, int wristSlot) {
  CopySlotPose(c, handSlot, wristSlot);
  Copy4(c.parentOffsetQuat[wristSlot], c.parentOffsetQuat[handSlot]);
  Copy4(c.localJointQuat[wristSlot], c.localJointQuat[handSlot]);
  c.rotationOrder[handSlot] = c.rotationOrder[wristSlot];
}

// Slots found by the matching own their nodes; an empty slot takes the node
// of the slot before it.
template <std::size_t N>
void StoreWithFill(UsedNodeContext& c, int firstSlot, const std::array<fbx::Object*, N>& found) {
  // Found nodes {A, null, null, B} are stored as A, A, A, B, with ownNode true, false, false,
  // true. The first slot is never filled from its neighbour: slot 0 has none, and a hand's first
  // slot would take a node from the body or the other hand. If it is empty, the slots after it
  // stay null up to the first found node.
  for (std::size_t k = 0; k < N; ++k) {
    const int slot = firstSlot + static_cast<int>(k);
    c.ownNode[slot] = found[k] != nullptr;
    c.usedNodes[slot] = found[k] != nullptr || k == 0 ? found[k] : c.usedNodes[slot - 1];
  }
}

// Meshes below `top`, node before children, children in order.
template <typename Visit>
void WalkDepthFirst(const fbx::Scene& scene, const fbx::Object& top, Visit&& visit) {
  // Calls `visit` for every node, `top` included; the visitor picks out the meshes. The explicit
  // stack keeps a deep scene from using up the call stack. Children are pushed last to first so
  // that the first is popped next, and its whole subtree is visited before its siblings.
  std::vector<const fbx::Object*> pending{&top};
  while (!pending.empty()) {
    const fbx::Object* node = pending.back();
    pending.pop_back();
    visit(*node);
    const std::vector<fbx::Object*> children = scene.Children(*node);
    for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(*it);
  }
}

// The axis (0, 1, 2) whose component is larger in size than both others, or -1.
int DominantAxis(const Vec3& v) {
  // (1, -7, 2) gives 1. The comparison is strict, so a tie for the largest, as in (0, 5, 5), and
  // the zero vector both give -1, and callers then leave their code unset.
  const double a[3] = {std::abs(v.x), std::abs(v.y), std::abs(v.z)};
  for (int k = 0; k < 3; ++k) {
    if (a[k] > a[(k + 1) % 3] && a[k] > a[(k + 2) % 3]) return k;
  }
  return -1;
}

double Component(const Vec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// Axis number (1..3) of `axis`, negated when the direction's component is
// negative (zero counts as positive).
int AxisCode(const Vec3& direction, int axis) {
  // The shift by one lets axis 0 carry a sign: direction (0, -4, 0) on axis 1 gives -2.
  return Component(direction, axis) < 0.0 ? -(axis + 1) : axis + 1;
}

Vec3 InitialPosition(const UsedNodeContext& c, Joint j) {
  return LoadVec3(c.iniGlobalPosi[Index(j)]);
}

}  // namespace

UsedNodeContext::UsedNodeContext()
    : bodyNodesName(DefaultBodyJointNames()),
      rightFingerNodesName(DefaultHandJointNames(HandSide::Right)),
      leftFingerNodesName(DefaultHandJointNames(HandSide::Left)),
      faceBlendShapeChannelsName(DefaultFaceChannelNames()),
      fallbackAxisCodes(kDefaultAxisCodes) {
  // The pose arrays have no initializers of their own, so this call gives them their first values.
  ResetPose(*this);
}

// A code of 0, one beyond 3 in size, or a repeated axis fails: {-1, 3, 2} passes, {1, -1, 2} does
// not.
bool NamesThreeAxes(std::span<const int, 3> codes) {
  bool seen[3] = {false, false, false};
  for (const int code : codes) {
    const int axis = std::abs(code) - 1;
    if (axis < 0 || axis > 2 || seen[axis]) return false;
    seen[axis] = true;
  }
  return true;
}

double Handedness(const AxisCodes& axes) {
  // The permutation (0 1 2 -> a b c) is even when b follows a cyclically.
  const int a = std::abs(axes[0]) - 1, b = std::abs(axes[1]) - 1;
  // For {-1, 3, 2}, a = 0 and b = 2 make the permutation odd (-1), and the one negative code turns
  // that into +1. The parity test looks at two axes only, so the codes must have passed
  // NamesThreeAxes.
  double sign = (b - a + 3) % 3 == 1 ? 1.0 : -1.0;
  for (const int code : axes) sign *= code < 0 ? -1.0 : 1.0;
  return sign;
}

int SlotParent(int slot) {
  if (slot < kRightHandFirstSlot) return kBodyParents[slot];
  // Hand tables count from 0 within a hand: parent 4 is slot 27 on the right and 47 on the left.
  const int first = slot < kLeftHandFirstSlot ? kRightHandFirstSlot : kLeftHandFirstSlot;
  const int parent = kHandParents[slot - first];
  return parent < 0 ? -1 : first + parent;
}

fbx::AnimTime TimeZero(const fbx::Scene& scene) {
  return fbx::AnimTime{fbx::CurrentStack(scene), 0, true};
}

void GetUsedNodes(UsedNodeContext& context, fbx::Scene& scene, fbx::Object* model) {
  GetUsedNodes(context, scene, model, TimeZero(scene));
}

void GetUsedNodes(UsedNodeContext& context, fbx::Scene& scene, fbx::Object* model,
                  const fbx::AnimTime& poseTime) {
  ResetPose(context);
  context.scene = &scene;

  // Starting at the model's parent takes in meshes that stand beside the model node; a model
  // without a parent is itself the top.
  fbx::Object* meshTop = &scene.RootNode();
  if (model != nullptr) {
    fbx::Object* parent = scene.Parent(*model);
    meshTop = parent != nullptr ? parent : model;
  }
  WalkDepthFirst(scene, *meshTop, [&](const fbx::Object& node) {
    if (fbx::IsMesh(fbx::AttributeOf(scene, node))) CollectFaceChannels(context, node);
  });

  // The body must be stored before the hands, whose search starts at the wrist slot. If no wrist
  // was matched, that slot holds the fill from the slot before it, or null.
  StoreWithFill(context, 0, FindBodyNodes(scene, model != nullptr ? model : &scene.RootNode()));
  for (const Hand& hand : kHands) {
    StoreWithFill(context, HandFirstSlot(hand.side),
                  FindHandNodes(scene, context.usedNodes[Index(hand.wrist)]));
  }

  // The result is not needed here: without Hips the positions stay zero, DetectModelAxes finds no
  // direction in them and the fallback codes are taken.
  ComputeInitialPose(context, poseTime);
  DetectModelAxes(context);
  context.nodesReady = true;
}

void CollectFaceChannels(UsedNodeContext& context, const fbx::Object& meshNode) {
  if (context.scene == nullptr) return;
  const fbx::Scene& scene = *context.scene;
  fbx::Object* geometry = fbx::AttributeOf(scene, meshNode);
  if (geometry == nullptr) return;
  const std::vector<fbx::Object*> blendShapes = fbx::BlendShapesOf(scene, *geometry);
  if (blendShapes.empty()) return;
  // One matching entry is enough to let the mesh through; blank entries are passed over before the
  // match.
  if (!context.faceBlendShapeNodesName.empty()) {
    bool qualifies = false;
    for (const std::string& entry : context.faceBlendShapeNodesName) {
      if (StripSpaces(entry).empty()) continue;
      if (NameMatches(meshNode.name, entry, kMatchLooseLowerCase)) qualifies = true;
    }
    if (!qualifies) return;
  }
  FaceGeometryLinks found{geometry, {}};
  for (std::size_t d = 0; d < blendShapes.size(); ++d) {
    const std::vector<fbx::Object*> channels = fbx::ChannelsOf(scene, *blendShapes[d]);
    for (std::size_t c = 0; c < channels.size(); ++c) {
      // There is no early exit: a channel whose name contains several sought names gets a link for
      // each, and several channels can carry the same face channel. The link keeps positions in
      // the lists, so it holds only while the order of deformers and channels does.
      for (int k = 0; k < kFaceChannelCount; ++k) {
        if (NameContainsLoose(channels[c]->name, context.faceBlendShapeChannelsName[k])) {
          found.links.push_back({k, static_cast<int>(d), static_cast<int>(c)});
        }
      }
    }
  }
  // A mesh without a hit leaves no entry, so stored entries have at least one link.
  if (!found.links.empty()) context.faceLinks.push_back(std::move(found));
}

fbx::Object* FaceChannelObject(const fbx::Scene& scene,
                               const std::vector<fbx::Object*>& blendShapes,
                               const FaceChannelLink& link) {
  if (link.blendShapeIndex < 0 ||
      static_cast<std::size_t>(link.blendShapeIndex) >= blendShapes.size()) {
    return nullptr;
  }
  const std::vector<fbx::Object*> channels =
      fbx::ChannelsOf(scene, *blendShapes[link.blendShapeIndex]);
  if (link.channelIndex < 0 || static_cast<std::size_t>(link.channelIndex) >= channels.size()) {
    return nullptr;
  }
  return channels[link.channelIndex];
}

void ComputeLocalJointQuat(const fbx::Scene& scene, const fbx::Object& node,
                           const fbx::AnimTime& time, double out[4]) {
  // The local rotation is extra * own, so multiplying by the inverse of `own` on the right leaves
  // the extra part. With a pre-rotation of 90 degrees about x and 30 degrees of Lcl Rotation about
  // x, local is 120 and the result 90. The conjugate serves as inverse because `own` comes from a
  // rotation matrix and has unit length.
  const Quat own = QuatFromRotationMatrix(fbx::EulerDegreesToMatrix(
      fbx::VectorProperty(node, "Lcl Rotation"), fbx::RotationOrderOf(node)));
  const Quat local = fbx::RotationOf(fbx::LocalTransform(scene, node, time));
  StoreXyzw(Multiply(local, Conjugate(own)), out);
}

bool ComputeInitialPose(UsedNodeContext& context, const fbx::AnimTime& time) {
  if (context.scene == nullptr || context.usedNodes[Index(Joint::Hips)] == nullptr) return false;
  // The body goes first because the hands copy the wrist's values, and hand slot 0 is done before
  // the fingers that hang from it.
  for (int s = 0; s < kBodyJointCount; ++s) PoseSlot(context, s, time);
  for (int j = 0; j < kHandJointCount; ++j) {
    for (const Hand& hand : kHands) {
      const int slot = HandFirstSlot(hand.side) + j;
      if (j == 0) {
        CopyWristPose(context, slot, Index(hand.wrist));
      } else {
        PoseSlot(context, slot, time);
      }
    }
  }
  return true;
}

void DetectModelAxes(UsedNodeContext& context) {
  int* codes = context.axisCodes;
  // Up runs from the right foot to the right upper leg.
  const Vec3 up =
      InitialPosition(context, Joint::RightUpperLeg) - InitialPosition(context, Joint::RightFoot);
  // With up = (2, 80, 1) the y axis dominates and codes[2] becomes 2. A tie or a zero difference
  // leaves the code alone.
  if (const int axis = DominantAxis(up); axis >= 0) codes[2] = AxisCode(up, axis);
  // Right runs from the right upper arm to the right hand, across the up axis.
  const Vec3 side =
      InitialPosition(context, Joint::RightHand) - InitialPosition(context, Joint::RightUpperArm);
  // Clearing the up axis keeps a hanging arm from choosing it again: side (-20, -50, 3) with y up
  // leaves (20, 0, 3), so x wins. The sign is read from `side`, which gives -1. If up was not
  // found, upAxis is -1 and nothing is cleared.
  Vec3 across{std::abs(side.x), std::abs(side.y), std::abs(side.z)};
  const int upAxis = std::abs(codes[2]) - 1;
  if (upAxis == 0) across.x = 0.0;
  if (upAxis == 1) across.y = 0.0;
  if (upAxis == 2) across.z = 0.0;
  if (const int axis = DominantAxis(across); axis >= 0) codes[0] = AxisCode(side, axis);
  // Forward runs from the right foot to the right toe, along the axis left
  // over. Where the toe gives no direction (a rig without toes fills the toe
  // slot from the foot), forward is up x side, as in the system's
  // right-handed axes, so that the codes turn the take and never mirror it.
  const Vec3 front =
      InitialPosition(context, Joint::RightToe) - InitialPosition(context, Joint::RightFoot);
  for (int axis = 0; axis < 3; ++axis) {
    if (axis + 1 != std::abs(codes[2]) && axis + 1 != std::abs(codes[0])) {
      // The front component need not be the largest, since only this axis is free. With codes 2
      // and -1 taken, front (-1, -5, 12) gives 3.
      codes[1] = AxisCode(front, axis);
      const std::span<const int, 3> found(codes, 3);
      // A zero component always yields a positive code, so handedness decides: {1, 3, 2} would
      // mirror and becomes {1, -3, 2}. NamesThreeAxes comes first because Handedness relies on it.
      if (Component(front, axis) == 0.0 && NamesThreeAxes(found) &&
          Handedness({codes[0], codes[1], codes[2]}) < 0.0) {
        codes[1] = -codes[1];
      }
      break;
    }
  }
  // The fallback replaces all three codes together; mixing it with detected ones could name an
  // axis twice.
  if (!NamesThreeAxes(std::span<const int, 3>(codes, 3))) {
    for (int i = 0; i < 3; ++i) codes[i] = context.fallbackAxisCodes[i];
  }
}

bool DumpInitialPose(const UsedNodeContext& context, double body[kBodyJointCount][3],
                     double rightHand[kHandJointCount][3], double leftHand[kHandJointCount][3],
                     double bodyQuat[kBodyJointCount][4], double rightHandQuat[kHandJointCount][4],
                     double leftHandQuat[kHandJointCount][4]) {
  if (!context.nodesReady || context.usedNodes[Index(Joint::Hips)] == nullptr) return false;
  for (int s = 0; s < kBodyJointCount; ++s) {
    Copy3(context.iniGlobalPosi[s], body[s]);
    Copy4(context.iniGlobalQuat[s], bodyQuat[s]);
  }
  // Row 0 of each hand repeats the body's wrist, as CopyWristPose stored it.
  for (int j = 0; j < kHandJointCount; ++j) {
    Copy3(context.iniGlobalPosi[kRightHandFirstSlot + j], rightHand[j]);
    Copy4(context.iniGlobalQuat[kRightHandFirstSlot + j], rightHandQuat[j]);
    Copy3(context.iniGlobalPosi[kLeftHandFirstSlot + j], leftHand[j]);
    Copy4(context.iniGlobalQuat[kLeftHandFirstSlot + j], leftHandQuat[j]);
  }
  return true;
}

AxisCodes ReaderAxisCodes(const UsedNodeContext& context) {
  const std::span<const int, 3> codes(context.axisCodes, 3);
  // axisCodes is a public field, so the codes are checked again here before a reader gets them.
  if (!context.nodesReady || context.usedNodes[Index(Joint::Hips)] == nullptr ||
      !NamesThreeAxes(codes)) {
    return context.fallbackAxisCodes;
  }
  return {codes[0], codes[1], codes[2]};
}

}  // namespace KSVodoRoviv
