// The one-frame edit that every pose edit applies: move the root, turn a joint
// (alone or with its followers), recompute the frame's positions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "kinovar/kinovar.h"
#include "math/skeleton_geometry.h"
#include "math/vec3.h"
#include "motiondata/motion_data_state.h"

namespace KSVodoRoviv::poseedit {

struct PoseEdit {
  std::uint32_t mode = 0;   // PoseEditMode, or any other value for no pose change
  std::uint32_t joint = 0;  // PoseJointIndex
  Vec3 move;                // metres, added to the root in modes 0 and 1
  Vec3 turn;                // degrees, added to the joint's global Euler angles
};

// Whether the mode moves the root (and may turn a joint).
bool ChangesPose(std::uint32_t mode);

// Whether adding `move` to the roots of frames first .. first + count - 1 of the
// take keeps every coordinate within the range of doubles.
bool MovedRootsStayFinite(const MotionData& take, std::ptrdiff_t first, std::ptrdiff_t count,
                          const Vec3& move);

// Thrown by an edit that would carry a root beyond the range of doubles.
struct RootBeyondRange : std::range_error {
  RootBeyondRange() : std::range_error("the move carries the root beyond the range of doubles") {}
};

// The angles single-frame edits keep between calls in mode 1. Without a reseed
// an entry goes on from whatever the previous calls left in it.
struct AngleMemory {
  EulerAccumulators& tables;
  bool reseed = false;
};

// Applies the edit to one frame of the take in place, reading the frame's
// orientations at unit length; orientations the edit does not write keep their
// stored values. With memory, a joint that carries followers takes its angles
// from the memory in mode 1 instead of from the pose. Joint numbers of 61 and
// above leave the frame as it is. An edit that would leave a value that is not
// finite in a frame whose values all were puts the frame and the memory back
// and throws NonFiniteResult.
void EditFrame(MotionData& take, const SkeletonGeometry& geometry, std::ptrdiff_t frame,
               const PoseEdit& edit, AngleMemory* memory = nullptr);

// The same edit on every frame of first .. first + count - 1 inside the take,
// each from its own pose: the hold of a key pose.
void ApplyKeyPoseSpan(MotionData& take, const SkeletonGeometry& geometry, const PoseEdit& edit,
                      std::ptrdiff_t first, std::ptrdiff_t count);

// Joint positions and contact points of a frame from its root and segment
// orientations, and the wrist positions of the hands it has.
void RefreshFramePositions(MotionData& take, const SkeletonGeometry& geometry,
                           std::ptrdiff_t frame);

// The wrist positions of the hands the take has, from body joints 18 and 22.
void CopyWristPositions(MotionData& take, std::ptrdiff_t frame);

}  // namespace KSVodoRoviv::poseedit
