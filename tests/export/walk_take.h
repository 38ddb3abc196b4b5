#pragma once

#include <array>
#include <vector>

#include "kinovar/kinovar.h"
#include "math/skeleton_tables.h"

namespace KSVodoRoviv::testing {

// A small synthetic walk: a T-pose reference, then frames of a figure that
// walks forward while it turns about the vertical, swings arms and legs,
// bends its spine and curls its fingers. Orientations are global; joint
// positions come from forward kinematics (every bone turns with its parent
// segment), the wrists of the hand frames are the body's. The knuckle joints
// of the long fingers move rigidly with the wrist.
struct WalkOptions {
  int frames = 48;
  double frequency = 60.0;
  bool rightHand = true;
  bool leftHand = true;
  bool face = true;
  double turnDegreesPerFrame = 9.0;  // the root turns through +-180 within the take
  // The first frame holds the reference pose under a turned root, as captures
  // start: every joint then sits exactly at an Euler pole in some orders.
  bool startInReferencePose = true;
};

class WalkTake {
 public:
  explicit WalkTake(const WalkOptions& options = {});
  WalkTake(const WalkTake&) = delete;
  WalkTake& operator=(const WalkTake&) = delete;
  ~WalkTake();

  // The record, as a caller would hand it over by value.
  const MotionData& md() const { return md_; }
  MotionData& md() { return md_; }

  // Positions of the 20 joints of a hand in frame i, from the hand's own
  // orientations, or, for a hand without a track, carried rigidly by the
  // body's wrist.
  std::array<std::array<double, 3>, kHandJointCount> HandPositions(int side, int frame) const;

 private:
  MotionData md_{};
  std::vector<BodyFrame> body_;
  std::vector<HandFrame> hands_[2];
  std::vector<FaceFrame> face_;
  std::vector<std::array<std::array<double, 4>, kHandJointCount>> handQuats_[2];
};

// The reference positions the walk uses, for tests that build their own frames.
void FillReferencePose(MotionData& md);

// Joint positions by forward kinematics from a root and global orientations.
void BodyPositions(const MotionData& md, const double root[3], const double quats[23][4],
                   double out[23][3]);

}  // namespace KSVodoRoviv::testing
