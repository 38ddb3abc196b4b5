#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "export/fbx/fbx_import_state.h"
#include "export/hand_model.h"
#include "export_fbx/import_rig_fixture.h"
#include "fbxio/transform.h"
#include "math/forward_kinematics.h"
#include "math/skeleton_geometry.h"
#include "motiondata/take_building.h"

// Checks shared by the extraction tests: records that free themselves, and
// forward kinematics on an extracted record against the file's own joints.
namespace KSVodoRoviv::testing {

// Records as a caller holds them: zeroed before use, their arrays freed at the end.
using Records = WorkingSet;

// The outputs of a listing.
struct Listing {
  char* stacks = nullptr;
  std::uint32_t stacksLength = 0;
  std::int32_t stackCount = -1;
  char* models = nullptr;
  std::uint32_t modelsLength = 0;
  std::uint32_t modelCount = 12345;

  std::string StackText() const { return stacks ? std::string(stacks, stacksLength) : "-"; }
  std::string ModelText() const { return models ? std::string(models, modelsLength) : "-"; }
};

inline int List(FbxImportState& state, const std::string& path, Listing& out) {
  return ReadFbxMotionInfo(state, path, &out.stacks, &out.stacksLength, &out.stackCount,
                           &out.models, &out.modelsLength, &out.modelCount);
}

// Where a point of the file lands in the system's axes and metres: for a
// y-up file in centimetres, (x, y, z) becomes (-x, z, y) / 100.
using FileToSystem = std::function<Vec3(const Vec3&)>;

inline Vec3 YUpCentimetres(const Vec3& p) { return Vec3{-p.x, p.z, p.y} * 0.01; }

// Where a matched slot's joint should be at frame k of the record (system
// axes, metres).
using ExpectedJoint = std::function<Vec3(int slot, int k)>;

// Forward kinematics on every frame of the record against `expected`, for
// every slot whose node the matching found.
inline void ExpectRecordReproduces(const FbxImportState& state, const MotionData& record,
                                   const ExpectedJoint& expected, double toleranceMetres) {
  const SkeletonGeometry geometry(record.bodyRefPos);
  HandModel hands[2];
  hands[0].SetReference(record.rightHandRefPos);
  hands[1].SetReference(record.leftHandRefPos);
  const auto expectNear = [&](const double got[3], int slot, int k) {
    const Vec3 want = expected(slot, k);
    EXPECT_NEAR(got[0], want.x, toleranceMetres) << "slot " << slot << " frame " << k;
    EXPECT_NEAR(got[1], want.y, toleranceMetres) << "slot " << slot << " frame " << k;
    EXPECT_NEAR(got[2], want.z, toleranceMetres) << "slot " << slot << " frame " << k;
  };
  for (int k = 0; k < record.frameCount; ++k) {
    double body[kBodyJointCount][3];
    BodyJointPositions(geometry, record.body[k].jointPos[0], record.body[k].segmentQuat, body);
    for (int s = 0; s < kBodyJointCount; ++s) {
      if (state.nodes.ownNode[s]) expectNear(body[s], s, k);
    }
    const HandFrame* tracks[2] = {&record.rightHand[k], &record.leftHand[k]};
    const int wrists[2] = {Index(Joint::RightHand), Index(Joint::LeftHand)};
    for (int side = 0; side < 2; ++side) {
      double joints[kHandJointCount][3];
      hands[side].ForwardKinematics(body[wrists[side]], tracks[side]->jointQuat, joints);
      const int first = side == 0 ? kRightHandFirstSlot : kLeftHandFirstSlot;
      for (int j = 1; j < kHandJointCount; ++j) {
        if (state.nodes.ownNode[first + j]) expectNear(joints[j], first + j, k);
      }
    }
  }
}

// The same against the world positions of the matched nodes in `file` (the
// scene as read, before the extraction turned its own copy).
inline void ExpectRecordReproducesJoints(const FbxImportState& state, const MotionData& record,
                                         const fbx::Scene& file, const fbx::Object* stack,
                                         std::int64_t firstFrame, double rate,
                                         const FileToSystem& toSystem, double toleranceMetres) {
  ExpectRecordReproduces(
      state, record,
      [&](int slot, int k) {
        const fbx::Object* node = NodeNamed(file, state.nodes.usedNodes[slot]->name);
        const double frame = static_cast<double>(firstFrame + k);
        const fbx::AnimTime time{stack, fbx::FrameToTicks(frame, rate), true};
        return toSystem(fbx::GlobalTransform(file, *node, time).translation);
      },
      toleranceMetres);
}

}  // namespace KSVodoRoviv::testing
