#pragma once

#include <string_view>
#include <vector>

#include "fbxio/affine.h"
#include "fbxio/scene.h"

// Nodes, their attributes, poses and blend shapes.
namespace KSVodoRoviv::fbx {

// Skeleton attribute types, as the FBX object model numbers them.
enum class SkeletonType { Root = 0, Limb = 1, LimbNode = 2, Effector = 3 };

// The attribute object (NodeAttribute or Geometry) a node carries, if any.
Object* AttributeOf(const Scene& scene, const Object& node);
bool IsSkeleton(const Object* attribute);
bool IsMesh(const Object* attribute);

// A node named `name` without attribute, not yet in the tree. It inherits
// its parent's transform as a plain product (inherit type RSrs).
Object& CreateNode(Scene& scene, std::string_view name);
// A skeleton attribute, and a node that carries one.
Object& CreateSkeletonAttribute(Scene& scene, std::string_view name, SkeletonType type);
void SetAttribute(Scene& scene, Object& node, Object& attribute);

// Vector and number properties of any object, from its own value or its
// template; `fallback` when neither has one.
Vec3 VectorProperty(const Object& object, std::string_view name, const Vec3& fallback = {});
double NumberProperty(const Object& object, std::string_view name, double fallback = 0.0);
std::int64_t IntegerProperty(const Object& object, std::string_view name,
                             std::int64_t fallback = 0);
// Sets a property, keeping the type, label and flags it has (or has in the
// template); `type`, `label` and `flags` serve for a property new to both.
void SetVectorProperty(Object& object, std::string_view name, const Vec3& value,
                       std::string_view type = "Vector3D", std::string_view label = "Vector",
                       std::string_view flags = "");
void SetNumberProperty(Object& object, std::string_view name, double value,
                       std::string_view type = "double", std::string_view label = "Number",
                       std::string_view flags = "");
void SetIntegerProperty(Object& object, std::string_view name, std::int64_t value,
                        std::string_view type = "int", std::string_view label = "Integer");

// Whether a node's rotation space (its pre- and post-rotation and its
// rotation order) shapes its transform: only while its rotation is active and
// the space does not serve its rotation limits alone.
bool RotationSpaceApplies(const Object& node);
// The FBX order code (0 XYZ .. 5 ZYX) in which a node turns by its "Lcl
// Rotation": its own where its rotation space applies; the spheric order,
// unknown codes and every other node turn as XYZ.
int RotationOrderOf(const Object& node);

// Poses: a bind pose holds global matrices; a rest pose may hold local ones.
enum class PoseType { Bind, Rest };
struct PoseEntry {
  ObjectId node = 0;
  Affine matrix;
  bool local = false;
};
Object& CreatePose(Scene& scene, std::string_view name, PoseType type);
void AddPoseEntry(Object& pose, const Object& node, const Affine& matrix, bool local);
PoseType PoseTypeOf(const Object& pose);
std::vector<PoseEntry> PoseEntries(const Object& pose);

// Blend shapes: the BlendShape deformers of a geometry and their channels, in
// connection order. A channel's weight is its "DeformPercent" property.
std::vector<Object*> BlendShapesOf(const Scene& scene, const Object& geometry);
std::vector<Object*> ChannelsOf(const Scene& scene, const Object& blendShape);

}  // namespace KSVodoRoviv::fbx
