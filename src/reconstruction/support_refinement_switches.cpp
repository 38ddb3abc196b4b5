// Refinement passes at foot switches: switches close before a take-off, the stride test
// and double support around accepted switches.
#include <algorithm>
#include <cmath>

#include "reconstruction/support_refinement_series.h"

namespace KSVodoRoviv::reconstruction::refinement {
namespace {

constexpr int kMaxSwitchToTakeOff = 4;
constexpr int kMaxSwingRunFrames = 119;
constexpr int kFirstStrideIndex = 7;
constexpr int kStrideFrames = 20;
constexpr double kMinStride = 0.08;               // metres
constexpr double kMaxStrideAngle = 1.0;           // radians between the two displacements
constexpr double kMaxSwingTurn = 1.57;            // radians of swing-foot heading
constexpr double kShinRollLead = 0.17;            // radians
constexpr double kMaxShinPitchDifference = 0.52;  // radians
constexpr double kStepAgainst = 1.57;             // radians: a toe step against a displacement
constexpr int kToeWindow = 10;
constexpr int kMaxRunFrames = 120;
constexpr int kMinRunFrames = 10;  // a run must be longer than this
constexpr int kFirstRunEndScan = 10;
constexpr int kMinRunEndOffset = 11;

double Norm(const Planar& v) { return std::hypot(v.x, v.y); }

Planar ToeStep(const FrameInputs& in, Side side, int t) {
  return in.toe[side][t] - in.toe[side][t - 1];
}

// Which foot pushes off before a close take-off: the first of frames k, k + 1, k + 2 whose
// contacts differ decides, as long as both feet were down before it.
uint32_t PushOffCode(const FrameInputs& in, const Codes& s4, int k) {
  constexpr int kLookAhead = 3;
  for (int j = 0; j < kLookAhead; ++j) {
    const double right = in.contact[kRight][k + j];
    const double left = in.contact[kLeft][k + j];
    if (right == 1.0 && left == 0.0) return SupportState::RightFoot;
    if (right == 0.0 && left == 1.0) return SupportState::LeftFoot;
    if (right != 1.0 || left != 1.0) return j == 0 ? s4[k] : s4[k - 1];
  }
  return s4[k - 1];
}

// Frames from k on that keep the code of k, k included, at most limit.
int RunLength(const Codes& s, int k, int limit) {
  int length = 0;
  while (k + length < static_cast<int>(s.size()) && s[k + length] == s[k] && length < limit) {
    ++length;
  }
  return length;
}

// Support on `side` begins at k: the swinging toe stepping against the forward displacement
// marks double support at the start, and the swinging foot coming down late in a long run
// marks it at the end.
void MarkDoubleSupport(const FrameInputs& in, const Codes& s6, const Strides& strides,
                       const Marks& beforeTakeOff, const Landings& l, int k, Side side,
                       SupportRuns& runs) {
  const Side swing = Other(side);
  int lastQualifying = -1;
  for (int t = k; t < k + kToeWindow && t < in.n; ++t) {
    const bool against = AngleBetween(ToeStep(in, swing, t), strides.swingShift[k]) > kStepAgainst;
    if (against && beforeTakeOff[t] == 0 && s6[t] == s6[k]) lastQualifying = t;
  }
  for (int t = k; t <= lastQualifying && in.BothContacts(t); ++t) runs.atStart[side][t] = 1;

  if (l.shortRun[k] != 0) return;
  const int length = RunLength(s6, k, kMaxRunFrames);
  if (length <= kMinRunFrames) return;
  // A run that reaches the end of the range has no code after it and is never scanned.
  const bool followedByOtherSupport =
      k + length < in.n && s6[k + length] != s6[k] && s6[k + length] != kFlight;
  if (!followedByOtherSupport) return;
  for (int m = kFirstRunEndScan; m < length; ++m) {
    if (in.contact[swing][k + m] != 1.0) continue;
    if (m >= kMinRunEndOffset && in.shinRoll[swing][k + m] > in.shinRoll[side][k + m]) {
      MarkSpan(runs.atEnd[side], k + m, k + length - 1);
    }
    break;
  }
}

// The new support toe stepping against the backward displacement in the frames before the
// switch: those frames take the new foot's code early.
void MarkEarlySwitch(const FrameInputs& in, const Strides& strides, int k, Side side,
                     SupportRuns& runs) {
  for (int o = 0; o < kToeWindow; ++o) {
    const int t = k - (kToeWindow - 1) + o;
    if (t < 1) continue;  // a toe step needs the frame before it
    if (AngleBetween(ToeStep(in, side, t), strides.supportShift[k]) > kStepAgainst) {
      MarkSpan(runs.early[side], t, k);
      return;
    }
  }
}

}  // namespace

Marks MarkSwitchesBeforeTakeOff(const FrameInputs& in, const Codes& s4) {
  Marks marks(in.n, 0);
  for (int k = 0; k < in.n; ++k) {
    if (!in.IsInner(k) || !IsSupportChange(s4, k)) continue;
    for (int j = 1; j <= kMaxSwitchToTakeOff && k + j < in.n; ++j) {
      if (s4[k + j] == kFlight) {
        MarkSpan(marks, k + j - kFramesBeforeTakeOff, k + j - 1);
        break;
      }
    }
  }
  return marks;
}

Codes ApplyPreTakeOffRule(const FrameInputs& in, const Codes& s4, const Marks& beforeCloseTakeOff) {
  Codes s5 = s4;
  for (int k = 0; k < in.n; ++k) {
    if (in.IsInner(k) && beforeCloseTakeOff[k] == 1) s5[k] = PushOffCode(in, s4, k);
  }
  return s5;
}

Marks MarkFramesBeforeTakeOff(const FrameInputs& in, const Codes& s6) {
  Marks marks(in.n, 0);
  for (int k = kFramesBeforeTakeOff + 1; k < in.n; ++k) {
    if (IsTakeOff(s6, k)) MarkSpan(marks, k - kFramesBeforeTakeOff, k - 1);
  }
  return marks;
}

Strides TestStrides(const FrameInputs& in, const Codes& s6) {
  Strides st;
  st.swingTurn.assign(in.n, 0.0);
  st.supportShift.assign(in.n, Planar{});
  st.swingShift.assign(in.n, Planar{});
  st.accepted.assign(in.n, 0);
  for (int k = 0; k < in.n; ++k) {
    if (!in.IsInner(k) || !IsSupportChange(s6, k)) continue;
    Side support;
    if (!SupportSide(s6[k], support)) continue;
    const Side swing = Other(support);
    const int c = RunLength(s6, k, kMaxSwingRunFrames + 1) - 1;
    st.swingTurn[k] = std::fabs(in.footHeading[swing][k + c] - in.footHeading[swing][k]);

    if (k < kFirstStrideIndex) continue;
    int backFrom = k - kStrideFrames;
    int forwardTo = k + kStrideFrames;
    if (k <= kStrideFrames) {
      if (forwardTo > in.n - 1) continue;
      backFrom = 1;
    } else {
      forwardTo = std::min(forwardTo, in.n - 1);
    }
    st.supportShift[k] = in.ankle[support][k] - in.ankle[support][backFrom];
    st.swingShift[k] = in.ankle[swing][forwardTo] - in.ankle[swing][k];
    const Planar back = st.supportShift[k];
    const Planar forward = st.swingShift[k];
    if (Norm(back) > kMinStride && Norm(forward) > kMinStride &&
        AngleBetween(back, forward) < kMaxStrideAngle && st.swingTurn[k] < kMaxSwingTurn) {
      st.accepted[k] = k;
    }
  }
  return st;
}

SupportRuns MarkSupportRuns(const FrameInputs& in, const Codes& s6, const Strides& strides,
                            const Marks& beforeTakeOff, const Landings& l) {
  SupportRuns runs;
  for (int s = 0; s < kSides; ++s) {
    runs.atStart[s].assign(in.n, 0);
    runs.atEnd[s].assign(in.n, 0);
    runs.early[s].assign(in.n, 0);
  }
  for (int k = 0; k < in.n; ++k) {
    if (strides.accepted[k] <= 0) continue;
    Side side;
    if (!SupportSide(s6[k], side)) continue;
    const Side swing = Other(side);
    const double rollLead = in.shinRoll[side][k] - in.shinRoll[swing][k];
    const double pitchDifference = std::fabs(in.shinPitch[kLeft][k] - in.shinPitch[kRight][k]);
    if (rollLead > 0.0 && pitchDifference < kMaxShinPitchDifference) {
      MarkDoubleSupport(in, s6, strides, beforeTakeOff, l, k, side, runs);
    } else if (-rollLead > kShinRollLead) {
      MarkEarlySwitch(in, strides, k, side, runs);
    }
  }
  return runs;
}

}  // namespace KSVodoRoviv::reconstruction::refinement
