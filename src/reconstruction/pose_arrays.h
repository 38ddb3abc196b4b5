// Whole-pose arrays: the 23 joint positions and 18 contact points of one frame.
#pragma once

#include <cstring>

#include "math/skeleton_tables.h"
#include "math/vec3.h"

namespace KSVodoRoviv::reconstruction {

// Its arrays start uninitialised; load or compute a pose before reading.
struct PosePoints {
  double joints[kBodyJointCount][3];
  double contacts[kContactPointCount][3];
};

// n counts points from the given pointer, so a foot's contact group can be moved alone through an
// offset.
inline void Translate(double (*points)[3], int n, const Vec3& t) {
  for (int i = 0; i < n; ++i) {
    points[i][0] += t.x;
    points[i][1] += t.y;
    points[i][2] += t.z;
  }
}

inline void Translate(PosePoints& pose, const Vec3& t) {
  Translate(pose.joints, kBodyJointCount, t);
  Translate(pose.contacts, kContactPointCount, t);
}

inline void LoadPose(PosePoints& pose, const double (*joints)[3], const double (*contacts)[3]) {
  // The size is taken from the member, since on the pointer parameters sizeof would give a
  // pointer's size. The caller's arrays must hold 23 and 18 points in full.
  std::memcpy(pose.joints, joints, sizeof pose.joints);
  std::memcpy(pose.contacts, contacts, sizeof pose.contacts);
}

inline void StorePose(const PosePoints& pose, double (*joints)[3], double (*contacts)[3]) {
  std::memcpy(joints, pose.joints, sizeof pose.joints);
  std::memcpy(contacts, pose.contacts, sizeof pose.contacts);
}

}  // namespace KSVodoRoviv::reconstruction
