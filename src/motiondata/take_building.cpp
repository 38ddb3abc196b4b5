/*
 * Moves frame arrays in and out of takes that are being built, keeping one owner for each array.
 */
#include "motiondata/take_building.h"

#include <cstring>
#include <new>

namespace KSVodoRoviv {

namespace {

template <typename Frame>
void Replace(Frame*& slot, bool wanted, std::ptrdiff_t count) {
  Frame* frames = nullptr;
  if (wanted) {
    // Allocated before the old array is released, so a throw leaves this slot as it was; slots
    // handled earlier in AllocateParts stay replaced.
    frames = AllocateFrames<Frame>(count);
    if (frames == nullptr) throw std::bad_alloc();
  }
  ReleaseFrames(slot);
  slot = frames;
}

}  // namespace

void AllocateParts(MotionData& work, const PartSet& parts, std::ptrdiff_t count) {
  Replace(work.body, parts[0], count);
  Replace(work.rightHand, parts[1], count);
  Replace(work.leftHand, parts[2], count);
  Replace(work.face, parts[3], count);
}

// The frame count is not copied.
void CopyFixedPart(MotionData& work, const MotionData& md) {
  std::memcpy(work.bodyRefPos, md.bodyRefPos, sizeof md.bodyRefPos);
  std::memcpy(work.rightHandRefPos, md.rightHandRefPos, sizeof md.rightHandRefPos);
  std::memcpy(work.leftHandRefPos, md.leftHandRefPos, sizeof md.leftHandRefPos);
  work.frequency = md.frequency;
}

void InstallTake(MotionData& dst, MotionData& work) {
  FreeMotionData(&dst);
  dst = work;
  // dst owns the arrays now; pointers left in work would have them freed twice.
  work.body = nullptr;
  work.rightHand = nullptr;
  work.leftHand = nullptr;
  work.face = nullptr;
}

}  // namespace KSVodoRoviv
