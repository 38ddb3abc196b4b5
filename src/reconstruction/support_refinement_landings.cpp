// Refinement passes around flights: lone codes, landings, short ground runs and
// both-feet landings.
#include <algorithm>

#include "reconstruction/support_refinement_series.h"

namespace KSVodoRoviv::reconstruction::refinement {
namespace {

constexpr int kMaxCarriedFlightFrames = 9;
constexpr int kLandingWindow = 10;         // frames looked at after a landing
constexpr int kOneFootMinDifferences = 5;  // differing contacts among them for one foot
constexpr int kMaxSingleContactFrames = 60;
constexpr int kShortRunFrames = 30;  // ground runs shorter than this are short
constexpr int kMaxCountedRunFrames = 100;
constexpr double kTurnedBack = 1.75;  // radians between a step and the run's direction
constexpr int kMaxFollowedTurnFrames = 9;
constexpr int kMaxDoubleContactFrames = 60;
constexpr int kDoubleContactGrace = 5;  // frames marked whatever the contacts say

bool DiffersAt(const FrameInputs& in, int k) {
  return in.contact[kRight][k] != in.contact[kLeft][k];
}

double StepTurn(const FrameInputs& in, const Landings& l, int k) {
  return AngleBetween(in.centreOfMass[k] - in.centreOfMass[k - 1], l.shortRunShift[k]);
}

}  // namespace

void DropLoneCodes(const FrameInputs& in, Codes& s) {
  using S = SupportState;
  for (int k = 0; k < in.n; ++k) {
    if (!in.IsInner(k)) continue;
    const auto neighboursAre = [&](uint32_t code) {
      return s[k - 2] == code && s[k - 1] == code && s[k + 1] == code && s[k + 2] == code;
    };
    if (s[k] == kFlight && s[k - 1] != kFlight && s[k + 1] != kFlight) {
      s[k] = s[k - 1];
    } else if (s[k] == S::RightFoot && neighboursAre(S::LeftFoot)) {
      s[k] = S::LeftFoot;
    } else if (s[k] == S::LeftFoot && neighboursAre(S::RightFoot)) {
      s[k] = S::RightFoot;
    }
  }
}

// Flight frames that the caller did not flag as airborne join the support phase after them.
Codes CarryLandingsBack(const FrameInputs& in, const Codes& s) {
  Codes carried(in.n, 0);
  for (int k = 0; k < in.n; ++k) {
    if (!in.IsInner(k) || !IsLanding(s, k)) continue;
    int c = 0;
    for (int j = 1; j <= kMaxCarriedFlightFrames; ++j) {
      if (k + j >= in.n || k - j < 0 || s[k - j] != kFlight || in.airborne[k - j] != 0) break;
      ++c;
    }
    if (c == 0) continue;
    for (int t = k - c; t <= k; ++t) carried[t] = s[k];
  }
  Codes s2(in.n);
  for (int k = 0; k < in.n; ++k) s2[k] = carried[k] > 0 ? carried[k] : s[k];
  return s2;
}

Landings ClassifyLandings(const FrameInputs& in, const Codes& s2) {
  Landings l;
  l.change.assign(in.n, 0);
  l.landingRun.assign(in.n, 0);
  l.oneFoot.assign(in.n, 0);
  l.bothFeet.assign(in.n, 0);
  l.singleContact.assign(in.n, 0);
  for (int k = 0; k < in.n; ++k) {
    if (!in.IsInner(k)) continue;
    if (s2[k] != s2[k - 1]) l.change[k] = k;
    if (IsLanding(s2, k)) {
      l.landingRun[k] = 1;
      int differences = 0;
      for (int j = 0; j < kLandingWindow && k + j < in.n; ++j) differences += DiffersAt(in, k + j);
      if (differences >= kOneFootMinDifferences) {
        l.oneFoot[k] = 1;
        for (int j = 0; j < kMaxSingleContactFrames && k + j < in.n && DiffersAt(in, k + j); ++j) {
          l.singleContact[k + j] = 1;
        }
      } else {
        l.bothFeet[k] = 1;
      }
    }
    l.landingRun[k + 1] = s2[k + 1] == s2[k] ? l.landingRun[k] : 0;
  }
  return l;
}

void MarkShortRuns(const FrameInputs& in, const Codes& s2, Landings& l) {
  l.shortRun.assign(in.n, 0);
  l.shortRunShift.assign(in.n, Planar{});
  l.beforeTakeOff.assign(in.n, 0);
  for (int k = 0; k < in.n; ++k) {
    if (!in.IsInner(k)) continue;
    if (IsLanding(s2, k)) {
      int m = 0;
      while (k + m < in.n && s2[k + m] != kFlight && m < kMaxCountedRunFrames) ++m;
      if (m < kShortRunFrames) {
        MarkSpan(l.shortRun, k, k + m - 1);
        l.shortRunShift[k] = in.centreOfMass[k + m - 1] - in.centreOfMass[k];
      }
    }
    if (IsTakeOff(s2, k) && k > kFramesBeforeTakeOff) {
      MarkSpan(l.beforeTakeOff, k - kFramesBeforeTakeOff, k - 1);
    }
  }
}

void MeasureShortRunTurns(const FrameInputs& in, Landings& l) {
  l.turn.assign(in.n, 0.0);
  for (int k = 0; k < in.n; ++k) {
    if (!in.IsInner(k)) continue;
    if (l.shortRun[k] == 1 && l.shortRun[k - 1] == 1) {
      l.shortRunShift[k] = l.shortRunShift[k - 1];
      l.oneFoot[k] = l.oneFoot[k - 1];
    }
    if (l.shortRun[k] == 1 && l.change[k] > 0) l.turn[k] = StepTurn(in, l, k);
  }
}

// After a step that turns against the short run, the frames of the same code that follow
// are measured too.
void FollowTurns(const FrameInputs& in, const Codes& s2, Landings& l) {
  for (int k = 0; k < in.n; ++k) {
    if (!in.IsInner(k) || l.shortRun[k] != 1 || !(l.turn[k] > kTurnedBack)) continue;
    int c = 0;
    for (int j = 1; j <= kMaxFollowedTurnFrames; ++j) {
      if (k + j >= in.n || s2[k + j] != s2[k + j - 1]) break;
      ++c;
    }
    for (int t = k + 1; t <= k + c; ++t) l.turn[t] = StepTurn(in, l, t);
  }
}

namespace {

// The first landing rule that applies to inner index k, or the code as it stands.
uint32_t LandingRuleCode(const FrameInputs& in, const Codes& s2, const Codes& s3, const Landings& l,
                         int k) {
  const uint32_t code = s2[k];
  const bool one = l.oneFoot[k] == 1;
  const bool landing = l.landingRun[k] == 1;
  Side side;
  // A turn against the short run after a one-foot landing: the other foot bears the body.
  if (l.turn[k] > kTurnedBack && one && !landing && SupportSide(code, side)) {
    return kFeet[Other(side)].supportCode;
  }
  // Single contact after a one-foot landing: the foot in contact, the right one first.
  if (l.singleContact[k] == 1 && landing && code != kFlight) {
    for (const Side s : {kRight, kLeft}) {
      if (in.contact[s][k] == 1.0 && code != kFeet[s].supportCode) return kFeet[s].supportCode;
    }
  }
  // Both feet down after a one-foot landing, or at a switch outside the landing run that is
  // not close before a take-off: the code of the frame before holds.
  const bool both = in.BothContacts(k);
  const bool heldAfterLanding = both && code != kFlight && one && landing;
  const bool heldAtSwitch = IsFootCode(code) && IsFootCode(s2[k - 1]) && code != s2[k - 1] &&
                            both && one && !landing && l.beforeTakeOff[k] != 1;
  if (heldAfterLanding || heldAtSwitch) return s3[k - 1];
  return code;
}

}  // namespace

Codes ApplyLandingRules(const FrameInputs& in, const Codes& s2, const Landings& l) {
  Codes s3 = s2;
  for (int k = 0; k < in.n; ++k) {
    if (in.IsInner(k)) s3[k] = LandingRuleCode(in, s2, s3, l, k);
  }
  return s3;
}

BothFeetStretches MarkBothFeetStretches(const FrameInputs& in, const Codes& s2, const Landings& l) {
  BothFeetStretches b;
  b.doubleContact.assign(in.n, 0);
  b.code.assign(in.n, 0);
  for (int k = 0; k < in.n; ++k) {
    if (l.bothFeet[k] != 1) continue;
    int j = 0;
    for (; j < kMaxDoubleContactFrames; ++j) {
      if (k + j >= in.n) break;
      if (j >= kDoubleContactGrace && !in.BothContacts(k + j)) break;
      b.doubleContact[k + j] = 1;
    }
    // A marking that runs into the end of the range ends at its last index.
    const int end =
        j == kMaxDoubleContactFrames ? k + kMaxDoubleContactFrames - 1 : std::min(k + j, in.n - 1);
    const uint32_t endCode = s2[end];
    if (IsFootCode(endCode)) {
      for (int t = k; t <= end; ++t) b.code[t] = endCode;
    } else if (IsFootCode(s2[k])) {
      for (int t = k + 1; t <= end; ++t) b.code[t] = s2[k];
    }
  }
  return b;
}

Codes ApplyBothFeetRule(const FrameInputs& in, const Codes& s2, const Codes& s3,
                        const BothFeetStretches& b) {
  Codes s4 = s3;
  for (int k = 0; k < in.n; ++k) {
    if (in.IsInner(k) && s2[k] != kFlight && b.code[k] > 0) s4[k] = b.code[k];
  }
  return s4;
}

}  // namespace KSVodoRoviv::reconstruction::refinement
