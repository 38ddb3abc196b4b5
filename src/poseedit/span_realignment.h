// Placing the frames of an edited span back in space, one after another.
#pragma once

#include <cstddef>

#include "kinovar/kinovar.h"
#include "math/skeleton_geometry.h"

namespace KSVodoRoviv::poseedit {

// The 23 joint positions and 18 foot contact points of one frame (metres, z up).
struct FramePoints {
  double joints[kBodyJointCount][3];
  double contacts[kContactPointCount][3];
};

// Forward kinematics of a root and 23 segment orientations.
FramePoints PointsOf(const SkeletonGeometry& geometry, const double root[3],
                     const double segments[kBodyJointCount][4]);

// Re-anchors the frames of a span whose orientations were edited. Each frame is
// shifted so that the point that moved least in the unedited motion (a joint, or
// a contact point when one moved no more than every joint) moves from the
// previous edited frame exactly as it did unedited; then it is settled on the
// floor: lowered until its lowest point is at height 0, or raised by at most
// 1 cm. The first frame of a take keeps its own positions. Frames are placed in
// increasing order, starting at `first`.
class SpanRealignment {
 public:
  // Reads frame first - 1 of the take, as it is stored, as the previous frame.
  SpanRealignment(const SkeletonGeometry& geometry, const MotionData& take, std::ptrdiff_t first);

  // Writes the placed joint positions and contact points of the edited frame,
  // and the wrist positions of the hands the take has; `unedited` are the
  // positions forward kinematics gives the frame before the edit.
  void Place(MotionData& take, std::ptrdiff_t frame, const FramePoints& unedited);

 private:
  const SkeletonGeometry& geometry_;
  FramePoints previousUnedited_{};
  FramePoints previousEdited_{};  // shifted, not yet settled
};

}  // namespace KSVodoRoviv::poseedit
