#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "export/export_run_state.h"
#include "export/fbx/fbx_session.h"
#include "fbxio/scene.h"
#include "math/skeleton_names.h"
#include "math/skeleton_tables.h"

namespace KSVodoRoviv {

// The values of one key time of one person, in the file's axes (see
// skeleton_fbx_export.h): the Hips translation in centimetres and, per slot,
// the rotation relative to the parent slot as Euler angles in degrees, stored
// Z, Y, X, with R = Rz(Z) Ry(Y) Rx(X). Hand slot 0 is the body's wrist and
// stays 0 here.
struct SkeletonFrameRecord {
  std::uint32_t interpolation = 0;  // key interpolation code, always constant
  float root[3] = {};
  float body[kBodyJointCount][3] = {};
  float rightHand[kHandJointCount][3] = {};
  float leftHand[kHandJointCount][3] = {};
};

// Everything the skeleton FBX export works with; one process-wide object,
// used by one export at a time. Only the run state is touched by another
// thread. The context of the last export stays until the next export or
// until the library is unloaded.
struct SkeletonFbxExportState {
  SkeletonFbxExportState();
  SkeletonFbxExportState(const SkeletonFbxExportState&) = delete;
  SkeletonFbxExportState& operator=(const SkeletonFbxExportState&) = delete;

  // The hand tables of a side, by HandSide.
  const HandNameTable& HandNames(HandSide side) const {
    return side == HandSide::Right ? rightHandNames : leftHandNames;
  }
  std::array<fbx::Object*, kHandJointCount>& HandNodes(HandSide side) {
    return side == HandSide::Right ? rightHandNodes : leftHandNodes;
  }

  std::unique_ptr<FbxManager> manager;
  fbx::Scene* scene = nullptr;  // owned by the manager
  ExportRunState run;
  BodyNameTable bodyNames;
  HandNameTable rightHandNames;
  HandNameTable leftHandNames;
  // The nodes of the person being built; hand slot 0 is the body's wrist node.
  std::array<fbx::Object*, kBodyJointCount> bodyNodes{};
  std::array<fbx::Object*, kHandJointCount> rightHandNodes{};
  std::array<fbx::Object*, kHandJointCount> leftHandNodes{};
  fbx::Object* stack = nullptr;
  fbx::Object* layer = nullptr;
  // Record 0 is the rest pose, record k + 1 frame k of the person being keyed.
  std::vector<SkeletonFrameRecord> frames;
};

}  // namespace KSVodoRoviv
