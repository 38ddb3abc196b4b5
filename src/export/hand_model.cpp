/*
 * Turns a reference pose into parent-to-joint offsets, then rebuilds joint positions from a wrist
 * point and absolute orientations; until a reference is set, the offsets are zero and every joint
 * lands on the wrist.
 */
#include "export/hand_model.h"

#include "math/quat.h"
#include "math/rotation.h"

namespace KSVodoRoviv {

void HandModel::SetReference(const double reference[kHandJointCount][3]) {
  for (int k = 1; k < kHandJointCount; ++k) {
    bones_[k] = LoadVec3(reference[k]) - LoadVec3(reference[kHandParents[k]]);
  }
}

void HandModel::ForwardKinematics(const double wrist[3], const double quats[kHandJointCount][4],
                                  double positions[kHandJointCount][3]) const {
  positions[0][0] = wrist[0];
  positions[0][1] = wrist[1];
  positions[0][2] = wrist[2];
  // Each parent needs a lower index than its children, because positions[parent] is read in the
  // same pass that fills it.
  for (int k = 1; k < kHandJointCount; ++k) {
    const int parent = kHandParents[k];
    const Vec3 p = LoadVec3(positions[parent]) + Rotate(LoadQuat(quats[parent]), bones_[k]);
    StoreVec3(p, positions[k]);
  }
}

}  // namespace KSVodoRoviv
