// The chain of refinement passes; each pass reads the series of those before it, and the
// record is written only at the end.
#include "reconstruction/support_refinement.h"

#include <algorithm>
#include <cmath>

#include "math/rotation.h"
#include "reconstruction/step_range.h"
#include "reconstruction/support_refinement_series.h"

namespace KSVodoRoviv::reconstruction {
namespace refinement {

double AngleBetween(const Planar& a, const Planar& b) {
  const double cosine = (a.x * b.x + a.y * b.y) / (std::hypot(a.x, a.y) * std::hypot(b.x, b.y));
  // Rounding can carry a cosine just past 1; a zero vector leaves NaN, which no test passes.
  return std::acos(std::clamp(cosine, -1.0, 1.0));
}

void MarkSpan(Marks& marks, int from, int to) {
  const int last = std::min(to, static_cast<int>(marks.size()) - 1);
  for (int k = std::max(from, 0); k <= last; ++k) marks[k] = 1;
}

FrameInputs ReadFrameInputs(const MotionData& md, int first, int n) {
  FrameInputs in;
  in.n = n;
  in.airborne.resize(n);
  in.centreOfMass.resize(n);
  for (int s = 0; s < kSides; ++s) {
    in.contact[s].resize(n);
    in.shinPitch[s].resize(n);
    in.shinRoll[s].resize(n);
    in.footHeading[s].resize(n);
    in.ankle[s].resize(n);
    in.toe[s].resize(n);
  }
  for (int k = 0; k < n; ++k) {
    const BodyFrame& f = md.body[first + k];
    in.contact[kRight][k] = f.rightFootContact;
    in.contact[kLeft][k] = f.leftFootContact;
    in.airborne[k] = f.airborne;
    in.centreOfMass[k] = HorizontalCentreOfMass(f.jointPos);
    for (int s = 0; s < kSides; ++s) {
      const Foot& foot = kFeet[s];
      const Vec3 shin = MatrixToEuler(QuaternionMatrix(LoadQuat(f.segmentQuat[Index(foot.knee)])),
                                      EulerOrder::ZYX);
      const Vec3 footAngles = MatrixToEuler(
          QuaternionMatrix(LoadQuat(f.segmentQuat[Index(foot.ankle)])), EulerOrder::ZYX);
      in.shinRoll[s][k] = shin.x;
      in.shinPitch[s][k] = shin.y;
      in.footHeading[s][k] = footAngles.z;
      in.ankle[s][k] = HorizontalOf(f.jointPos[Index(foot.ankle)]);
      in.toe[s][k] = HorizontalOf(f.jointPos[Index(foot.toe)]);
    }
  }
  return in;
}

// Take-off frames are read as flight frames; the take-off is marked again when writing.
Codes WorkingCodes(const MotionData& md, int first, int n) {
  Codes s(n);
  for (int k = 0; k < n; ++k) {
    const uint32_t code = md.body[first + k].supportCode;
    s[k] = code == SupportState::TakeOff ? kFlight : code;
  }
  return s;
}

Codes FinalCodes(const FrameInputs& in, const Codes& s6, const SupportRuns& runs) {
  Codes s7 = s6;
  for (int k = 0; k < in.n; ++k) {
    // Left-foot runs are tested before right-foot runs; a double-support start takes the
    // code of the foot that comes down, an early switch the code of the new support foot.
    for (const Side side : {kLeft, kRight}) {
      if (runs.atStart[side][k] > 0) {
        s7[k] = kFeet[Other(side)].supportCode;
        break;
      }
      if (runs.early[side][k] > 0) {
        s7[k] = kFeet[side].supportCode;
        break;
      }
    }
  }
  return s7;
}

namespace {

// The first three frames of the range never become a take-off.
constexpr int kFirstTakeOffIndex = 3;

void WriteCodes(MotionData& md, int first, const Codes& s7, const SupportRuns& runs,
                const BothFeetStretches& stretches) {
  const int n = static_cast<int>(s7.size());
  for (int k = 0; k < n; ++k) {
    BodyFrame& f = md.body[first + k];
    const bool takeOff = k >= kFirstTakeOffIndex && s7[k] == kFlight && s7[k - 1] != kFlight;
    f.supportCode = takeOff ? uint32_t{SupportState::TakeOff} : s7[k];
    if (k < kFirstTakeOffIndex) continue;
    const bool doubleSupport = runs.atEnd[kRight][k] || runs.atEnd[kLeft][k] ||
                               runs.atStart[kRight][k] || runs.atStart[kLeft][k] ||
                               stretches.doubleContact[k];
    if (doubleSupport) f.supportSubCode = SupportSubState::BothFeet;
  }
}

}  // namespace
}  // namespace refinement

void RefineSupportPhase(MotionData& md, int first, int last) {
  using namespace refinement;
  const auto range = BodyStepRange(md, first, last);
  if (!range) return;
  const int n = range->size();

  const FrameInputs in = ReadFrameInputs(md, range->first, n);
  Codes s = WorkingCodes(md, range->first, n);
  DropLoneCodes(in, s);
  const Codes s2 = CarryLandingsBack(in, s);
  Landings landings = ClassifyLandings(in, s2);
  MarkShortRuns(in, s2, landings);
  MeasureShortRunTurns(in, landings);
  FollowTurns(in, s2, landings);
  const Codes s3 = ApplyLandingRules(in, s2, landings);
  const BothFeetStretches stretches = MarkBothFeetStretches(in, s2, landings);
  const Codes s4 = ApplyBothFeetRule(in, s2, s3, stretches);
  const Marks beforeCloseTakeOff = MarkSwitchesBeforeTakeOff(in, s4);
  const Codes s6 = ApplyPreTakeOffRule(in, s4, beforeCloseTakeOff);
  const Marks beforeTakeOff = MarkFramesBeforeTakeOff(in, s6);
  const Strides strides = TestStrides(in, s6);
  const SupportRuns runs = MarkSupportRuns(in, s6, strides, beforeTakeOff, landings);
  const Codes s7 = FinalCodes(in, s6, runs);
  WriteCodes(md, range->first, s7, runs, stretches);
}

}  // namespace KSVodoRoviv::reconstruction
