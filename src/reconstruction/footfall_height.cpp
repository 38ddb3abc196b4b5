/*
 * Two separate corrections driven by the support codes and the stored contact heights.
 * CorrectFootfallHeight looks for switches from one foot to the other and tilts the lower body
 * around them, writing only segment orientations. SmoothSupportHeight finds runs in which the
 * swinging foot hangs below the standing one and shifts their frames vertically, writing only
 * joint positions and contact points. Neither refreshes what the other wrote.
 */
#include "reconstruction/footfall_height.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "math/quat.h"
#include "math/rotation.h"
#include "reconstruction/foot_contacts.h"
#include "reconstruction/pose_arrays.h"
#include "reconstruction/step_range.h"

namespace KSVodoRoviv::reconstruction {
namespace {

constexpr int kMinRunBeforeSwitch = 20;  // frames; the run must be longer
constexpr int kFadeFrames = 20;
constexpr double kMaxTilt = 0.2;  // radians
constexpr double kAlmostOne = 0.999999;

// The segments the tilt turns: the hips and both thighs and shins.
constexpr Joint kTiltedSegments[] = {Joint::Hips, Joint::RightUpperLeg, Joint::RightLowerLeg,
                                     Joint::LeftUpperLeg, Joint::LeftLowerLeg};

double LowestOf(const BodyFrame& f, const Foot& foot) {
  return LowestZ(f.contactPoints, foot.contacts);
}

bool IsFootSwitch(uint32_t from, uint32_t to) {
  return SupportingFoot(from) != nullptr && SupportingFoot(to) != nullptr && from != to;
}

// The turn that lowers the higher foot relative to the lower one at a switch onto `newFoot`,
// or none when both stand equally high.
bool SwitchTilt(const BodyFrame& f, const Foot& newFoot, Quat& tilt) {
  const Foot& oldFoot = OtherFoot(newFoot);
  // Positive when the new foot is the higher one; the sign makes `across` point from the lower
  // ankle to the higher in both cases.
  const double difference = LowestOf(f, newFoot) - LowestOf(f, oldFoot);
  const double sign = (difference > 0.0) - (difference < 0.0);
  if (sign == 0.0) return false;
  // From the ankle of the lower foot to the ankle of the higher one.
  const Vec3 across =
      (LoadVec3(f.jointPos[Index(newFoot.ankle)]) - LoadVec3(f.jointPos[Index(oldFoot.ankle)])) *
      sign;
  // Sine of the tilt: 0.03 m over ankles 0.5 m apart gives 0.06, about 0.06 radians, while 0.15 m
  // gives 0.3 and is cut to kMaxTilt. The clamp keeps asin in its domain, also when the ankles
  // coincide and the quotient is infinite.
  double x = std::fabs(difference) / Length(across);
  if (x > 1.0) x = kAlmostOne;
  const double yaw = std::atan2(across.y, across.x);
  const double pitch = std::min(std::asin(x), kMaxTilt);
  const Quat heading = AxisRotationZ(yaw);
  // Turns about the horizontal axis square to the line between the ankles. ApplyTilt multiplies by
  // the conjugate, so the direction here and the one there must change together.
  tilt = Multiply(Multiply(heading, Conjugate(AxisRotationY(pitch))), Conjugate(heading));
  return true;
}

void ApplyTilt(MotionData& md, int f, const Quat& tilt) {
  // The window is bounded by the take, not by the caller's range, and leaves out the take's first
  // and last frames: with 100 frames and a switch at 90 it covers 71 to 98.
  const int from = std::max(1, f - (kFadeFrames - 1));
  const int to = std::min(f + kFadeFrames, md.frameCount - 1) - 1;
  for (int g = from; g <= to; ++g) {
    // The full tilt at the switch, three quarters of it 5 frames away, a twentieth at 19.
    const Quat s = Slerp(tilt, kIdentityQuat, std::abs(g - f) / double(kFadeFrames));
    const Quat undo = Conjugate(s);
    for (const Joint segment : kTiltedSegments) {
      double* q = md.body[g].segmentQuat[Index(segment)];
      StoreQuat(Multiply(undo, LoadQuat(q)), q);
    }
  }
}

// The standing foot's lowest height, and whether the swinging foot hangs below it.
struct Stance {
  double height = 0.0;
  bool swingLower = false;
};

Stance StanceOf(const BodyFrame& f) {
  const Foot* support = SupportingFoot(f.supportCode);
  // Without a single supporting foot the height counts as 0 and the frame cannot open a run.
  if (support == nullptr) return {};
  const double standing = LowestOf(f, *support);
  return {standing, standing > LowestOf(f, OtherFoot(*support))};
}

void LevelRun(MotionData& md, const std::vector<Stance>& stance, int first, int start, int end) {
  const double h0 = stance[start - first].height;
  // The callers close a run only on a frame after its start, so the divisor is at least 1.
  const double slope = (stance[end - first].height - h0) / (end - start);
  for (int g = start + 1; g < end; ++g) {
    // Height above the straight line between the two ends, which stay put. From 0.02 to 0.06 over
    // 4 frames the slope is 0.01; a height of 0.05 at the second frame is 0.01 too high and the
    // frame is lowered by that.
    const double excess = stance[g - first].height - h0 - (g - start) * slope;
    BodyFrame& f = md.body[g];
    Translate(f.jointPos, kBodyJointCount, Vec3{0.0, 0.0, -excess});
    Translate(f.contactPoints, kContactPointCount, Vec3{0.0, 0.0, -excess});
  }
}

}  // namespace

void CorrectFootfallHeight(MotionData& md, int first, int last) {
  const auto range = BodyStepRange(md, first, last);
  if (!range) return;
  uint32_t previous = 0;
  int run = 0;
  for (int f = range->first; f <= range->last; ++f) {
    const uint32_t code = md.body[f].supportCode;
    if (code == previous) {
      ++run;
      continue;
    }
    Quat tilt;
    // Needs at least 21 frames of the old code directly before the switch; another code in between
    // restarts the count.
    if (run > kMinRunBeforeSwitch && IsFootSwitch(previous, code) &&
        SwitchTilt(md.body[f], *SupportingFoot(code), tilt)) {
      ApplyTilt(md, f, tilt);
    }
    previous = code;
    run = 1;
  }
}

void SmoothSupportHeight(MotionData& md, int first, int last) {
  const auto range = BodyStepRange(md, first, last);
  if (!range) return;
  std::vector<Stance> stance(range->size());
  // All heights are taken before any frame is shifted, so levelling one run does not alter the
  // input of the next.
  for (int f = range->first; f <= range->last; ++f) stance[f - range->first] = StanceOf(md.body[f]);
  const auto code = [&](int f) { return md.body[f].supportCode; };
  const auto lower = [&](int f) { return stance[f - range->first].swingLower; };
  bool open = false;
  int start = 0;
  if (lower(range->first) && code(range->first + 1) == code(range->first)) {
    open = true;
    start = range->first;
  }
  const auto close = [&](int f) {
    if (open) LevelRun(md, stance, range->first, start, f);
    open = false;
  };
  for (int f = range->first + 1; f <= range->last; ++f) {
    if (f == range->last) {
      // A run still open at the end is levelled only if the last frame keeps the code of the one
      // before.
      if (code(f) == code(f - 1)) close(f);
    } else if (!lower(f)) {
      close(f);
    } else if (open) {
      // The last frame before the support code changes ends the run, so no run is levelled across
      // a change of foot.
      if (code(f + 1) != code(f)) close(f);
    } else {
      open = true;
      // Starts one frame early under the same code, anchoring the line on the frame where the
      // swinging foot was not yet lower.
      start = code(f) == code(f - 1) ? f - 1 : f;
    }
  }
}

}  // namespace KSVodoRoviv::reconstruction
