#pragma once

#include <cstdint>

#include "math/skeleton_tables.h"

namespace KSVodoRoviv {

// Everything forward kinematics needs from a take's reference pose (metres,
// z up, body slot order). A plain value without heap members: build it on the
// stack once per call, not once per frame, and treat it as read-only.
struct SkeletonGeometry {
  double refPos[kBodyJointCount][3];
  double contactPoints[kContactPointCount][3];   // reference contact points, all at z = 0
  double boneVectors[kBodyBoneCount][3];         // bone b: joint b+1 minus its parent
  double contactOffsets[kContactPointCount][3];  // point minus its ankle's reference position
  double refPosWork[kBodyJointCount][3];
  double contactPointsWork[kContactPointCount][3];
  int32_t contactIndex[kContactPointCount];  // 0 .. 8 right foot, 9 .. 17 left foot

  explicit SkeletonGeometry(const double refPos[kBodyJointCount][3]);
};

}  // namespace KSVodoRoviv
