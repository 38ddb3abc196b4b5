#include "export/fbx/model_rotation.h"

#include <cstdlib>

#include "fbxio/scene_nodes.h"
#include "fbxio/transform.h"

namespace KSVodoRoviv {

namespace {

constexpr int kAxes = 3;
constexpr double kCentimetresPerMetre = 100.0;
constexpr int kPrePostOrder = static_cast<int>(fbx::FbxRotationOrder::XYZ);

// The model axis (0..2) and sign of take axis k.
int ModelAxis(const AxisCodes& axes, int k) { return std::abs(axes.codes[k]) - 1; }
double Sign(const AxisCodes& axes, int k) { return axes.codes[k] < 0 ? -1.0 : 1.0; }

// +1 when the codes keep handedness, -1 when they mirror.
double Handedness(const AxisCodes& axes) {
  // Sign of the permutation (0 1 2 -> a b c): +1 for the cyclic ones.
  const int a = ModelAxis(axes, 0), b = ModelAxis(axes, 1);
  const bool cyclic = (b - a + kAxes) % kAxes == 1;
  double sign = cyclic ? 1.0 : -1.0;
  for (int k = 0; k < kAxes; ++k) sign *= Sign(axes, k);
  return sign;
}

double Component(const Vec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

void SetComponent(Vec3& v, int axis, double value) {
  (axis == 0 ? v.x : axis == 1 ? v.y : v.z) = value;
}

Vec3 MapVector(const Vec3& take, const AxisCodes& axes, double scale) {
  Vec3 model;
  for (int k = 0; k < kAxes; ++k) {
    SetComponent(model, ModelAxis(axes, k), Sign(axes, k) * scale * Component(take, k));
  }
  return model;
}

}  // namespace

AxisCodes UsableAxisCodes(std::span<const int, 3> codes) {
  bool seen[kAxes] = {false, false, false};
  for (const int code : codes) {
    const int axis = std::abs(code) - 1;
    if (axis < 0 || axis >= kAxes || seen[axis]) return kDefaultAxisCodes;
    seen[axis] = true;
  }
  return AxisCodes{{codes[0], codes[1], codes[2]}};
}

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
  for (int k = 0; k < kAxes; ++k) {
    SetComponent(
        take, k,
        Sign(axes, k) * Component(modelCentimetres, ModelAxis(axes, k)) / kCentimetresPerMetre);
  }
  return take;
}

NodeRotationParts RotationPartsOf(const fbx::Object& node) {
  NodeRotationParts parts;
  // Order, pre- and post-rotation count only while the node's rotation is
  // active; otherwise its angles turn in X, Y, Z order alone.
  if (fbx::IntegerProperty(node, "RotationActive", 0) == 0) return parts;
  parts.fbxOrder = static_cast<int>(fbx::IntegerProperty(node, "RotationOrder", 0));
  parts.pre = fbx::EulerDegreesToMatrix(fbx::VectorProperty(node, "PreRotation"), kPrePostOrder);
  parts.post = fbx::EulerDegreesToMatrix(fbx::VectorProperty(node, "PostRotation"), kPrePostOrder);
  return parts;
}

Vec3 LclRotationFor(const Quat& local, const NodeRotationParts& parts) {
  const Mat3 lcl = Transposed(parts.pre) * QuaternionMatrix(local) * parts.post;
  return fbx::MatrixToEulerDegrees(lcl, parts.fbxOrder);
}

Quat LocalRotationOf(const Quat& parentGlobal, const Quat& global) {
  if (IsZero(parentGlobal)) return global;
  // Unit orientations: the conjugate is the inverse.
  return Multiply(Conjugate(Normalized(parentGlobal)), global);
}

}  // namespace KSVodoRoviv
