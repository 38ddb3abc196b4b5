#include "fbxio/transform.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "fbxio/scene_nodes.h"
#include "math/rotation.h"

namespace KSVodoRoviv::fbx {

namespace {

constexpr int kPrePostOrder = static_cast<int>(FbxRotationOrder::XYZ);

Vec3 ToVec3(const std::array<double, 3>& a) { return {a[0], a[1], a[2]}; }

struct LocalParts {
  Affine full;    // the whole local transform
  Mat3 rotation;  // Rpre * R * Rpost^-1
  Vec3 scaling;
};

// m * diag(s), by columns: each entry is the product the full matrix product gives.
Mat3 ScaledColumns(const Mat3& m, const Vec3& s) {
  Mat3 out;
  for (int r = 0; r < 3; ++r) {
    out.m[r][0] = m.m[r][0] * s.x;
    out.m[r][1] = m.m[r][1] * s.y;
    out.m[r][2] = m.m[r][2] * s.z;
  }
  return out;
}

LocalParts EvaluateLocal(const NodeShape& shape, const Vec3& t, const Vec3& r, const Vec3& s) {
  Mat3 rotation = EulerDegreesToMatrix(r, shape.rotationOrder);
  // Pre * R * Post^-1, without the factors that are the identity.
  if (shape.prePost && !shape.noPre) rotation = shape.pre * rotation;
  if (shape.prePost && !shape.noPost) rotation = rotation * Transposed(shape.post);
  LocalParts parts;
  parts.rotation = rotation;
  parts.scaling = s;
  // T * R * T' * S * T'' with T = t + Roff + Rp, T' = Soff + Sp - Rp and
  // T'' = -Sp, multiplied out: the translations only move the origin.
  parts.full.linear = ScaledColumns(rotation, s);
  const Vec3 origin = rotation * (shape.scalingOffset + shape.scalingPivot - shape.rotationPivot) +
                      (t + shape.rotationOffset + shape.rotationPivot);
  parts.full.translation = parts.full.linear * (Vec3{} - shape.scalingPivot) + origin;
  return parts;
}

// The three animated properties of one node.
struct NodeProperties {
  PropertySampler translation;
  PropertySampler rotation;
  PropertySampler scaling;

  NodeProperties(const Scene& scene, const Object& node, const Object* stack)
      : translation(scene, node, "Lcl Translation", stack, {0.0, 0.0, 0.0}),
        rotation(scene, node, "Lcl Rotation", stack, {0.0, 0.0, 0.0}, BlendKind::Rotation),
        scaling(scene, node, "Lcl Scaling", stack, {1.0, 1.0, 1.0}, BlendKind::Scaling) {}

  bool constant() const {
    return translation.constant() && rotation.constant() && scaling.constant();
  }
  LocalParts At(const NodeShape& shape, std::int64_t ticks) {
    return EvaluateLocal(shape, ToVec3(translation.At(ticks)), ToVec3(rotation.At(ticks)),
                         ToVec3(scaling.At(ticks)));
  }
};

Vec3 SafeReciprocal(const Vec3& v) {
  const auto r = [](double x) { return x != 0.0 ? 1.0 / x : 0.0; };
  return {r(v.x), r(v.y), r(v.z)};
}

// The world transform of a node from its local parts and its parent's world
// transform, local scaling and world rotation.
Affine ComposeWithParent(InheritType inherit, const LocalParts& local, const Vec3& parentScaling,
                         const Affine& parentGlobal, const Mat3& parentRotation) {
  Affine global;
  switch (inherit) {
    case InheritType::RSrs:
      global.linear = ScaledColumns(parentGlobal.linear * local.rotation, local.scaling);
      break;
    case InheritType::Rrs:
      // The parent's own scale is taken out of what the node inherits; its
      // position still moves with the whole parent.
      global.linear =
          ScaledColumns(parentGlobal.linear, SafeReciprocal(parentScaling)) * local.full.linear;
      break;
    default: {
      // What is left of the parent's linear part once its rotation is taken out.
      const Mat3 parentShear = Transposed(parentRotation) * parentGlobal.linear;
      global.linear = ScaledColumns(parentRotation * local.rotation * parentShear, local.scaling);
      break;
    }
  }
  global.translation = TransformPoint(parentGlobal, local.full.translation);
  return global;
}

}  // namespace

NodeShape ShapeOf(const Object& node) {
  NodeShape shape;
  // Without its rotation space a node turns in X, Y, Z order, with neither
  // pre- nor post-rotation.
  shape.prePost = RotationSpaceApplies(node);
  shape.rotationOrder = RotationOrderOf(node);
  if (shape.prePost) {
    shape.pre = EulerDegreesToMatrix(VectorProperty(node, "PreRotation"), kPrePostOrder);
    shape.post = EulerDegreesToMatrix(VectorProperty(node, "PostRotation"), kPrePostOrder);
    const Mat3 identity = Affine{}.linear;
    const auto same = [](const Mat3& a, const Mat3& b) {
      return std::equal(&a.m[0][0], &a.m[0][0] + 9, &b.m[0][0]);
    };
    shape.noPre = same(shape.pre, identity);
    shape.noPost = same(shape.post, identity);
  }
  shape.rotationOffset = VectorProperty(node, "RotationOffset");
  shape.rotationPivot = VectorProperty(node, "RotationPivot");
  shape.scalingOffset = VectorProperty(node, "ScalingOffset");
  shape.scalingPivot = VectorProperty(node, "ScalingPivot");
  shape.inherit = static_cast<InheritType>(IntegerProperty(node, "InheritType", 0));
  return shape;
}

Affine LocalTransform(const NodeShape& shape, const Vec3& translation, const Vec3& rotation,
                      const Vec3& scaling) {
  return EvaluateLocal(shape, translation, rotation, scaling).full;
}

Affine LocalTransform(const Scene& scene, const Object& node, const AnimTime& time) {
  if (node.id == kRootNodeId) return Affine{};
  NodeProperties properties(scene, node, time.animated ? time.stack : nullptr);
  return properties.At(ShapeOf(node), time.ticks).full;
}

Affine GlobalTransform(const Scene& scene, const Object& node, const AnimTime& time) {
  const Object* const nodes[] = {&node};
  TransformSampler sampler(scene, nodes, time.animated ? time.stack : nullptr);
  sampler.Evaluate(time.ticks);
  return sampler.Global(0);
}

struct TransformSampler::Entry {
  NodeShape shape;
  NodeProperties properties;
  std::ptrdiff_t parent = -1;   // entry of the parent node, -1 at the top of the tree
  bool constantLocal = false;   // no animation reaches the local transform
  bool constantGlobal = false;  // nor that of any ancestor
  bool childrenTurn = false;    // a child inherits the rotation alone (RrSs)
  bool wanted = false;          // one of the sampler's nodes
  LocalParts local;
  Affine global;
  Quat rotation;        // of the global transform, for the caller and the children
  Mat3 rotationMatrix;  // the same, for the children

