/*
 * Builds and reads nodes, attributes, poses and blend shapes as scene objects told apart by their
 * element and subclass strings. Attributes, deformers and channels are found by following
 * connections into an object, while pose entries lie in the pose's own records. Property getters
 * look at the object and then its template; setters write to the object alone and keep the
 * signature found by that same lookup.
 */
#include "fbxio/scene_nodes.h"

#include <cmath>

#include "fbxio/rotation_order.h"

namespace KSVodoRoviv::fbx {

namespace {

constexpr std::int32_t kModelVersion = 232;
constexpr std::int32_t kPoseVersion = 100;
constexpr int kMatrixValues = 16;

Node Record(std::string name, std::vector<Value> values) {
  return Node{std::move(name), std::move(values), {}};
}

Node PropertiesPlaceholder() { return Node{"Properties70", {}, {}}; }

std::string_view SkeletonSubclass(SkeletonType type) {
  switch (type) {
    case SkeletonType::Root:
      return "Root";
    case SkeletonType::Limb:
      return "Limb";
    case SkeletonType::Effector:
      return "Effector";
    default:
      return "LimbNode";
  }
}

double Finite(double v) { return std::isfinite(v) ? v : 0.0; }

// Pose matrices are stored row after row with the basis vectors as rows and
// the translation in the last row.
std::vector<double> StoredMatrix(const Affine& a) {
  std::vector<double> m(kMatrixValues, 0.0);
  for (int c = 0; c < 3; ++c) {
    // Column c of the linear part becomes row c of the stored matrix: `linear.m[0][1]` goes to
    // `m[4]`. Elements 3, 7 and 11 keep the zero they start with.
    for (int r = 0; r < 3; ++r) m[4 * c + r] = a.linear.m[r][c];
  }
  m[12] = a.translation.x;
  m[13] = a.translation.y;
  m[14] = a.translation.z;
  m[15] = 1.0;
  return m;
}

Affine MatrixFromStored(const std::vector<double>& m) {
  Affine a;
  // Too few values give a default-built Affine. The fourth column (3, 7, 11 and 15) is not read,
  // so a projection stored there is lost.
  if (m.size() < kMatrixValues) return a;
  for (int c = 0; c < 3; ++c) {
    for (int r = 0; r < 3; ++r) a.linear.m[r][c] = Finite(m[4 * c + r]);
  }
  a.translation = {Finite(m[12]), Finite(m[13]), Finite(m[14])};
  return a;
}

// The type, label and flags passed in count only when neither the object nor its template has the
// property. One known from the template alone is added to the object, and the template stays as it
// was.
template <typename Make>
void SetKeepingSignature(Object& object, std::string_view name, std::string_view type,
                         std::string_view label, std::string_view flags, Make&& make) {
  const Property* existing = object.Find(name);
  if (existing != nullptr) {
    // A copy, so that the views passed to Set do not point into the list it changes.
    const Property signature = *existing;
    object.properties.Set(name, signature.type, signature.label, signature.flags, make());
  } else {
    object.properties.Set(name, type, label, flags, make());
  }
}

}  // namespace

Object* AttributeOf(const Scene& scene, const Object& node) {
  for (Object* o : scene.Sources(node.id)) {
    if (o->element == "NodeAttribute" || o->element == "Geometry") return o;
  }
  return nullptr;
}

bool IsSkeleton(const Object* attribute) {
  if (attribute == nullptr || attribute->element != "NodeAttribute") return false;
  const std::string_view s = attribute->subclass;
  return s == "LimbNode" || s == "Limb" || s == "Root" || s == "Effector";
}

bool IsMesh(const Object* attribute) {
  return attribute != nullptr && attribute->element == "Geometry" && attribute->subclass == "Mesh";
}

Object& CreateNode(Scene& scene, std::string_view name) {
  Object& node = scene.Create("Model", "Model", "Null", name);
  node.records = {Record("Version", {Value::Int32(kModelVersion)}), PropertiesPlaceholder(),
                  Record("Shading", {Value::Char('Y')}),
                  Record("Culling", {Value::String("CullingOff")})};
  // Plain parent-times-child inheritance, which every reader supports.
  node.properties.Set("InheritType", "enum", "", "", {Value::Int32(static_cast<std::int32_t>(1))});
  return node;
}

Object& CreateSkeletonAttribute(Scene& scene, std::string_view name, SkeletonType type) {
  Object& a = scene.Create("NodeAttribute", "NodeAttribute", SkeletonSubclass(type), name);
  a.records = {PropertiesPlaceholder(), Record("TypeFlags", {Value::String("Skeleton")})};
  // TypeFlags has to stay the last record above, as `back()` picks it; a root then holds
  // "Skeleton" and "Root".
  if (type == SkeletonType::Root) a.records.back().values.push_back(Value::String("Root"));
  return a;
}

void SetAttribute(Scene& scene, Object& node, Object& attribute) {
  // Old attributes are cut off before the new one is connected, so the node ends up with one, also
  // when the same attribute is set again. The old objects themselves are not deleted here.
  for (Object* old : scene.Sources(node.id)) {
    if (old->element == "NodeAttribute" || old->element == "Geometry") {
      scene.Disconnect(old->id, node.id);
    }
  }
  scene.Connect(attribute.id, node.id);
  // The node's subclass follows a NodeAttribute or a mesh; other geometry leaves it as it was.
  if (attribute.element == "NodeAttribute") node.subclass = attribute.subclass;
  if (IsMesh(&attribute)) node.subclass = "Mesh";
}

Vec3 VectorProperty(const Object& object, std::string_view name, const Vec3& fallback) {
  const Property* p = object.Find(name);
  if (p == nullptr || p->values.size() < 3) return fallback;
  // A component that is not finite becomes 0 and does not bring in the fallback: (1, NaN, 3) reads
  // as (1, 0, 3).
  return {Finite(p->Number(0)), Finite(p->Number(1)), Finite(p->Number(2))};
}

double NumberProperty(const Object& object, std::string_view name, double fallback) {
  const Property* p = object.Find(name);
  return p == nullptr || p->values.empty() ? fallback : Finite(p->Number(0));
}

std::int64_t IntegerProperty(const Object& object, std::string_view name, std::int64_t fallback) {
  const Property* p = object.Find(name);
  return p == nullptr || p->values.empty() ? fallback : p->Integer(0);
}

// A node with neither property set has no rotation space in effect: a missing "RotationActive"
// counts as off, while a missing "RotationSpaceForLimitOnly" does not hold the space back.
bool RotationSpaceApplies(const Object& node) {
  return IntegerProperty(node, "RotationActive", 0) != 0 &&
         IntegerProperty(node, "RotationSpaceForLimitOnly", 0) == 0;
}

int RotationOrderOf(const Object& node) {
  constexpr auto kXyz = static_cast<std::int64_t>(FbxRotationOrder::XYZ);
  constexpr auto kLastEuler = static_cast<std::int64_t>(FbxRotationOrder::ZYX);
  if (!RotationSpaceApplies(node)) return static_cast<int>(kXyz);
  const std::int64_t order = IntegerProperty(node, "RotationOrder", kXyz);
  // Codes run from 0 to 5: a stored 3 is returned as 3, and 6 or -1 as 0.
  return static_cast<int>(order >= kXyz && order <= kLastEuler ? order : kXyz);
}

void SetVectorProperty(Object& object, std::string_view name, const Vec3& value,
                       std::string_view type, std::string_view label, std::string_view flags) {
  SetKeepingSignature(object, name, type, label, flags, [&] {
    return std::vector<Value>{Value::Float64(Finite(value.x)), Value::Float64(Finite(value.y)),
                              Value::Float64(Finite(value.z))};
  });
}

void SetNumberProperty(Object& object, std::string_view name, double value, std::string_view type,
                       std::string_view label, std::string_view flags) {
  SetKeepingSignature(object, name, type, label, flags,
                      [&] { return std::vector<Value>{Value::Float64(Finite(value))}; });
}

void SetIntegerProperty(Object& object, std::string_view name, std::int64_t value,
                        std::string_view type, std::string_view label) {
  SetKeepingSignature(object, name, type, label, "", [&] {
    // Runs before the value is stored and finds the same property whose signature is kept, so an
    // existing KTime or ULongLong property gets a 64-bit value to match its type.
    const Property* p = object.Find(name);
    const bool wide = p != nullptr && (p->type == "KTime" || p->type == "ULongLong");
    return std::vector<Value>{wide ? Value::Int64(value)
                                   : Value::Int32(static_cast<std::int32_t>(value))};
  });
}

Object& CreatePose(Scene& scene, std::string_view name, PoseType type) {
  const std::string_view kind = type == PoseType::Bind ? "BindPose" : "RestPose";
  Object& pose = scene.Create("Pose", "Pose", kind, name);
  pose.records = {Record("Type", {Value::String(std::string(kind))}),
                  Record("Version", {Value::Int32(kPoseVersion)}),
                  Record("NbPoseNodes", {Value::Int32(0)})};
  return pose;
}

void AddPoseEntry(Object& pose, const Object& node, const Affine& matrix, bool local) {
  Node entry{"PoseNode", {}, {}};
  entry.children.push_back(Record("Node", {Value::Int64(node.id)}));
  entry.children.push_back(Record("Matrix", {Value::Float64Array(StoredMatrix(matrix))}));
  // A pose entry in a file has no room for the flag: readers take every
  // matrix as global, so a local one is written as it stands.
  (void)local;
  pose.records.push_back(std::move(entry));
  // Counted afresh from the records, so the stored number matches them even if it was off before.
  // A pose without an "NbPoseNodes" record does not gain one.
  std::int32_t count = 0;
  for (const Node& r : pose.records) count += r.name == "PoseNode" ? 1 : 0;
  if (Node* n = pose.Record("NbPoseNodes")) n->values = {Value::Int32(count)};
}

PoseType PoseTypeOf(const Object& pose) {
  return pose.subclass == "BindPose" ? PoseType::Bind : PoseType::Rest;
}

std::vector<PoseEntry> PoseEntries(const Object& pose) {
  std::vector<PoseEntry> out;
  for (const Node& r : pose.records) {
    if (r.name != "PoseNode") continue;
    const Node* node = r.Child("Node");
    const Node* matrix = r.Child("Matrix");
    if (node == nullptr || matrix == nullptr) continue;
    std::vector<double> m;
    // An entry lacking a node, a matrix or exactly 16 numbers is left out, so the result can be
    // shorter than the stored count. `local` is false for each, as the records carry no such flag.
    if (!matrix->First().ReadDoubles(m) || m.size() != kMatrixValues) continue;
    out.push_back(PoseEntry{node->First().AsInt(), MatrixFromStored(m), false});
  }
  return out;
}

std::vector<Object*> BlendShapesOf(const Scene& scene, const Object& geometry) {
  std::vector<Object*> out;
  // Skins are Deformer objects too, so the subclass has to be checked as well.
  for (Object* d : scene.Sources(geometry.id, "Deformer")) {
    if (d->subclass == "BlendShape") out.push_back(d);
  }
  return out;
}

std::vector<Object*> ChannelsOf(const Scene& scene, const Object& blendShape) {
  std::vector<Object*> out;
  for (Object* d : scene.Sources(blendShape.id, "Deformer")) {
    if (d->subclass == "BlendShapeChannel") out.push_back(d);
  }
  return out;
}

}  // namespace KSVodoRoviv::fbx
