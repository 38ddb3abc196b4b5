#pragma once

#include <array>

#include "math/skeleton_tables.h"
#include "math/vec3.h"

namespace KSVodoRoviv {

// The joint positions of one hand from its joint orientations: every bone of
// the reference hand turns with the absolute orientation of the joint it hangs
// from. Metres, in the take's axes.
class HandModel {
 public:
  // The 20 reference joint positions of the hand, wrist first.
  void SetReference(const double reference[kHandJointCount][3]);

  // Quaternions w, x, y, z, used as stored (not normalised).
  void ForwardKinematics(const double wrist[3], const double quats[kHandJointCount][4],
                         double positions[kHandJointCount][3]) const;

 private:
  std::array<Vec3, kHandJointCount> bones_{};  // slot k minus its parent; slot 0 unused
};

}  // namespace KSVodoRoviv