  Entry(const Scene& scene, const Object& node, const Object* stack)
      : shape(ShapeOf(node)), properties(scene, node, stack) {}
};

TransformSampler::TransformSampler(const Scene& scene, std::span<const Object* const> nodes,
                                   const Object* stack) {
  std::unordered_map<const Object*, std::ptrdiff_t> known;
  std::vector<const Object*> chain;
  const auto entryOf = [&](const Object* node) -> std::ptrdiff_t {
    // The unknown part of the node's chain, walked up without recursion:
    // trees from files may be deep.
    chain.clear();
    for (const Object* n = node; n != nullptr && n->id != kRootNodeId && !known.contains(n);
         n = scene.Parent(*n)) {
      chain.push_back(n);
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      const Object* parent = scene.Parent(**it);
      const auto p = parent != nullptr ? known.find(parent) : known.end();
      Entry& e = entries_.emplace_back(scene, **it, stack);
      e.parent = p != known.end() ? p->second : -1;
      e.constantLocal = e.properties.constant();
      e.constantGlobal = e.constantLocal && (e.parent < 0 || entries_[e.parent].constantGlobal);
      const bool inheritsRotation =
          e.shape.inherit != InheritType::RSrs && e.shape.inherit != InheritType::Rrs;
      if (e.parent >= 0 && inheritsRotation) entries_[e.parent].childrenTurn = true;
      known.emplace(*it, static_cast<std::ptrdiff_t>(entries_.size()) - 1);
    }
    const auto found = known.find(node);
    return found != known.end() ? found->second : -1;
  };
  ofNode_.reserve(nodes.size());
  for (const Object* node : nodes) {
    const std::ptrdiff_t e = entryOf(node);
    if (e >= 0) entries_[static_cast<std::size_t>(e)].wanted = true;
    ofNode_.push_back(e);
  }
}

TransformSampler::TransformSampler(TransformSampler&&) noexcept = default;
TransformSampler& TransformSampler::operator=(TransformSampler&&) noexcept = default;
TransformSampler::~TransformSampler() = default;

void TransformSampler::Evaluate(std::int64_t ticks) {
  for (Entry& e : entries_) {
    if (evaluated_ && e.constantGlobal) continue;
    if (!evaluated_ || !e.constantLocal) e.local = e.properties.At(e.shape, ticks);
    if (e.parent < 0) {
      e.global = e.local.full;
    } else {
      const Entry& parent = entries_[static_cast<std::size_t>(e.parent)];
      e.global = ComposeWithParent(e.shape.inherit, e.local, parent.local.scaling, parent.global,
                                   parent.rotationMatrix);
    }
    if (e.wanted || e.childrenTurn) e.rotation = RotationOf(e.global);
    if (e.childrenTurn) e.rotationMatrix = QuaternionMatrix(e.rotation);
  }
  evaluated_ = true;
}

const Quat& TransformSampler::GlobalRotation(std::size_t i) const {
  static const Quat kNone = kIdentityQuat;
  const std::ptrdiff_t e = ofNode_[i];
  return e >= 0 ? entries_[static_cast<std::size_t>(e)].rotation : kNone;
}

const Affine& TransformSampler::Global(std::size_t i) const {
  static const Affine kIdentity;
  const std::ptrdiff_t e = ofNode_[i];
  return e >= 0 ? entries_[static_cast<std::size_t>(e)].global : kIdentity;
}

}  // namespace KSVodoRoviv::fbx
