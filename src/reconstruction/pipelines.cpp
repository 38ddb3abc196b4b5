/*
 * Runs fixed sequences of reconstruction and retargeting steps over a take. The public functions
 * hand their sequence to ChangeOrRestore, except the ranged retargeting, which works on a cut copy
 * and installs it at the end. The steps work on the same take, one after the other, so their order
 * matters: locking the feet or smoothing orientations shifts where the feet stand, which is why
 * root rebuilds recur between them. The sequences end with a kinematics refresh that brings the
 * joint positions in line with root and orientations.
 */
#include "reconstruction/pipelines.h"

#include "math/forward_kinematics.h"
#include "motiondata/records.h"
#include "motiondata/take_backup.h"
#include "motiondata/take_building.h"
#include "motiondata/take_cut.h"
#include "reconstruction/flight_phase.h"
#include "reconstruction/foot_plant_ik.h"
#include "reconstruction/footfall_height.h"
#include "reconstruction/ground_drift.h"
#include "reconstruction/retargeting.h"
#include "reconstruction/root_translation.h"
#include "reconstruction/smoothing.h"
#include "reconstruction/support_refinement.h"

namespace KSVodoRoviv::reconstruction {
namespace {

// Smoothing half-widths the pipelines use.
constexpr int kLightSmoothing = 2;
constexpr int kFinalSmoothing = 3;
// Half-width 4 is a window of 2 * 4 + 1 = 9 frames, against 5 for the light one.
constexpr int kHeavySmoothing = 4;

// Binds the state to one slot, so a step sequence reports plain values without knowing which slot
// they go to. It keeps a reference, so the state must outlive it.
struct Progress {
  MotionDataState& state;
  ProgressSlot slot;
  void operator()(double value) const { state.SetProgress(slot, value); }
};

void RefreshAll(MotionData& md) { UpdateKinematics(&md, 0, LastFrameIndex(md)); }

// The feet locked onto their plants, smoothed, grounded and locked again. The full rebuild
// corrects the flights between the first lock and its smoothing; `afterFirstLock` runs there.
template <typename Step>
void FootLockGroup(MotionData& md, int a, int b, const Progress& progress, Step afterFirstLock) {
  FootPlantIk(md, a, b);
  // The ranged rebuild passes an empty step, since it has already run its flight correction when
  // asked to.
  afterFirstLock();
  SmoothOrientations(md, a, b, kLightSmoothing);
  SmoothHipsPosition(md, a, b);
  SmoothFootPositions(md, a, b);

  progress(0.4);
  CorrectGroundHeight(md, a, b);
  BlendFootDrift(md, a, b);
  FootPlantIkGrounded(md, a, b);
  SmoothOrientations(md, a, b, kLightSmoothing);
}

void RebuildAllSteps(MotionData& md, const Progress& progress) {
  const int a = 0;
  const int b = LastFrameIndex(md);
  UpdateKinematics(&md, a, b);
  RefineSupportPhase(md, a, b);
  SmoothOrientations(md, a, b, kLightSmoothing);
  FillAirborneVelocity(md, a, b);
  RebuildRootTranslation(md, a, b, kGroundLowestPoint);

  progress(0.2);
  FootLockGroup(md, a, b, progress, [&] { CorrectFlightPhase(md, a, b); });

  progress(0.6);
  RebuildRootTranslation(md, a, b, kGroundSupportFoot);

  progress(0.8);
  SmoothOrientations(md, a, b, kHeavySmoothing);
  // The heavy smoothing turns the legs, so the root rebuilt before it no longer fits the
  // supporting foot and is rebuilt once more before the heights are fixed.
  RebuildRootTranslation(md, a, b, kGroundSupportFoot);
  FixVerticalDrift(md);
  SmoothHipsPositionWindow(md, a, b, kLightSmoothing);
  UpdateKinematics(&md, a, b);
}

void RebuildWithParamSteps(MotionData& md, const RebuildParam& p, int a, int b,
                           const Progress& progress) {
  UpdateKinematics(&md, a, b);
  if (p.refineSupport) RefineSupportPhase(md, a, b);
  // The flight correction runs before the airborne velocity, unlike the order of the switches.
  if (p.flightPhase) CorrectFlightPhase(md, a, b);
  if (p.airborneVelocity) FillAirborneVelocity(md, a, b);

  progress(0.2);
  if (p.footLock) {
    RebuildRootTranslation(md, a, b, kGroundLowestPoint);
    FootLockGroup(md, a, b, progress, [] {});
  }

  progress(0.6);
  if (p.footfallHeight) CorrectFootfallHeight(md, a, b);
  // Final smoothing alone does not trigger a root rebuild; with every switch off, the kinematics
  // refreshes at both ends are all that changes the take.
  if (p.refineSupport || p.airborneVelocity || p.flightPhase || p.footfallHeight || p.footLock) {
    RebuildRootTranslation(md, a, b, kGroundLowestPoint);
    SmoothSupportHeight(md, a, b);
  }

  progress(0.8);
  if (p.finalSmoothing) {
    SmoothOrientations(md, a, b, kFinalSmoothing);
    SmoothHipsPositionWindow(md, a, b, kFinalSmoothing);
  }
  // Goes on to the last frame of the take, even when b lies before it.
  UpdateKinematics(&md, a, LastFrameIndex(md));
}

void FootIkDriveSteps(MotionData& md) {
  const int a = 0;
  const int b = LastFrameIndex(md);
  // Each foot lock below is directly followed by this rebuild, because turning the legs changes
  // where the root must be for the supporting foot to stand.
  const auto rebuildRoot = [&] { RebuildRootTranslation(md, a, b, kGroundSupportFoot); };
  UpdateKinematics(&md, a, b);
  FillAirborneVelocity(md, a, b);
  rebuildRoot();
  CorrectFootfallHeight(md, a, b);
  rebuildRoot();
  FootPlantIk(md, a, b);
  rebuildRoot();
  SmoothOrientations(md, a, b, kLightSmoothing);
  FootPlantIkSubstate(md, a, b);
  rebuildRoot();
  SmoothOrientations(md, a, b, kLightSmoothing);
  FootPlantIkSmoothed(md, a, b);
  rebuildRoot();
  SmoothHipsPosition(md, a, b);
  CorrectFlightPhase(md, a, b);
  FootPlantIkSmoothed(md, a, b);
  rebuildRoot();
  FootPlantIk(md, a, b);
  rebuildRoot();
  SmoothOrientations(md, a, b, kHeavySmoothing);
  rebuildRoot();
  FixVerticalDrift(md);
  rebuildRoot();
  UpdateKinematics(&md, a, b);
}

void DriveMotionSteps(MotionData& md) {
  // The first refresh gives the steps joint positions that match root and orientations, the second
  // carries the rebuilt root to the joints.
  RefreshAll(md);
  FillAirborneVelocity(md, 0, LastFrameIndex(md));
  RebuildRootTranslation(md, 0, LastFrameIndex(md), kGroundLowestPoint);
  RefreshAll(md);
}

}  // namespace

void RebuildAll(MotionDataState& state, MotionData& md) {
  // 0.0 now and 1.0 at the end, also when the take is refused or memory runs out.
  const ProgressScope ends(state, ProgressSlot::Rebuild);
  const Progress progress{state, ProgressSlot::Rebuild};
  if (md.body != nullptr)
    ChangeOrRestore(md, TakeWrites::Motion, [&] { RebuildAllSteps(md, progress); });
}

void RebuildWithParam(MotionDataState& state, MotionData& md, RebuildParam param) {
  const int first = param.firstFrame < 0 ? 0 : param.firstFrame;
  // Zero or less means the last frame, so a block with both fields 0 covers the whole take.
  const int last = param.lastFrame <= 0 ? LastFrameIndex(md) : param.lastFrame;
  // 0.0 now and 1.0 at the end, also when the take is refused or memory runs out.
  const ProgressScope ends(state, ProgressSlot::Rebuild);
  const Progress progress{state, ProgressSlot::Rebuild};
  if (md.body != nullptr) {
    ChangeOrRestore(md, TakeWrites::Motion,
                    [&] { RebuildWithParamSteps(md, param, first, last, progress); });
  }
}

void FootIkDrive(MotionData& md) {
  ChangeOrRestore(md, TakeWrites::Motion, [&] { FootIkDriveSteps(md); });
}

void DriveMotion(MotionData& md) {
  ChangeOrRestore(md, TakeWrites::Positions, [&] { DriveMotionSteps(md); });
}

void FootFallRebuildSequence(MotionData& md) {
  // Calls the steps, not DriveMotion, so one ChangeOrRestore covers both the footfall correction
  // and the drive.
  ChangeOrRestore(md, TakeWrites::Positions, [&] {
    CorrectFootfallHeight(md, 0, LastFrameIndex(md));
    DriveMotionSteps(md);
  });
}

void RedirectMotion(MotionDataState& state, MotionData& md, const TargetSkeletons& targets) {
  // 0.0 now and 1.0 at the end, also when the take is refused or memory runs out.
  const ProgressScope ends(state, ProgressSlot::Retarget);
  const Progress progress{state, ProgressSlot::Retarget};
  // Everything that needs memory is had before the take changes.
  const SourceTrajectory source = RecordTrajectory(md);
  ChangeOrRestore(md, TakeWrites::Motion, [&] {
    RetargetMotion(md, targets.body, targets.rightHand, targets.leftHand, {1, 1, 1});
    RefreshAll(md);
    progress(0.8);
    if (md.body != nullptr && md.frameCount >= 1) {
      const double* referenceRoot = md.body[0].jointPos[0];
      // Copied, because the correction gets the same take this pointer leads into, and the
      // reference must not move with frame 0.
      const double reference[3] = {referenceRoot[0], referenceRoot[1], referenceRoot[2]};
      CorrectRetargetedTrajectory(md, source, reference);
      RefreshAll(md);
    }
  });
}

void RedirectMotionWithParam(MotionDataState& state, MotionData& md, const TargetSkeletons& targets,
                             RedirectParam param) {
  const int first = param.firstFrame < 0 ? 0 : param.firstFrame;
  // Only a negative value means the last frame: first 0 and last 0 ask for frame 0 alone, unlike
  // in RebuildWithParam.
  const int last = param.lastFrame < 0 ? LastFrameIndex(md) : param.lastFrame;
  // 0.0 now and 1.0 at the end, also when the take is refused or memory runs out.
  const ProgressScope ends(state, ProgressSlot::Retarget);
  const Progress progress{state, ProgressSlot::Retarget};
  WorkingTake kept;
  if (!CopyMotionData(&kept.get(), &md)) throw std::bad_alloc();
  CutMotionData(state, &kept.get(), first, last);
  MotionData& a = kept.get();
  // Recorded after the cut, so its frames match those of the take being retargeted, and before
  // RetargetMotion changes them.
  const SourceTrajectory source = RecordTrajectory(a);
  RetargetMotion(a, targets.body, targets.rightHand, targets.leftHand,
                 {param.legSwitch, param.armSwitch, param.handSwitch});
  RefreshAll(a);
  progress(0.8);
  if (a.body != nullptr) {
    CorrectRetargetedTrajectory(a, source, param.referenceRoot);
    RefreshAll(a);
  }
  // The caller's take is replaced only now, and progress reaches 1.0 after that.
  RequireFiniteResult(md, a);
  InstallTake(md, a);
}

}  // namespace KSVodoRoviv::reconstruction
