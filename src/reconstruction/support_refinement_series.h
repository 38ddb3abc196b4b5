// The per-frame series that the support refinement passes read and write. Index k of
// every series stands for frame first + k of the refined range.
#pragma once

#include <cstdint>
#include <vector>

#include "math/skeleton_tables.h"
#include "reconstruction/centre_of_mass.h"
#include "reconstruction/foot_contacts.h"
#include "reconstruction/support_codes.h"

namespace KSVodoRoviv::reconstruction::refinement {

using Codes = std::vector<uint32_t>;  // support codes, compared exactly
using Marks = std::vector<uint8_t>;   // 1 where a pass marked the index
using Values = std::vector<double>;
using Points = std::vector<Planar>;

enum Side : int { kRight = 0, kLeft = 1, kSides = 2 };

constexpr Side Other(Side s) { return s == kRight ? kLeft : kRight; }

// The passes index the two feet by side, in the order of kFeet.
static_assert(kFeet[kRight].supportCode == SupportState::RightFoot &&
              kFeet[kLeft].supportCode == SupportState::LeftFoot);

// The side of the foot whose support a code names, if any.
inline bool SupportSide(uint32_t code, Side& side) {
  for (const Side s : {kRight, kLeft}) {
    if (kFeet[s].supportCode == code) {
      side = s;
      return true;
    }
  }
  return false;
}

inline bool IsFootCode(uint32_t code) { return SupportingFoot(code) != nullptr; }

// What the passes read from the frames of the range.
struct FrameInputs {
  int n = 0;
  Values contact[kSides];  // contact values, 0.0 or 1.0
  Marks airborne;          // the frames' airborne bytes
  Points centreOfMass;
  Values shinPitch[kSides];    // lower leg, angle about y
  Values shinRoll[kSides];     // lower leg, angle about x
  Values footHeading[kSides];  // foot, angle about z
  Points ankle[kSides];
  Points toe[kSides];

  // Most passes leave the first two and the last three indices alone.
  bool IsInner(int k) const { return k >= 2 && k <= n - 4; }
  bool BothContacts(int k) const { return contact[kRight][k] == 1.0 && contact[kLeft][k] == 1.0; }
};

constexpr uint32_t kFlight = SupportState::Airborne;

// Frames before a take-off that the passes mark as its run-up.
constexpr int kFramesBeforeTakeOff = 5;

inline bool IsLanding(const Codes& s, int k) {
  return k >= 1 && s[k - 1] == kFlight && s[k] != kFlight;
}
inline bool IsTakeOff(const Codes& s, int k) {
  return k >= 1 && s[k - 1] != kFlight && s[k] == kFlight;
}

// The code changes at index k without a flight on either side: the switches the passes test.
inline bool IsSupportChange(const Codes& s, int k) {
  return s[k] != s[k - 1] && s[k] != kFlight && s[k - 1] != kFlight;
}

// Angle in radians between two horizontal vectors; NaN (no angle) when one is zero.
double AngleBetween(const Planar& a, const Planar& b);

// Sets marks[from .. to], cut to the range.
void MarkSpan(Marks& marks, int from, int to);

// Ground runs between flights and what happened at their landings (passes 4 to 7).
struct Landings {
  std::vector<int> change;  // k where the codes change at k, else 0
  Marks landingRun;         // a landing and the support run after it
  Marks oneFoot;            // landing on one foot
  Marks bothFeet;           // landing on both feet
  Marks singleContact;      // single-contact frames after a one-foot landing
  Marks shortRun;           // ground run shorter than 30 frames between flights
  Points shortRunShift;     // centre-of-mass displacement over that short run
  Marks beforeTakeOff;      // the five frames before a take-off
  Values turn;              // angle between the centre-of-mass step and the run's displacement
};

// Double contact after a both-feet landing (pass 9).
struct BothFeetStretches {
  Marks doubleContact;
  Codes code;  // code given to the stretch, 0 where none
};

// Foot switches that pass the stride test (pass 14).
struct Strides {
  Values swingTurn;           // heading change of the swinging foot over the support run
  Points supportShift;        // 20-frame displacement of the support foot before the switch
  Points swingShift;          // 20-frame displacement of the swinging foot after it
  std::vector<int> accepted;  // k of an accepted switch, else 0
};

// Double support found around accepted switches (pass 15), per support side of the run.
struct SupportRuns {
  Marks atStart[kSides];  // double support at the start of a run on this foot
  Marks atEnd[kSides];    // double support at the end of a run on this foot
  Marks early[kSides];    // frames before a switch that take this foot's code early
};

// The passes, in their order.
FrameInputs ReadFrameInputs(const MotionData& md, int first, int n);
Codes WorkingCodes(const MotionData& md, int first, int n);
void DropLoneCodes(const FrameInputs& in, Codes& s);
Codes CarryLandingsBack(const FrameInputs& in, const Codes& s);
Landings ClassifyLandings(const FrameInputs& in, const Codes& s2);
void MarkShortRuns(const FrameInputs& in, const Codes& s2, Landings& landings);
void MeasureShortRunTurns(const FrameInputs& in, Landings& landings);
void FollowTurns(const FrameInputs& in, const Codes& s2, Landings& landings);
Codes ApplyLandingRules(const FrameInputs& in, const Codes& s2, const Landings& landings);
BothFeetStretches MarkBothFeetStretches(const FrameInputs& in, const Codes& s2,
                                        const Landings& landings);
Codes ApplyBothFeetRule(const FrameInputs& in, const Codes& s2, const Codes& s3,
                        const BothFeetStretches& stretches);
Marks MarkSwitchesBeforeTakeOff(const FrameInputs& in, const Codes& s4);
Codes ApplyPreTakeOffRule(const FrameInputs& in, const Codes& s4, const Marks& beforeCloseTakeOff);
Marks MarkFramesBeforeTakeOff(const FrameInputs& in, const Codes& s6);
Strides TestStrides(const FrameInputs& in, const Codes& s6);
SupportRuns MarkSupportRuns(const FrameInputs& in, const Codes& s6, const Strides& strides,
                            const Marks& beforeTakeOff, const Landings& landings);
Codes FinalCodes(const FrameInputs& in, const Codes& s6, const SupportRuns& runs);

}  // namespace KSVodoRoviv::reconstruction::refinement
