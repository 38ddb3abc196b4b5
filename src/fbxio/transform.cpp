#include "fbxio/transform.h"

#include <vector>

#include "fbxio/scene_nodes.h"
#include "math/rotation.h"

namespace KSVodoRoviv::fbx {

namespace {

// An FBX order names the first rotation applied first ("XYZ": R = Rz Ry Rx);
// the math kernels name the leftmost factor first.
EulerOrder KernelOrder(int fbxOrder) {
  switch (static_cast<FbxRotationOrder>(fbxOrder)) {
    case FbxRotationOrder::XZY:
      return EulerOrder::YZX;
    case FbxRotationOrder::YZX:
      return EulerOrder::XZY;
    case FbxRotationOrder::YXZ:
      return EulerOrder::ZXY;
    case FbxRotationOrder::ZXY:
      return EulerOrder::YXZ;
    case FbxRotationOrder::ZYX:
      return EulerOrder::XYZ;
    default:  // XYZ, and the spherical order, which tools evaluate as XYZ
      return EulerOrder::ZYX;
  }
}

constexpr int kPrePostOrder = static_cast<int>(FbxRotationOrder::XYZ);

Vec3 ToVec3(const std::array<double, 3>& a) { return {a[0], a[1], a[2]}; }

Vec3 Animated(const Scene& scene, const Object& node, std::string_view name, const AnimTime& time,
              const Vec3& fallback, BlendKind kind = BlendKind::Plain) {
  return ToVec3(
      EvaluateProperty(scene, node, name, time, {fallback.x, fallback.y, fallback.z}, kind));
}

struct LocalParts {
  Affine full;    // the whole local transform
  Mat3 rotation;  // Rpre * R * Rpost^-1
  Vec3 scaling;
};

LocalParts EvaluateLocal(const Scene& scene, const Object& node, const AnimTime& time) {
  const Vec3 zero{}, one{1.0, 1.0, 1.0};
  const Vec3 t = Animated(scene, node, "Lcl Translation", time, zero);
  const Vec3 r = Animated(scene, node, "Lcl Rotation", time, zero, BlendKind::Rotation);
  const Vec3 s = Animated(scene, node, "Lcl Scaling", time, one, BlendKind::Scaling);
  // A node whose rotation is not active turns in X, Y, Z order without its
  // pre- and post-rotation, as the vendor's own evaluation does.
  const bool active = IntegerProperty(node, "RotationActive", 0) != 0;
  const int order =
      active ? static_cast<int>(IntegerProperty(node, "RotationOrder", 0)) : kPrePostOrder;
  Mat3 rotation = EulerDegreesToMatrix(r, order);
  if (active) {
    const Mat3 pre = EulerDegreesToMatrix(VectorProperty(node, "PreRotation"), kPrePostOrder);
    const Mat3 post = EulerDegreesToMatrix(VectorProperty(node, "PostRotation"), kPrePostOrder);
    rotation = pre * rotation * Transposed(post);
  }
  const Vec3 rotationOffset = VectorProperty(node, "RotationOffset");
  const Vec3 rotationPivot = VectorProperty(node, "RotationPivot");
  const Vec3 scalingOffset = VectorProperty(node, "ScalingOffset");
  const Vec3 scalingPivot = VectorProperty(node, "ScalingPivot");
  LocalParts parts;
  parts.rotation = rotation;
  parts.scaling = s;
  parts.full = Affine::Translation(t + rotationOffset + rotationPivot) *
               Affine::Rotation(rotation) *
               Affine::Translation(scalingOffset + scalingPivot - rotationPivot) *
               Affine::Scaling(s) * Affine::Translation(Vec3{} - scalingPivot);
  return parts;
}

Mat3 Diagonal(const Vec3& v) {
  Mat3 m;
  m.m[0][0] = v.x;
  m.m[1][1] = v.y;
  m.m[2][2] = v.z;
  return m;
}

Vec3 SafeReciprocal(const Vec3& v) {
  const auto r = [](double x) { return x != 0.0 ? 1.0 / x : 0.0; };
  return {r(v.x), r(v.y), r(v.z)};
}

Mat3 RotationMatrixOf(const Affine& a) { return QuaternionMatrix(RotationOf(a)); }

}  // namespace

Mat3 EulerDegreesToMatrix(const Vec3& degrees, int fbxOrder) {
  const Vec3 radians{DegreesToRadians(degrees.x), DegreesToRadians(degrees.y),
                     DegreesToRadians(degrees.z)};
  return QuaternionMatrix(EulerToQuat(radians, KernelOrder(fbxOrder)));
}

Vec3 MatrixToEulerDegrees(const Mat3& rotation, int fbxOrder) {
  const Vec3 radians = MatrixToEuler(rotation, KernelOrder(fbxOrder));
  return {RadiansToDegrees(radians.x), RadiansToDegrees(radians.y), RadiansToDegrees(radians.z)};
}

Affine LocalTransform(const Scene& scene, const Object& node, const AnimTime& time) {
  if (node.id == kRootNodeId) return Affine{};
  return EvaluateLocal(scene, node, time).full;
}

namespace {

// The world transform of a node from its parent's and its own local parts.
Affine ComposeWithParent(const Scene& scene, const Object& node, const LocalParts& local,
                         const Object& parent, const Affine& parentGlobal, const AnimTime& time) {
  const Mat3 parentRotation = RotationMatrixOf(parentGlobal);
  // What is left of the parent's linear part once its rotation is taken out.
  const Mat3 parentShear = Transposed(parentRotation) * parentGlobal.linear;
  const Mat3 localScale = Diagonal(local.scaling);
  Affine global;
  switch (static_cast<InheritType>(IntegerProperty(node, "InheritType", 0))) {
    case InheritType::RSrs:
      global.linear = parentGlobal.linear * local.rotation * localScale;
      break;
    case InheritType::Rrs: {
      // The parent's own scale is taken out of what the node inherits; its
      // position still moves with the whole parent.
      const Vec3 parentLocalScale =
          Animated(scene, parent, "Lcl Scaling", time, {1.0, 1.0, 1.0}, BlendKind::Scaling);
      global.linear =
          parentGlobal.linear * Diagonal(SafeReciprocal(parentLocalScale)) * local.full.linear;
      break;
    }
    default:
      global.linear = parentRotation * local.rotation * parentShear * localScale;
      break;
  }
  global.translation = TransformPoint(parentGlobal, local.full.translation);
  return global;
}

}  // namespace

Affine GlobalTransform(const Scene& scene, const Object& node, const AnimTime& time) {
  if (node.id == kRootNodeId) return Affine{};
  // Walked from the top down, without recursion: trees from files may be deep.
  std::vector<const Object*> chain;
  for (const Object* n = &node; n != nullptr && n->id != kRootNodeId; n = scene.Parent(*n)) {
    chain.push_back(n);
  }
  const Object* parent = nullptr;
  Affine global;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const LocalParts local = EvaluateLocal(scene, **it, time);
    global = parent == nullptr ? local.full
                               : ComposeWithParent(scene, **it, local, *parent, global, time);
    parent = *it;
  }
  return global;
}

}  // namespace KSVodoRoviv::fbx
