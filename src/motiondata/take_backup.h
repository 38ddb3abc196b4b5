// A copy of everything a rebuild may change in a take, so that a rebuild that fails part way
// (memory running out) leaves the caller's take as it was.
#pragma once

#include <vector>

#include "kinovar/kinovar.h"

namespace KSVodoRoviv::reconstruction {

class TakeBackup {
 public:
  explicit TakeBackup(const MotionData& md);
  TakeBackup(const TakeBackup&) = delete;
  TakeBackup& operator=(const TakeBackup&) = delete;

  // Puts every saved field back; allocates nothing.
  void Restore(MotionData& md) const;

 private:
  struct BodyState {
    double segmentQuat[KINOVAR_BODY_JOINTS][4];
    double jointPos[KINOVAR_BODY_JOINTS][3];
    double contactPoints[KINOVAR_CONTACT_POINTS][3];
    double rootVelocity[3];
    uint32_t supportCode;
    uint32_t supportSubCode;
  };
  struct HandState {
    double wristPos[3];
    double jointQuat[KINOVAR_HAND_JOINTS][4];
  };
  struct FaceState {
    double extraQuat[4];
  };
  std::vector<BodyState> body_;
  std::vector<HandState> rightHand_;
  std::vector<HandState> leftHand_;
  std::vector<FaceState> face_;
};

// Runs a rebuild on the caller's take; when it throws, the take is restored and the
// exception passed on.
template <typename Rebuild>
void RebuildOrRestore(MotionData& md, Rebuild&& rebuild) {
  const TakeBackup backup(md);
  try {
    rebuild();
  } catch (...) {
    backup.Restore(md);
    throw;
  }
}

}  // namespace KSVodoRoviv::reconstruction
