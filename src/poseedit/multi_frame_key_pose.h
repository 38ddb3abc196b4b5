// The multi-frame key pose behind MultiframeKeyPose: one edit reached over a
// blend-in, kept over a hold and released over a blend-out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "kinovar/kinovar.h"
#include "math/skeleton_geometry.h"
#include "poseedit/frame_edit.h"

namespace KSVodoRoviv::poseedit {

// KeyPoseFrames: frame numbers from 0; a negative entry is absent.
enum KeyPoseEntry : int { kBlendInStart, kHoldStart, kKeyFrame, kHoldEnd, kBlendOutEnd };
inline constexpr int kKeyPoseEntryCount = 5;

// A run of frames with the frame that carries the full edit.
struct KeyPart {
  std::ptrdiff_t first = 0;
  std::ptrdiff_t key = 0;
  std::ptrdiff_t count = 0;
};

struct HoldPart {
  std::ptrdiff_t first = 0;
  std::ptrdiff_t count = 0;  // may be 0 between two blends
};

// The parts of a multi-frame key, applied in the order of the fields; a merged
// blend stands alone.
struct KeyPosePlan {
  std::optional<KeyPart> blendIn;
  std::optional<HoldPart> hold;
  std::optional<KeyPart> blendOut;
  std::optional<KeyPart> merged;  // a blend-in and a blend-out that meet at the key
  std::ptrdiff_t lastEdited = 0;

  bool AppliesKeyPart() const { return blendIn || blendOut || merged; }
};

// The parts for five entries in a take of frameCount frames; none when the key
// frame is absent, when the present entries decrease, or when one lies beyond
// the take.
std::optional<KeyPosePlan> PlanKeyPose(const std::int32_t frames[kKeyPoseEntryCount],
                                       std::ptrdiff_t frameCount);

// One key part in place: a translation key when the edit moves the root, else a
// rotation key when it turns the joint, else nothing.
void ApplyKeyEdit(MotionData& take, const SkeletonGeometry& geometry, const PoseEdit& edit,
                  const KeyPart& part);

// Leaves the source's motion as it is, with every orientation at unit length,
// and writes the key pose into the destination, which may be the source itself
// (then it is edited in place). Without a body, with an absent key frame or with
// entries out of order the destination receives a plain copy of the source as
// it was on entry. A nonzero carryRoot moves the roots of every frame after the
// last edited one by the offset the edit left there (its height only after a
// move or a hold alone). Throws std::bad_alloc, with both records as they were,
// when the copy cannot be had. Throws RootBeyondRange when a held or carried
// root would leave the range of doubles: with both records as they were, but
// for a carried offset, known only once the parts are applied, in a record
// edited in place, which then keeps the parts without the carry.
void EditMultiFrameKeyPose(MotionData& source, MotionData& destination, const PoseEdit& edit,
                           const std::int32_t frames[kKeyPoseEntryCount], bool carryRoot);

}  // namespace KSVodoRoviv::poseedit
