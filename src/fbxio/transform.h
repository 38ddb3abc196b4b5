#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "fbxio/affine.h"
#include "fbxio/animation.h"
#include "fbxio/rotation_order.h"
#include "fbxio/scene.h"

// Node transforms as FBX defines them:
//   local = T * Roff * Rp * Rpre * R * Rpost^-1 * Rp^-1 * Soff * Sp * S * Sp^-1
// with R in the node's rotation order, pre- and post-rotation in X, Y, Z
// order, and the parent's rotation and scale inherited by the node's
// inherit type. A node whose rotation space does not apply (RotationSpaceApplies)
// has neither pre- nor post-rotation and turns in X, Y, Z order.
namespace KSVodoRoviv::fbx {

enum class InheritType { RrSs = 0, RSrs = 1, Rrs = 2 };

Affine LocalTransform(const Scene& scene, const Object& node, const AnimTime& time);
Affine GlobalTransform(const Scene& scene, const Object& node, const AnimTime& time);

// What no animation changes in a node's transform: the order its "Lcl
// Rotation" turns in, its pre- and post-rotation, pivots and offsets, and how
// it inherits its parent's transform.
struct NodeShape {
  int rotationOrder = static_cast<int>(FbxRotationOrder::XYZ);
  bool prePost = false;  // whether pre- and post-rotation apply (RotationSpaceApplies)
  Mat3 pre = Affine{}.linear;
  Mat3 post = Affine{}.linear;
  bool noPre = true;   // pre is the identity
  bool noPost = true;  // post is the identity
  Vec3 rotationOffset, rotationPivot, scalingOffset, scalingPivot;
  InheritType inherit = InheritType::RrSs;
};
NodeShape ShapeOf(const Object& node);

// The local transform of a node of that shape for values of its "Lcl
// Translation", "Lcl Rotation" (degrees) and "Lcl Scaling".
Affine LocalTransform(const NodeShape& shape, const Vec3& translation, const Vec3& rotation,
                      const Vec3& scaling);

// The global transforms of a set of nodes at many times of one stack (a null
// stack: the unanimated pose at every time). Every node of the set and every
// ancestor is evaluated once per time, parents first, each animated property
// read by a cursor; shapes are read once, and so is every transform that no
// animation reaches. Times in increasing order are cheapest; the values are
// GlobalTransform's. The scene must stay as it is while the sampler is used.
class TransformSampler {
 public:
  TransformSampler(const Scene& scene, std::span<const Object* const> nodes, const Object* stack);
  TransformSampler(const TransformSampler&) = delete;
  TransformSampler& operator=(const TransformSampler&) = delete;
  TransformSampler(TransformSampler&&) noexcept;
  TransformSampler& operator=(TransformSampler&&) noexcept;
  ~TransformSampler();

  void Evaluate(std::int64_t ticks);
  // The global transform of nodes[i] at the last evaluated time.
  const Affine& Global(std::size_t i) const;
  // Its rotation: RotationOf(Global(i)).
  const Quat& GlobalRotation(std::size_t i) const;

 private:
  struct Entry;
  std::vector<Entry> entries_;          // parents before their children
  std::vector<std::ptrdiff_t> ofNode_;  // entry of nodes[i]; -1 for the root node
  bool evaluated_ = false;
};

}  // namespace KSVodoRoviv::fbx
