/*
 * Builds a synthetic walking take whose joint positions follow exactly from its rotations, so that
 * a replayed export can be compared with it. The constructor fills the reference pose, then for
 * each frame makes local turns, chains them into global quaternions and derives the positions from
 * those. Body, hand and face frames live in buffers of the WalkTake, and md_ only points into
 * them. HandPositions works out finger positions on request, by the same rule as the body's.
 */
#include "export/walk_take.h"

#include <cmath>

#include "math/quat.h"
#include "math/rotation.h"

namespace KSVodoRoviv::testing {

namespace {

// Metres, in a T-pose: z is up, the toes point to +y and the right side has negative x. The row is
// the body joint's slot.
constexpr double kBody[23][3] = {
    {0.0, 0.0, 0.95},                                                                  // Hips
    {-0.09, 0.0, 0.92}, {-0.09, 0.01, 0.50}, {-0.09, 0.0, 0.08}, {-0.09, 0.14, 0.02},  // right leg
    {0.09, 0.0, 0.92},  {0.09, 0.01, 0.50},  {0.09, 0.0, 0.08},  {0.09, 0.14, 0.02},   // left leg
    {0.0, 0.0, 1.05},   {0.0, 0.0, 1.15},    {0.0, 0.0, 1.25},   {0.0, 0.0, 1.35},     // spine
    {0.0, 0.0, 1.50},   {0.0, 0.01, 1.62},                                             // neck, head
    {-0.03, 0.0, 1.45}, {-0.17, 0.0, 1.45},  {-0.45, 0.0, 1.45}, {-0.70, 0.0, 1.45},   // right arm
    {0.03, 0.0, 1.45},  {0.17, 0.0, 1.45},   {0.45, 0.0, 1.45},  {0.70, 0.0, 1.45},    // left arm
};

// Right hand, x outwards from the wrist; the left hand mirrors x.
constexpr double kRightHand[20][3] = {
    {-0.70, 0.0, 1.45},                                                 // wrist
    {-0.72, 0.03, 1.44},   {-0.75, 0.05, 1.44},   {-0.78, 0.06, 1.44},  // thumb
    {-0.73, 0.025, 1.45},  {-0.79, 0.025, 1.45},  {-0.83, 0.025, 1.45},   {-0.855, 0.025, 1.45},
    {-0.73, 0.005, 1.45},  {-0.795, 0.005, 1.45}, {-0.84, 0.005, 1.45},   {-0.868, 0.005, 1.45},
    {-0.73, -0.015, 1.45}, {-0.79, -0.015, 1.45}, {-0.832, -0.015, 1.45}, {-0.858, -0.015, 1.45},
    {-0.73, -0.035, 1.45}, {-0.78, -0.035, 1.45}, {-0.81, -0.035, 1.45},  {-0.83, -0.035, 1.45},
};

// Angles in degrees about x, y and z.
Quat Euler(double x, double y, double z) {
  return EulerToQuat({DegreesToRadians(x), DegreesToRadians(y), DegreesToRadians(z)},
                     EulerOrder::ZYX);
}

// Local turn of each body joint in frame t (phase in radians of the gait).
Quat BodyLocal(int joint, double phase, double t, double turnDegrees) {
  // Left and right legs take s and c with opposite signs, which sets them half a cycle apart. The
  // knees stay between -45 and -5 degrees, so they never bend the wrong way.
  const double s = std::sin(phase), c = std::cos(phase);
  switch (static_cast<Joint>(joint)) {
    case Joint::Hips:
      // Only the hips use t: a steady turn on top of the sway. With 5 degrees a frame, frame 10
      // heads 37 + 50 = 87 degrees.
      return Euler(4.0 * s, 3.0 * c, 37.0 + turnDegrees * t);
    case Joint::RightUpperLeg:
      return Euler(30.0 * s, 5.0 * c, 4.0);
    case Joint::RightLowerLeg:
      return Euler(-25.0 - 20.0 * c, 2.0, 0.0);
    case Joint::RightFoot:
      return Euler(10.0 * s, 0.0, 3.0);
    case Joint::LeftUpperLeg:
      return Euler(-30.0 * s, -5.0 * c, -4.0);
    case Joint::LeftLowerLeg:
      return Euler(-25.0 + 20.0 * c, -2.0, 0.0);
    case Joint::LeftFoot:
      return Euler(-10.0 * s, 0.0, -3.0);
    case Joint::Spine:
      return Euler(3.0, 2.0 * s, 6.0 * c);
    case Joint::Spine2:
      return Euler(2.0, -2.0 * s, 4.0 * c);
    case Joint::Neck:
      return Euler(-5.0, 3.0 * c, 10.0 * s);
    case Joint::Head:
      return Euler(8.0 * s, 0.0, -12.0 * c);
    case Joint::RightShoulder:
      return Euler(0.0, 5.0, 3.0 * s);
    // Arms hang down from the T-pose and swing against the legs.
    case Joint::RightUpperArm:
      return Euler(-25.0 * s, 70.0, 10.0);
    case Joint::RightLowerArm:
      return Euler(0.0, 5.0, 30.0 + 15.0 * c);
    case Joint::RightHand:
      return Euler(20.0 * s, -10.0, 15.0);
    case Joint::LeftShoulder:
      return Euler(0.0, -5.0, -3.0 * s);
    case Joint::LeftUpperArm:
      return Euler(25.0 * s, -70.0, -10.0);
    case Joint::LeftLowerArm:
      return Euler(0.0, -5.0, -30.0 - 15.0 * c);
    case Joint::LeftHand:
      return Euler(-20.0 * s, 10.0, -15.0);
    default:
      // The joints without a case still turn a little, so none of them rests at identity.
      return Euler(1.0 * s, 1.0 * c, 0.5);
  }
}

// Knuckles get no turn of their own: files in naming 1 leave them out and would have no joint to
// carry it.
bool IsKnuckle(int slot) {
  return slot == Index(HandJoint::IndexFinger) || slot == Index(HandJoint::MiddleFinger) ||
         slot == Index(HandJoint::RingFinger) || slot == Index(HandJoint::PinkyFinger);
}

// The curl swings between -5 and 45 degrees, and 0.3 * slot keeps the joints of a finger out of
// step. Mirroring left and right flips turns about y and z but not about x, so mirror leaves the
// first angle alone.
Quat FingerLocal(int slot, double phase, double mirror) {
  if (slot == 0 || IsKnuckle(slot)) return kIdentityQuat;
  const double curl = 20.0 + 25.0 * std::sin(phase + 0.3 * slot);
  return Euler(3.0, mirror * curl, mirror * 4.0);
}

void HandReference(int side, double out[20][3]) {
  for (int k = 0; k < 20; ++k) {
    out[k][0] = side == 0 ? kRightHand[k][0] : -kRightHand[k][0];
    out[k][1] = kRightHand[k][1];
    out[k][2] = kRightHand[k][2];
  }
}

// Each joint sits at its parent's position plus the reference bone turned by the parent's global
// rotation. The loop reads pos[p] as it goes, so a parent needs a lower slot than its children.
// With identity rotations the result is the reference hand moved to the wrist.
std::array<std::array<double, 3>, kHandJointCount> HandForward(
    const double reference[20][3], const double wrist[3],
    const std::array<std::array<double, 4>, kHandJointCount>& quats) {
  std::array<std::array<double, 3>, kHandJointCount> pos{};
  pos[0] = {wrist[0], wrist[1], wrist[2]};
  for (int k = 1; k < kHandJointCount; ++k) {
    const int p = kHandParents[k];
    const Vec3 bone = LoadVec3(reference[k]) - LoadVec3(reference[p]);
    const Vec3 at = LoadVec3(pos[p].data()) + Rotate(LoadQuat(quats[p].data()), bone);
    pos[k] = {at.x, at.y, at.z};
  }
  return pos;
}

}  // namespace

void FillReferencePose(MotionData& md) {
  for (int j = 0; j < 23; ++j) {
    for (int a = 0; a < 3; ++a) md.bodyRefPos[j][a] = kBody[j][a];
  }
  HandReference(0, md.rightHandRefPos);
  HandReference(1, md.leftHandRefPos);
}

// The quaternions are global, not local. A joint's own rotation moves only its children, so out[p]
// must be final before j is reached. FillReferencePose has to run first, as the bones are
// differences of bodyRefPos.
void BodyPositions(const MotionData& md, const double root[3], const double quats[23][4],
                   double out[23][3]) {
  const Vec3 r = LoadVec3(root);
  StoreVec3(r, out[0]);
  for (int j = 1; j < 23; ++j) {
    const int p = kBodyParents[j];
    const Vec3 bone = LoadVec3(md.bodyRefPos[j]) - LoadVec3(md.bodyRefPos[p]);
    StoreVec3(LoadVec3(out[p]) + Rotate(LoadQuat(quats[p]), bone), out[j]);
  }
}

WalkTake::WalkTake(const WalkOptions& options) {
  const int n = options.frames;
  FillReferencePose(md_);
  md_.frequency = options.frequency;
  md_.frameCount = n;
  // The buffers get their full size before the loop, and the pointers in md_ are taken after it;
  // resizing one later would leave md_ pointing at freed memory.
  body_.assign(static_cast<std::size_t>(n), BodyFrame{});
  face_.assign(static_cast<std::size_t>(n), FaceFrame{});
  for (int side = 0; side < 2; ++side) {
    hands_[side].assign(static_cast<std::size_t>(n), HandFrame{});
    handQuats_[side].resize(static_cast<std::size_t>(n));
  }
  for (int i = 0; i < n; ++i) {
    // One gait cycle is 30 frames whatever the frequency, so frame 15 is at half a cycle.
    const double phase = 2.0 * kPi * i / 30.0;
    BodyFrame& frame = body_[i];
    // Milliseconds from 1000, each rounded from the frame index so that errors do not add up: at
    // 60 Hz 1000, 1017, 1033, 1050. The frequency must not be zero.
    frame.timestamp =
        static_cast<std::uint32_t>(1000 + std::lround(i * 1000.0 / options.frequency));
    Quat global[23];
    for (int j = 0; j < 23; ++j) {
      // In such a first frame the hips keep their turn, so the body is the reference pose turned
      // and moved as a whole.
      const bool reference = options.startInReferencePose && i == 0;
      const Quat local =
          reference && j != 0 ? kIdentityQuat : BodyLocal(j, phase, i, options.turnDegreesPerFrame);
      global[j] = j == 0 ? local : Multiply(global[kBodyParents[j]], local);
      StoreQuat(global[j], frame.segmentQuat[j]);
    }
    // The root goes 2 cm along y each frame, sways up to 30 cm in x and bobs 2 cm around 0.95 m.
    const double root[3] = {0.3 * std::sin(0.05 * i), 0.02 * i, 0.95 + 0.02 * std::cos(phase)};
    BodyPositions(md_, root, frame.segmentQuat, frame.jointPos);
    for (int side = 0; side < 2; ++side) {
      const Joint wrist = side == 0 ? Joint::RightHand : Joint::LeftHand;
      HandFrame& hand = hands_[side][i];
      hand.timestamp = frame.timestamp;
      // Wrist position and rotation are copied from the body frame, so hand and body agree on
      // where the hand starts.
      for (int a = 0; a < 3; ++a) hand.wristPos[a] = frame.jointPos[Index(wrist)][a];
      Quat handGlobal[20];
      for (int k = 0; k < 20; ++k) {
        const bool reference = options.startInReferencePose && i == 0;
        const Quat local =
            reference ? kIdentityQuat : FingerLocal(k, phase, side == 0 ? 1.0 : -1.0);
        // Slot 0 takes the body's wrist rotation; the local turn computed for it is not used.
        handGlobal[k] =
            k == 0 ? global[Index(wrist)] : Multiply(handGlobal[kHandParents[k]], local);
        StoreQuat(handGlobal[k], hand.jointQuat[k]);
        StoreQuat(handGlobal[k], handQuats_[side][i][k].data());
      }
    }
    // The offset c gives the channels different phases; the weights stay within 0 to 1.
    for (int c = 0; c < 52; ++c) face_[i].weights[c] = 0.5 + 0.5 * std::sin(phase + c);
    face_[i].timestamp = frame.timestamp;
  }
  md_.body = body_.data();
  // A side left out is only a null pointer here. Its frames are filled all the same, and
  // HandPositions tells by the null that it is untracked.
  md_.rightHand = options.rightHand ? hands_[0].data() : nullptr;
  md_.leftHand = options.leftHand ? hands_[1].data() : nullptr;
  md_.face = options.face ? face_.data() : nullptr;
}

WalkTake::~WalkTake() = default;

// Side 0 is the right hand, 1 the left; frame counts from 0 and is not checked. An untracked hand
// gets the wrist's rotation in all its slots, so it follows the wrist rigidly in its reference
// shape.
std::array<std::array<double, 3>, kHandJointCount> WalkTake::HandPositions(int side,
                                                                           int frame) const {
  const bool tracked = side == 0 ? md_.rightHand != nullptr : md_.leftHand != nullptr;
  const Joint wrist = side == 0 ? Joint::RightHand : Joint::LeftHand;
  const BodyFrame& body = body_[frame];
  // A copy, so the override below leaves the stored rotations as they are.
  std::array<std::array<double, 4>, kHandJointCount> quats = handQuats_[side][frame];
  if (!tracked) {
    for (auto& q : quats) {
      for (int a = 0; a < 4; ++a) q[a] = body.segmentQuat[Index(wrist)][a];
    }
  }
  return HandForward(side == 0 ? md_.rightHandRefPos : md_.leftHandRefPos,
                     body.jointPos[Index(wrist)], quats);
}

}  // namespace KSVodoRoviv::testing
