/*
 * Walks the range once, carrying a working pose from frame to frame. A take-off sets a flight
 * velocity from the centres of mass of the stored poses, and the airborne frames after it move the
 * working root on by that velocity. The working poses are never written back; only the root
 * velocity derived from them is, so each airborne frame depends on the one before it and the
 * frames must run in increasing order.
 */
#include "reconstruction/flight_phase.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "math/forward_kinematics.h"
#include "reconstruction/centre_of_mass.h"
#include "reconstruction/foot_contacts.h"
#include "reconstruction/step_range.h"

namespace KSVodoRoviv::reconstruction {
namespace {

constexpr int kTakeOffFrames = 5;      // centre-of-mass frames the take-off velocity spans
constexpr double kToeHoldSpeed = 0.7;  // m/s

// The flight of one frame: velocity and the foot that pushed off.
struct Flight {
  Planar velocity;
  // Null when the code before the take-off names no single foot; the toe hold is then skipped.
  const Foot* pushOff = nullptr;
};

using Joints = double[kBodyJointCount][3];

}  // namespace

void CorrectFlightPhase(MotionData& md, int first, int last) {
  const auto range = BodyStepRange(md, first, last);
  if (!range || !HasUsableFrequency(md)) return;
  const double frequency = md.frequency;
  const SkeletonGeometry geometry(md.bodyRefPos);
  std::vector<Planar> centre(range->size());
  // The working positions of the previous and the current frame: corrected when airborne,
  // as stored otherwise.
  Joints previous;
  Joints current;
  std::memcpy(previous, md.body[range->first].jointPos, sizeof previous);
  Flight flight;
  for (int i = range->first; i <= range->last; ++i) {
    const int c = i - range->first;
    const BodyFrame& stored = md.body[i];
    centre[c] = HorizontalCentreOfMass(stored.jointPos);
    if (c == 0) continue;
    std::memcpy(current, stored.jointPos, sizeof current);
    const uint32_t code = stored.supportCode;
    const uint32_t before = md.body[i - 1].supportCode;
    if (code == SupportState::TakeOff && before != SupportState::TakeOff) {
      // Near the start of the range fewer frames are available. Since c is at least 1 here, the
      // divisor c - from stays between 1 and 5.
      const int from = c >= kTakeOffFrames ? c - kTakeOffFrames : 0;
      flight.velocity = (centre[c - 1] - centre[from]) * (frequency / (c - from));
      flight.pushOff = SupportingFoot(before);
    } else if (!(code == SupportState::Airborne && IsAirborne(before))) {
      // A flight lasts only through Airborne frames that follow an airborne one; any other code, a
      // repeated TakeOff included, clears it.
      flight = Flight{};
    }
    if (IsAirborne(code)) {
      // Height stays as stored. At 1.5 m/s and 60 frames a second the root advances 0.025 m.
      double root[3] = {previous[0][0] + flight.velocity.x / frequency,
                        previous[0][1] + flight.velocity.y / frequency, current[0][2]};
      BodyJointPositions(geometry, root, stored.segmentQuat, current);
      const double speed = std::hypot(flight.velocity.x, flight.velocity.y);
      if (flight.pushOff != nullptr && speed > kToeHoldSpeed) {
        const int toe = Index(flight.pushOff->toe);
        const Planar slide = HorizontalOf(current[toe]) - HorizontalOf(previous[toe]);
        // A negative dot product means the toe moved against the flight. The whole pose is then
        // shifted by the full slide, root included, so the correction also enters the velocity
        // stored below.
        if (slide.x * flight.velocity.x + slide.y * flight.velocity.y < 0.0) {
          for (auto& joint : current) {
            joint[0] -= slide.x;
            joint[1] -= slide.y;
          }
        }
      }
      BodyFrame& out = md.body[i];
      const bool isBreak = IsBreakFrame(stored);
      out.rootVelocity[0] = isBreak ? 0.0 : (current[0][0] - previous[0][0]) * frequency;
      out.rootVelocity[1] = isBreak ? 0.0 : (current[0][1] - previous[0][1]) * frequency;
    }
    // Frames on the ground pass their stored pose on, so the next flight starts from there.
    std::memcpy(previous, current, sizeof previous);
  }
}

}  // namespace KSVodoRoviv::reconstruction
