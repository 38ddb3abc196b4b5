// The single-frame pose edits behind SingleframePose and SingleframeKeyPose.
#pragma once

#include <cstdint>

#include "kinovar/kinovar.h"
#include "motiondata/motion_data_state.h"
#include "poseedit/frame_edit.h"

namespace KSVodoRoviv::poseedit {

// Edits one frame of the take in place; in mode 1 the angles of a joint that
// carries followers go through `angles` (re-seeded from the pose first when
// `reseed` is set), so that successive calls add up. A frame outside the take or
// a joint number of 61 and above edits nothing but leaves every orientation of
// the take at unit length. A take without body changes in no way. Throws
// RootBeyondRange, with the take as it was, when the move would carry the
// frame's root beyond the range of doubles.
void EditSingleFramePose(MotionData& take, EulerAccumulators& angles, std::uint32_t frame,
                         const PoseEdit& edit, bool reseed);

// The same edit, with the angles always taken from the pose, written into the
// destination: a copy of the source as it was on entry, with the edited frame.
// The source's orientations are left at unit length. Without a body, with a
// frame outside the take or a joint number of 61 and above the destination is
// not written. Source and destination may be one record. Throws
// std::bad_alloc, with both records as they were, when the copy cannot be had,
// and RootBeyondRange as EditSingleFramePose does.
void EditSingleFrameKeyPose(MotionData& source, MotionData& destination, std::uint32_t frame,
                            const PoseEdit& edit);

}  // namespace KSVodoRoviv::poseedit
