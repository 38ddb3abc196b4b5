// The fixed reconstruction and retargeting pipelines, each a sequence of steps over the
// caller's take on the caller's thread.
#pragma once

#include "kinovar/kinovar.h"
#include "motiondata/motion_data_state.h"

namespace KSVodoRoviv::reconstruction {

// The three target skeletons of a retargeting, metres, in the take's joint orders.
struct TargetSkeletons {
  const double (*body)[3];       // 23 joints
  const double (*rightHand)[3];  // 20 joints
  const double (*leftHand)[3];   // 20 joints
};

// Full rebuild with every step; progress in the rebuild slot.
void RebuildAll(MotionDataState& state, MotionData& md);

// Rebuild of a frame range, step groups switched by the block; progress in the rebuild slot.
void RebuildWithParam(MotionDataState& state, MotionData& md, RebuildParam param);

// Rebuild centred on foot locking with all four foot-lock variants.
void FootIkDrive(MotionData& md);

// Root translation from the support codes, nothing else.
void DriveMotion(MotionData& md);

// Footfall correction, then DriveMotion.
void FootFallRebuildSequence(MotionData& md);

// Retargeting of the whole take; progress in the retarget slot.
void RedirectMotion(MotionDataState& state, MotionData& md, const TargetSkeletons& targets);

// Retargeting of a frame range; the caller's take keeps only that range afterwards, in new
// arrays. Progress in the retarget slot, 1.0 once the take has been replaced.
void RedirectMotionWithParam(MotionDataState& state, MotionData& md, const TargetSkeletons& targets,
                             RedirectParam param);

}  // namespace KSVodoRoviv::reconstruction
