#pragma once

#include <array>
#include <span>
#include <vector>

#include "export/fbx/used_nodes.h"
#include "fbxio/affine.h"
#include "fbxio/scene.h"
#include "fbxio/transform.h"
#include "math/quat.h"
#include "math/rotation.h"
#include "math/vec3.h"

// The arithmetic that carries a take onto the nodes of a user's model: the
// take's axes (x right, y forward, z up, metres) to the model's axes and
// centimetres, and a node's wanted global orientation to the value of its
// "Lcl Rotation" property.
namespace KSVodoRoviv {

// A take orientation in the model's axes. When the codes mirror (a left-handed
// assignment) the vector part also changes sign, so that the result is the
// same turn seen in the mirrored axes.
Quat RemapAxes(const Quat& takeOrientation, const AxisCodes& axes);
// A take position in metres as a model position in centimetres.
Vec3 RemapAxes(const Vec3& takeMetres, const AxisCodes& axes);
// The inverse: a model position in centimetres as a take position in metres.
Vec3 TakePositionOf(const Vec3& modelCentimetres, const AxisCodes& axes);

// How a node's "Lcl Rotation" angles make its local rotation:
//   local = pre (x) E(angles, order) (x) post^-1
struct NodeRotationParts {
  Quat pre = kIdentityQuat;
  Quat post = kIdentityQuat;
  int fbxOrder = 0;  // FBX rotation order code 0..5
};

// The parts of a node: its order, and its pre- and post-rotation (in X, Y, Z
// order) while its rotation space applies; the identity otherwise.
NodeRotationParts RotationPartsOf(const fbx::Object& node);

// The "Lcl Rotation" angles (degrees about X, Y, Z, each within -180..180)
// that give a node the local rotation `local` (a unit quaternion).
Vec3 LclRotationFor(const Quat& local, const NodeRotationParts& parts);

// One node that the take drives: found by the matching in `slot`, and keyed
// by that slot alone, however many slots were filled with it.
struct KeyedNode {
  fbx::Object* node = nullptr;
  int slot = 0;  // 0..62, as in UsedNodeContext
  Quat initial;  // the node's initial global orientation
  NodeRotationParts parts;
  // The nearest FBX ancestor that is keyed too (an index into the plan's
  // nodes), or -1; and the orientation of the node's FBX parent relative to
  // that ancestor's (relative to the world without one). What lies between
  // is not keyed, so it turns with the ancestor.
  int keyedAncestor = -1;
  Quat parentOffset;
};

// The keyed nodes of one model and what their angles are computed from.
struct ModelKeyPlan {
  std::vector<KeyedNode> nodes;  // in slot order: body, right hand, left hand
  AxisCodes axes{};
  // The Hips node when the matching found it: its translation is keyed in
  // the frame of its FBX parent, whose whole transform (scale included)
  // `rootParentInverse` undoes.
  fbx::Object* hips = nullptr;
  fbx::Affine rootParentInverse;
  // The place of the Hips' origin inside its local transform when its own
  // translation is zero comes from pivots and offsets, which turn with the
  // rotation: their shape and unanimated scaling.
  fbx::NodeShape hipsShape;
  Vec3 hipsScaling{1.0, 1.0, 1.0};
};

// Builds the plan from a discovery on `scene`: a slot keys its node when the
// matching found the node there and no earlier slot keys it; hand slot 0
// never does (the body's wrist slot is that node's).
ModelKeyPlan BuildModelKeyPlan(const UsedNodeContext& context, const fbx::Scene& scene);

// The take's orientations of the 63 slots (w, x, y, z; take axes) turned
// into "Lcl Rotation" angles of the plan's nodes, in plan order: every keyed
// node gets the global orientation "the take's rotation of its slot, applied
// to its initial orientation". `globals` is scratch space.
void ComputeLocalEulers(const ModelKeyPlan& plan, std::span<const Quat> slotOrientations,
                        std::vector<Quat>& globals, std::vector<Vec3>& angles);

// The Hips' "Lcl Translation" that puts its origin at a take position (metres),
// given the angles keyed on it.
Vec3 HipsTranslationFor(const ModelKeyPlan& plan, const Vec3& takeRoot, const Vec3& hipsAngles);

}  // namespace KSVodoRoviv
