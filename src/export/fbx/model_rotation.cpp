/*
 * Carries a take's orientations and positions over to one model as local rotation angles and a
 * Hips translation. BuildModelKeyPlan reads the scene and gathers what stays fixed;
 * ComputeLocalEulers and HipsTranslationFor then work from that plan without the scene. The angles
 * come first, because the Hips translation depends on the angles keyed with it. Both directions of
 * the axis change rest on the same signed, one-based axis codes.
 */
#include "export/fbx/model_rotation.h"

#include <cstdlib>
#include <unordered_map>

#include "fbxio/scene_nodes.h"
#include "fbxio/transform.h"

namespace KSVodoRoviv {

namespace {

constexpr int kAxes = 3;
constexpr double kCentimetresPerMetre = 100.0;
constexpr int kPrePostOrder = static_cast<int>(fbx::FbxRotationOrder::XYZ);

// The model axis (0..2) and sign of take axis k.
int ModelAxis(const AxisCodes& axes, int k) { return std::abs(axes[k]) - 1; }
double Sign(const AxisCodes& axes, int k) { return axes[k] < 0 ? -1.0 : 1.0; }

double Component(const Vec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

void SetComponent(Vec3& v, int axis, double value) {
  (axis == 0 ? v.x : axis == 1 ? v.y : v.z) = value;
}

// The codes must name three different axes, since each component is written to its own place. With
// codes {1, -3, 2} and scale 1, take (1, 2, 3) becomes model (1, 3, -2).
Vec3 MapVector(const Vec3& take, const AxisCodes& axes, double scale) {
  Vec3 model;
  for (int k = 0; k < kAxes; ++k) {
    SetComponent(model, ModelAxis(axes, k), Sign(axes, k) * scale * Component(take, k));
  }
  return model;
}

bool IsHandRoot(int slot) { return slot == kRightHandFirstSlot || slot == kLeftHandFirstSlot; }

// The nearest keyed node at or above `from`; -1 without one. The walk is
// bounded so that a damaged tree cannot hold it.
int NearestKeyed(const fbx::Scene& scene, const fbx::Object* from,
                 const std::unordered_map<const fbx::Object*, int>& keyed) {
  // A path without a loop visits no object twice, so this bound never cuts a sound chain short.
  std::size_t steps = scene.objects().size() + 1;
  for (const fbx::Object* a = from; a != nullptr && steps > 0; a = scene.Parent(*a), --steps) {
    if (const auto it = keyed.find(a); it != keyed.end()) return it->second;
  }
  return -1;
}

}  // namespace

Quat RemapAxes(const Quat& takeOrientation, const AxisCodes& axes) {
  const Vec3 v =
      MapVector({takeOrientation.x, takeOrientation.y, takeOrientation.z}, axes, Handedness(axes));
  return {takeOrientation.w, v.x, v.y, v.z};
}

Vec3 RemapAxes(const Vec3& takeMetres, const AxisCodes& axes) {
  return MapVector(takeMetres, axes, kCentimetresPerMetre);
}

Vec3 TakePositionOf(const Vec3& modelCentimetres, const AxisCodes& axes) {
  Vec3 take;
  // Reads back from the axis that MapVector wrote to; a sign of 1 or -1 undoes itself. With codes
  // {1, -3, 2}, model (100, 300, -200) gives take (1, 2, 3).
  for (int k = 0; k < kAxes; ++k) {
    SetComponent(
        take, k,
        Sign(axes, k) * Component(modelCentimetres, ModelAxis(axes, k)) / kCentimetresPerMetre);
  }
  return take;
}

NodeRotationParts RotationPartsOf(const fbx::Object& node) {
  NodeRotationParts parts;
  parts.fbxOrder = fbx::RotationOrderOf(node);
  // The rotation order is already set here, so it holds even when pre- and post-rotation stay the
  // identity.
  if (!fbx::RotationSpaceApplies(node)) return parts;
  const auto fixed = [&node](std::string_view property) {
    return QuatFromRotationMatrix(
        fbx::EulerDegreesToMatrix(fbx::VectorProperty(node, property), kPrePostOrder));
  };
  parts.pre = fixed("PreRotation");
  parts.post = fixed("PostRotation");
  return parts;
}

Vec3 LclRotationFor(const Quat& local, const NodeRotationParts& parts) {
  // Solves local = pre E post^-1 for E. If pre and local are both 90 degrees about X and post is
  // the identity, the angles come out as zero.
  const Quat lcl = Multiply(Multiply(Conjugate(parts.pre), local), parts.post);
  return fbx::MatrixToEulerDegrees(QuaternionMatrix(Normalized(lcl)), parts.fbxOrder);
}

ModelKeyPlan BuildModelKeyPlan(const UsedNodeContext& context, const fbx::Scene& scene) {
  ModelKeyPlan plan;
  plan.axes = ReaderAxisCodes(context);
  std::unordered_map<const fbx::Object*, int> keyed;
  for (int slot = 0; slot < kUsedSlotCount; ++slot) {
    fbx::Object* node = context.usedNodes[slot];
    if (node == nullptr || !context.ownNode[slot] || IsHandRoot(slot) || keyed.count(node) != 0) {
      continue;
    }
    KeyedNode k;
    k.node = node;
    k.slot = slot;
    k.initial = LoadXyzw(context.iniGlobalQuat[slot]);
    k.parts = RotationPartsOf(*node);
    // Taken before the push, so the size is the index the node is about to get.
    keyed.emplace(node, static_cast<int>(plan.nodes.size()));
    plan.nodes.push_back(k);
  }

  const fbx::AnimTime time = TimeZero(scene);
  // Needs the finished map: an ancestor may sit in a later slot than its descendant.
  for (KeyedNode& k : plan.nodes) {
    const fbx::Object* parent = scene.Parent(*k.node);
    const Quat parentGlobal = parent != nullptr
                                  ? fbx::RotationOf(fbx::GlobalTransform(scene, *parent, time))
                                  : kIdentityQuat;
    // The search starts at the parent, otherwise a node would find itself.
    k.keyedAncestor = NearestKeyed(scene, parent, keyed);
    // If the ancestor starts at 30 degrees about Z and the parent at 50, the offset is 20; an
    // ancestor later turned to 90 puts the parent at 110.
    k.parentOffset = k.keyedAncestor >= 0
                         ? Multiply(Conjugate(plan.nodes[k.keyedAncestor].initial), parentGlobal)
                         : parentGlobal;
  }

  fbx::Object* hips = context.usedNodes[Index(Joint::Hips)];
  if (hips != nullptr && context.ownNode[Index(Joint::Hips)]) {
    plan.hips = hips;
    plan.rootParentInverse = fbx::Inverse(context.rootParentTransform);
    plan.hipsShape = fbx::ShapeOf(*hips);
    const std::array<double, 3> scaling = fbx::EvaluateProperty(
        scene, *hips, "Lcl Scaling", fbx::AnimTime::Unanimated(), {1.0, 1.0, 1.0});
    plan.hipsScaling = {scaling[0], scaling[1], scaling[2]};
  }
  return plan;
}

void ComputeLocalEulers(const ModelKeyPlan& plan, std::span<const Quat> slotOrientations,
                        std::vector<Quat>& globals, std::vector<Vec3>& angles) {
  const std::size_t n = plan.nodes.size();
  globals.resize(n);
  angles.resize(n);
  // Every wanted global first: a node's parent may come later in slot order.
  for (std::size_t i = 0; i < n; ++i) {
    const KeyedNode& k = plan.nodes[i];
    // A zero orientation marks none: the node keeps its initial orientation.
    const Quat take = NormalizedOrIdentity(slotOrientations[k.slot]);
    // The take's turn multiplies from the left, in global axes, so an identity turn leaves the
    // initial orientation.
    globals[i] = Multiply(RemapAxes(take, plan.axes), k.initial);
  }
  for (std::size_t i = 0; i < n; ++i) {
    const KeyedNode& k = plan.nodes[i];
    const Quat parent =
        k.keyedAncestor >= 0 ? Multiply(globals[k.keyedAncestor], k.parentOffset) : k.parentOffset;
    // Unit orientations: the conjugate is the inverse.
    const Quat local = Multiply(Conjugate(Normalized(parent)), globals[i]);
    angles[i] = LclRotationFor(local, k.parts);
  }
}

Vec3 HipsTranslationFor(const ModelKeyPlan& plan, const Vec3& takeRoot, const Vec3& hipsAngles) {
  const Vec3 wanted = fbx::TransformPoint(plan.rootParentInverse, RemapAxes(takeRoot, plan.axes));
  // Pivots and offsets already displace the origin, so only the rest is keyed: wanted (0, 95, 0)
  // with origin (0, 5, 0) gives (0, 90, 0).
  const Vec3 origin =
      fbx::LocalTransform(plan.hipsShape, Vec3{}, hipsAngles, plan.hipsScaling).translation;
  return wanted - origin;
}

}  // namespace KSVodoRoviv
