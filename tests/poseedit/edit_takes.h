// Takes and checks for the pose-edit tests.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>

#include "kinovar/kinovar.h"
#include "math/quat.h"
#include "math/skeleton_tables.h"
#include "motiondata/records.h"

namespace KSVodoRoviv::poseedit::testing {

// The first frames of the real capture, with both hands whose finger joints bend
// a little differently from frame to frame, and the face; positions from
// forward kinematics. ok() is false without the capture.
class EditTake {
 public:
  explicit EditTake(int frames, bool hands = true);

  bool ok() const { return ok_; }
  MotionData& md() { return take_.get(); }
  const MotionData& md() const { return take_.get(); }
  BodyFrame& body(std::ptrdiff_t f) { return take_->body[f]; }
  HandFrame& right(std::ptrdiff_t f) { return take_->rightHand[f]; }
  HandFrame& left(std::ptrdiff_t f) { return take_->leftHand[f]; }

  // Joint positions, contact points and wrists of every frame from roots and orientations.
  void Refresh();
  // Every body and hand orientation scaled by s (the same turns, other lengths).
  void Scale(double s);

 private:
  WorkingTake take_;
  bool ok_ = false;
};

#define REQUIRE_TAKE(take) \
  if ((take).ok()) {       \
  } else                   \
    GTEST_SKIP() << "the real capture (assimp-testmodels) is not installed"

// A deep copy that goes when it does; at unit length as the key-pose edits
// leave their source, when asked.
class Snapshot {
 public:
  explicit Snapshot(const MotionData& md, bool normalised = false);
  const MotionData& md() const { return take_.get(); }
  MotionData& md() { return take_.get(); }

 private:
  WorkingTake take_;
};

inline Quat Q(const double* q) { return LoadQuat(q); }

// The angle in degrees between two orientations; q and -q are the same turn.
double DegreesBetween(const Quat& a, const Quat& b);

// The child's rotation seen from its parent.
Quat LocalOf(const Quat& parent, const Quat& child);

// The expected result of a turn: the joint's global ZYX angles, raised by the turn, composed again.
Quat TurnedByAngles(const Quat& q, const double turn[3]);

bool SameFrame(const MotionData& a, const MotionData& b, std::ptrdiff_t f);
bool SameFrames(const MotionData& a, const MotionData& b);  // every part, every frame
bool AllFinite(const MotionData& md);

// Positions that forward kinematics gives the frame's stored root and orientations.
void ExpectPositionsFollowPose(const MotionData& md, std::ptrdiff_t f);

}  // namespace KSVodoRoviv::poseedit::testing
