// The node tree and rest pose of one person of a skeleton FBX file.

#include "export/bvh_hierarchy.h"
#include "export/fbx/skeleton_fbx_export.h"
#include "fbxio/scene_nodes.h"

namespace KSVodoRoviv {

namespace {

// The finger joints carry a smaller marker than the body's default one.
constexpr double kHandJointSize = 30.0;

// Right comes before left in the loops over this table, so finger joints are made, attached and
// posed in pairs: right k, left k, then k + 1.
constexpr std::array<HandSide, 2> kSides = {HandSide::Right, HandSide::Left};

// Gives the first row of the hand's table inside `person`, not a copy, so it is valid only as long
// as `person` is.
const double (*HandReference(const MotionData& person, HandSide side))[3] {
  return side == HandSide::Right ? person.rightHandRefPos : person.leftHandRefPos;
}

// A joint's offset from its parent in the file's axes (the skeleton files
// share the BVH files' axes).
Vec3 BoneOffset(const double (*reference)[3], int slot, int parent) {
  // Subtract first, then change axes: a parent at (0, 0, 90) and a slot at (0, 0, 100) give (0, 0,
  // 10) to convert. `parent` must be a real row, so callers start at slot 1 and never pass a
  // root's -1.
  return ToBvhAxes(LoadVec3(reference[slot]) - LoadVec3(reference[parent]));
}

// The node comes back without a parent; CreateSkeletonNodes attaches it later.
fbx::Object& CreateJoint(fbx::Scene& scene, std::string_view name, fbx::SkeletonType type,
                         const Vec3& translation) {
  fbx::Object& attribute = fbx::CreateSkeletonAttribute(scene, name, type);
  fbx::Object& node = fbx::CreateNode(scene, name);
  fbx::SetAttribute(scene, node, attribute);
  fbx::SetVectorProperty(node, "Lcl Translation", translation, "Lcl Translation", "", "A");
  return node;
}

}  // namespace

// Makes all the nodes first and links them afterwards, so a parent is there whatever its slot
// number. The first refused link ends the work with false, and the nodes made so far stay in the
// scene and in `state`.
bool CreateSkeletonNodes(SkeletonFbxExportState& state, const MotionData& person,
                         std::string_view referenceRootName) {
  fbx::Scene& scene = *state.scene;
  const auto limb = fbx::SkeletonType::LimbNode;
  auto& body = state.bodyNodes;
  // The Hips get a zero offset; their reference position serves only as the origin for their
  // children's offsets.
  body[0] = &CreateJoint(scene, state.bodyNames[0], limb, {});
  for (int j = 1; j < kBodyJointCount; ++j) {
    body[j] = &CreateJoint(scene, state.bodyNames[j], limb,
                           BoneOffset(person.bodyRefPos, j, kBodyParents[j]));
  }
  // Hand slot 0 is the body's wrist node itself, not a second joint. The finger links below look
  // their parents up in these tables, so both entries must be set before that.
  state.rightHandNodes[0] = body[Index(Joint::RightHand)];
  state.leftHandNodes[0] = body[Index(Joint::LeftHand)];
  for (int k = 1; k < kHandJointCount; ++k) {
    for (const HandSide side : kSides) {
      fbx::Object& node = CreateJoint(scene, state.HandNames(side)[k], limb,
                                      BoneOffset(HandReference(person, side), k, kHandParents[k]));
      fbx::SetNumberProperty(*fbx::AttributeOf(scene, node), "Size", kHandJointSize);
      state.HandNodes(side)[k] = &node;
    }
  }
  fbx::Object& root = CreateJoint(scene, referenceRootName, fbx::SkeletonType::Root, Vec3{});

  if (!scene.AttachChild(scene.RootNode(), root)) return false;
  if (!scene.AttachChild(root, *body[0])) return false;
  for (int j = 1; j < kBodyJointCount; ++j) {
    if (!scene.AttachChild(*body[kBodyParents[j]], *body[j])) return false;
  }
  for (int k = 1; k < kHandJointCount; ++k) {
    for (const HandSide side : kSides) {
      auto& nodes = state.HandNodes(side);
      if (!scene.AttachChild(*nodes[kHandParents[k]], *nodes[k])) return false;
    }
  }
  return true;
}

// Needs a finished CreateSkeletonNodes: the reference root is found as the parent of the Hips and
// used without a null check.
void AddRestPose(SkeletonFbxExportState& state, std::string_view referenceRootName) {
  fbx::Scene& scene = *state.scene;
  fbx::Object& pose = fbx::CreatePose(scene, referenceRootName, fbx::PoseType::Rest);
  const fbx::Affine identity;
  fbx::Object* root = scene.Parent(*state.bodyNodes[0]);
  fbx::AddPoseEntry(pose, *root, identity, false);
  fbx::AddPoseEntry(pose, *state.bodyNodes[0], identity, false);
  for (int j = 1; j < kBodyJointCount; ++j) {
    fbx::AddPoseEntry(pose, *state.bodyNodes[j], identity, true);
  }
  // Starts at 1 because the wrist already has its entry from the body loop.
  for (int k = 1; k < kHandJointCount; ++k) {
    for (const HandSide side : kSides) {
      fbx::AddPoseEntry(pose, *state.HandNodes(side)[k], identity, true);
    }
  }
}

}  // namespace KSVodoRoviv
