// A copy of a take's values, so that a change that cannot be completed leaves
// the caller's take as it was.
#pragma once

#include <cstddef>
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

class TakeBackup {
 public:
  explicit TakeBackup(const MotionData& md);
  TakeBackup(const TakeBackup&) = delete;
  TakeBackup& operator=(const TakeBackup&) = delete;

  // Puts the fixed part's values and every frame back into the arrays the
  // take had when it was saved; allocates nothing.
  void Restore(MotionData& md) const;

 private:
  MotionData fixed_{};
  std::vector<BodyFrame> body_;
  std::vector<HandFrame> rightHand_;
  std::vector<HandFrame> leftHand_;
  std::vector<FaceFrame> face_;
};

// Runs a change of the caller's take in place, in its own arrays. When it
// throws, the take is restored and the exception passed on; when it leaves a
// value that is not finite in a take whose values all were (a quaternion or a
// length so large that its square overflows), the take is restored and
// NonFiniteResult thrown.
template <typename Change>
void ChangeOrRestore(MotionData& md, Change&& change) {
  const bool wasFinite = ValuesAreFinite(md);
  const TakeBackup backup(md);
  try {
    change();
  } catch (...) {
    backup.Restore(md);
    throw;
  }
  if (wasFinite && !ValuesAreFinite(md)) {
    backup.Restore(md);
    throw NonFiniteResult();
  }
}

}  // namespace KSVodoRoviv
