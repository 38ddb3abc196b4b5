/*
 * Measures how far the joints of a skeleton FBX file lie from the motion record that was exported
 * into it. Load fills the scene that the lookups read, so it comes first; a joint is then found by
 * name below a reference root and evaluated at a time of the current stack. The record's pose is
 * built separately in metres, turned into the file's axes, and the distances are reduced to a
 * single maximum in centimetres.
 */
#include "export_fbx/fbx_read_back.h"

#include <algorithm>

#include "fbxio/animation.h"
#include "fbxio/fbx_time.h"
#include "fbxio/scene_nodes.h"
#include "fbxio/transform.h"
#include "math/quat.h"
#include "math/rotation.h"
#include "math/skeleton_names.h"

namespace KSVodoRoviv::testing {

bool FbxReadBack::Load(const std::string& path) { return fbx::Scene::Load(path, scene_, error_); }

std::vector<const fbx::Object*> FbxReadBack::ReferenceRoots() const {
  std::vector<const fbx::Object*> roots;
  // Each direct child of the scene's root node counts as a reference root; neither its name nor
  // its type is checked.
  for (const fbx::Object* node : scene_.Children(scene_.RootNode())) roots.push_back(node);
  return roots;
}

const fbx::Object* FbxReadBack::FindJoint(const fbx::Object& root, std::string_view name) const {
  // Depth-first search that starts with the root itself, so the root can match too. The last child
  // pushed is visited first: with duplicate names in sibling branches, the later sibling's branch
  // wins.
  std::vector<const fbx::Object*> pending = {&root};
  while (!pending.empty()) {
    const fbx::Object* node = pending.back();
    pending.pop_back();
    if (node->name == name) return node;
    for (const fbx::Object* child : scene_.Children(*node)) pending.push_back(child);
  }
  return nullptr;
}

Vec3 FbxReadBack::WorldPosition(const fbx::Object& node, std::int64_t ticks) const {
  const fbx::AnimTime time{fbx::CurrentStack(scene_), ticks, true};
  return fbx::GlobalTransform(scene_, node, time).translation;
}

Vec3 InFileAxes(const double metres[3]) {
  // The point (1, 2, 3) in metres becomes (-100, 300, 200). Swapping y and z and negating x
  // together form a rotation, so handedness is kept.
  return {-100.0 * metres[0], 100.0 * metres[2], 100.0 * metres[1]};
}

namespace {

// Joint positions of a hand from its wrist position and global orientations.
std::array<Vec3, kHandJointCount> HandPositions(const double (*reference)[3], const Vec3& wrist,
                                                const double (*quats)[4]) {
  std::array<Vec3, kHandJointCount> out;
  out[0] = wrist;
  // Each joint adds its reference bone, turned by the parent's global orientation, to the parent's
  // position. This needs every parent index to be smaller than k, or out[p] would be read before
  // it is set.
  for (int k = 1; k < kHandJointCount; ++k) {
    const int p = kHandParents[k];
    const Vec3 bone = LoadVec3(reference[k]) - LoadVec3(reference[p]);
    out[k] = out[p] + Rotate(Normalized(LoadQuat(quats[p])), bone);
  }
  return out;
}

}  // namespace

TakePose TakePoseOf(const MotionData& md, int frame) {
  TakePose pose;
  const BodyFrame& body = md.body[frame];
  for (int j = 0; j < kBodyJointCount; ++j) pose.body[j] = LoadVec3(body.jointPos[j]);
  // Right comes first, then left; these three arrays, pose.hands and the name tables in
  // LargestJointError share that order.
  const HandFrame* tracks[2] = {md.rightHand, md.leftHand};
  const double(*references[2])[3] = {md.rightHandRefPos, md.leftHandRefPos};
  const Joint wrists[2] = {Joint::RightHand, Joint::LeftHand};
  for (int side = 0; side < 2; ++side) {
    const Vec3 wrist = pose.body[Index(wrists[side])];
    if (tracks[side] != nullptr) {
      pose.hands[side] = HandPositions(references[side], wrist, tracks[side][frame].jointQuat);
    } else {
      double carried[kHandJointCount][4];
      // One orientation for all the joints turns every bone alike, so the hand keeps its reference
      // shape.
      for (auto& q : carried) StoreQuat(LoadQuat(body.segmentQuat[Index(wrists[side])]), q);
      pose.hands[side] = HandPositions(references[side], wrist, carried);
    }
  }
  return pose;
}

double LargestJointError(const FbxReadBack& file, const fbx::Object& root, const MotionData& md,
                         double keyRate, int step) {
  double largest = 0.0;
  const auto compare = [&](std::string_view name, const Vec3& metres, std::int64_t ticks) {
    const fbx::Object* node = file.FindJoint(root, name);
    if (node == nullptr) {
      // The huge distance survives the later std::max calls, so a missing joint fails any sensible
      // tolerance.
      largest = 1e9;
      return;
    }
    const double m[3] = {metres.x, metres.y, metres.z};
    largest = std::max(largest, Length(file.WorldPosition(*node, ticks) - InFileAxes(m)));
  };
  const HandNameTable handNames[2] = {DefaultHandJointNames(HandSide::Right),
                                      DefaultHandJointNames(HandSide::Left)};
  for (int i = 0; i < md.frameCount; i += step) {
    // Record k + 1 holds frame k.
    const std::int64_t ticks = fbx::FrameToTicks(i + 1, keyRate);
    const TakePose pose = TakePoseOf(md, i);
    for (int j = 0; j < kBodyJointCount; ++j) compare(kBodyJointNames[j], pose.body[j], ticks);
    for (int side = 0; side < 2; ++side) {
      // Joint 0 is the wrist, which was already compared as a body joint.
      for (int k = 1; k < kHandJointCount; ++k) {
        compare(handNames[side][k], pose.hands[side][k], ticks);
      }
    }
  }
  return largest;
}

}  // namespace KSVodoRoviv::testing
