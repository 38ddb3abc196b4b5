// A copy of a take's values, so that a change that cannot be completed leaves
// the caller's take as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "kinovar/kinovar.h"

namespace KSVodoRoviv {

// True when every value the library computes with is finite: the frequency,
// the reference positions, and per frame the orientations, joint and contact
// positions, root velocity, wrist positions and face weights.
bool ValuesAreFinite(const MotionData& md);
// The same for the fixed part and one frame of the take.
bool FrameValuesAreFinite(const MotionData& md, std::ptrdiff_t frame);

// What a change throws when it would leave a value that is not finite in a
// take whose values all were: it then changes nothing.
class NonFiniteResult : public std::runtime_error {
 public:
  NonFiniteResult() : std::runtime_error("the result would not be finite; the take is unchanged") {}
};

// Throws NonFiniteResult when source's values are finite and result's are not.
void RequireFiniteResult(const MotionData& source, const MotionData& result);

// What a change in place may write, and so what its backup keeps: the
// positions alone (joint, contact and wrist positions, root velocity), or the
// motion (those, orientations, support codes and the face's extra quaternion).
// The fixed part is always kept.
enum class TakeWrites { Positions, Motion };

class TakeBackup {
 public:
  TakeBackup(const MotionData& md, TakeWrites writes);
  TakeBackup(const TakeBackup&) = delete;
  TakeBackup& operator=(const TakeBackup&) = delete;

  // Puts the kept values back into the arrays the take had when it was saved;
  // allocates nothing.
  void Restore(MotionData& md) const;

  // Whether the values the change may write are finite in md, the take now.
  bool WrittenValuesFinite(const MotionData& md) const;

  // Whether the take was all finite when it was saved; md is the take now, whose values the
  // change did not write are the ones it had.
  bool HeldFiniteValues(const MotionData& md) const;

  struct BodyPositions {
    double jointPos[KINOVAR_BODY_JOINTS][3];
    double contactPoints[KINOVAR_CONTACT_POINTS][3];
    double rootVelocity[3];
  };
  struct BodyTurns {
    double segmentQuat[KINOVAR_BODY_JOINTS][4];
    uint32_t supportCode;
    uint32_t supportSubCode;
  };
  struct HandPositions {
    double wristPos[3];
  };
  struct HandTurns {
    double jointQuat[KINOVAR_HAND_JOINTS][4];
  };
  struct FaceTurns {
    double extraQuat[4];
  };

 private:
  TakeWrites writes_;
  MotionData fixed_{};
  std::vector<BodyPositions> bodyPositions_;
  std::vector<BodyTurns> bodyTurns_;
  std::vector<HandPositions> handPositions_[2];
  std::vector<HandTurns> handTurns_[2];
  std::vector<FaceTurns> faceTurns_;
};

// Runs a change of the caller's take in place, in its own arrays. When it
// throws, the take is restored and the exception passed on; when it leaves a
// value that is not finite in a take whose values all were (a quaternion or a
// length so large that its square overflows), the take is restored and
// NonFiniteResult thrown.
template <typename Change>
void ChangeOrRestore(MotionData& md, TakeWrites writes, Change&& change) {
  const TakeBackup backup(md, writes);
  try {
    change();
  } catch (...) {
    backup.Restore(md);
    throw;
  }
  if (!backup.WrittenValuesFinite(md) && backup.HeldFiniteValues(md)) {
    backup.Restore(md);
    throw NonFiniteResult();
  }
}

}  // namespace KSVodoRoviv
