/*
 * Detaches from the destination whatever arrays the source also holds, then installs the working
 * take; the detaching has to come first, because InstallTake sees only the pointers still set.
 */
#include "poseedit/take_handover.h"

#include "motiondata/take_building.h"

namespace KSVodoRoviv::poseedit {

namespace {

bool HeldBy(const void* frames, const MotionData& take) {
  return frames != nullptr && (frames == take.body || frames == take.rightHand ||
                               frames == take.leftHand || frames == take.face);
}

}  // namespace

void HandOver(MotionData& work, MotionData& destination, const MotionData& source) {
  // If both names mean one record, its arrays are its own and stay attached.
  if (&destination != &source) {
    ForEachPart(destination, [&](auto*& frames) {
      if (HeldBy(frames, source)) frames = nullptr;
    });
  }
  InstallTake(destination, work);
}

}  // namespace KSVodoRoviv::poseedit
