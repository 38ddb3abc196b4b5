/*
 * Turns a take into BVH text: WriteBvhFile checks the take, builds the joint tree in the state,
 * then writes the hierarchy, the header and the motion lines. FormatBvhFrameLine makes a line by
 * storing the converted quaternions in the tree's nodes and walking the tree twice, once for
 * angles and once for text. The nodes also hold the angles of the line before, so lines have to be
 * formatted in file order.
 */
#include "export/bvh_writer.h"

#include <cmath>

#include "export/bvh_hierarchy.h"
#include "export/bvh_rotation.h"
#include "export/export_file.h"
#include "export/number_text.h"
#include "math/quat.h"
#include "motiondata/motion_data_state.h"
#include "motiondata/records.h"
#include "platform/number_format.h"

namespace KSVodoRoviv {

namespace {

constexpr std::string_view kExtension = ".bvh";
constexpr int kRootDecimals = 2;       // "%.2f"
constexpr int kFrameTimeDecimals = 6;  // "%f"

// sqrt(2) / 2 as the single-precision value the files have always used.
const double kHalfSqrt2 = static_cast<double>(std::sqrt(2.0f) * 0.5f);

// Alternate naming turns the lower arms, hands and fingers a quarter turn
// about the file's Z axis (inwards on both sides); the offsets below the
// lower arms are turned back, so the joint positions do not change.
const Quat kRightArmTurn{kHalfSqrt2, 0.0, 0.0, -kHalfSqrt2};
// Both turns have w = cos 45 and a z of size sin 45, which makes 90 degrees about Z; the sign of z
// gives +90 here and -90 on the right.
const Quat kLeftArmTurn{kHalfSqrt2, 0.0, 0.0, kHalfSqrt2};

struct ArmTurn {
  HandSide side;
  std::array<Joint, 3> joints;
  const Quat& turn;
};

const std::array<ArmTurn, 2> kArmTurns = {{
    {HandSide::Right,
     {Joint::RightUpperArm, Joint::RightLowerArm, Joint::RightHand},
     kRightArmTurn},
    {HandSide::Left, {Joint::LeftUpperArm, Joint::LeftLowerArm, Joint::LeftHand}, kLeftArmTurn},
}};

// Working orientations of one line, already in the file's axes.
struct LinePose {
  Quat body[kBodyJointCount];
  Quat hands[2][kHandJointCount];
};

// (w, x, y, z) of the take becomes (w, -x, z, y) in the file's axes.
Quat ToBvhRotation(const double q[4]) { return {q[0], -q[1], q[3], q[2]}; }

// The turn is multiplied on the right, so it acts in the joint's own frame. Where parent and child
// both carry turn t, their relative rotation r becomes conj(t) r t: the same angle about a turned
// axis.
void TurnArmQuaternions(LinePose& pose) {
  for (const ArmTurn& arm : kArmTurns) {
    for (const Joint j : arm.joints) pose.body[Index(j)] = Multiply(pose.body[Index(j)], arm.turn);
    for (Quat& q : pose.hands[static_cast<int>(arm.side)]) q = Multiply(q, arm.turn);
  }
}

void StoreOrientation(const Quat& q, BvhNode& node) {
  node.orientation[0] = static_cast<float>(q.w);
  node.orientation[1] = static_cast<float>(q.x);
  node.orientation[2] = static_cast<float>(q.y);
  node.orientation[3] = static_cast<float>(q.z);
}

// Unwraps against the node's previous line, except on its first line.
void KeepContinuous(BvhNode& node) {
  if (node.firstLine) {
    node.firstLine = false;
  } else {
    // With 179 on the line before and a raw -179 now, the difference of -358 rounds to one whole
    // turn and 181 is kept, not a jump.
    UnwrapEuler3(node.angles, node.previousAngles);
  }
  // Keeps the unwrapped angles, so whole turns add up from line to line.
  for (int k = 0; k < 3; ++k) node.previousAngles[k] = node.angles[k];
}

// Orientations are absolute and must all be stored before this walk, since a child is measured
// against its parent. The node passed in gets no angles here; the caller sets the root's.
void ComputeBvhJointAngles(BvhNode& node, EulerOrder order) {
  for (BvhNode* child : node.children) {
    if (child->endSite) continue;
    RelativeRotationToEulerByOrder(node.orientation, child->orientation, child->angles, order);
    KeepContinuous(*child);
    ComputeBvhJointAngles(*child, order);
  }
}

// BVH matches motion values to channels by position alone, so this walk has to follow the order of
// the joints in the hierarchy text.
void FormatBvhJointAngles(std::string& out, const BvhNode& node) {
  for (const BvhNode* child : node.children) {
    if (child->endSite) continue;
    FormatFixed2Triple(out, child->angles);
    FormatBvhJointAngles(out, *child);
  }
}

bool HasHandTrack(const MotionData& take) {
  return take.rightHand != nullptr || take.leftHand != nullptr;
}

std::string MotionHeader(std::int32_t frameCount, double frequency) {
  std::string header = "MOTION\nFrames: ";
  // One more than the take's frames, for the rest-pose line; widened first so that the largest
  // 32-bit count cannot overflow. 100 frames give 101.
  header += std::to_string(static_cast<std::int64_t>(frameCount) + 1);
  header += "\nFrame Time: ";
  platform::AppendFixed(header, 1.0 / frequency, kFrameTimeDecimals);
  header += '\n';
  return header;
}

// The quaternions of one frame's hands; a hand without a track moves rigidly
// with its wrist, so that it keeps its place on the arm.
void LoadHands(const MotionData& take, std::ptrdiff_t i, double right[kHandJointCount][4],
               double left[kHandJointCount][4]) {
  const BodyFrame& body = take.body[i];
  const auto load = [&](const HandFrame* frames, Joint wrist, double out[kHandJointCount][4]) {
    for (int k = 0; k < kHandJointCount; ++k) {
      // With the wrist's orientation in every slot, the rotations between wrist and finger joints
      // are the identity, and copying slot 0 back to the wrist changes nothing.
      const double* q = frames != nullptr ? frames[i].jointQuat[k] : body.segmentQuat[Index(wrist)];
      for (int a = 0; a < 4; ++a) out[k][a] = q[a];
    }
  };
  load(take.rightHand, Joint::RightHand, right);
  load(take.leftHand, Joint::LeftHand, left);
}

void FillIdentity(double (*quats)[4], int count) {
  for (int k = 0; k < count; ++k) StoreQuat(kIdentityQuat, quats[k]);
}

}  // namespace

float BvhProgressAfterFrame(std::ptrdiff_t i, std::ptrdiff_t count) {
  // Frame 1 of 3 gives 33.3, cut to 33 and returned as 0.33; count must not be 0.
  const float percent = static_cast<float>(i) / static_cast<float>(count) * 100.0f;
  return static_cast<float>(static_cast<int>(percent) * 0.01);
}

void FormatBvhFrameLine(BvhExportState& state, const double rootPosition[3],
                        const double body[kBodyJointCount][4],
                        const double right[kHandJointCount][4],
                        const double left[kHandJointCount][4]) {
  // Both hand arrays are read even when state.withHands is false, so callers pass them filled in
  // either case.
  LinePose pose;
  for (int j = 0; j < kBodyJointCount; ++j) pose.body[j] = ToBvhRotation(body[j]);
  for (int k = 0; k < kHandJointCount; ++k) {
    pose.hands[static_cast<int>(HandSide::Right)][k] = ToBvhRotation(right[k]);
    pose.hands[static_cast<int>(HandSide::Left)][k] = ToBvhRotation(left[k]);
  }
  if (state.withHands) {
    // The wrists turn with the hand tracks.
    pose.body[Index(Joint::RightHand)] = pose.hands[static_cast<int>(HandSide::Right)][0];
    pose.body[Index(Joint::LeftHand)] = pose.hands[static_cast<int>(HandSide::Left)][0];
  }
  if (state.naming == BvhNaming::Alternate) TurnArmQuaternions(pose);
  for (int j = 0; j < kBodyJointCount; ++j) StoreOrientation(pose.body[j], state.body[j]);
  for (int side = 0; side < 2; ++side) {
    for (int k = 0; k < kHandJointCount; ++k) {
      StoreOrientation(pose.hands[side][k], state.hands[side][k]);
    }
  }

  BvhNode& root = state.Root();
  // The root has no parent in the tree, so its angles come from its absolute orientation.
  QuaternionToEulerByOrder(root.orientation, root.angles, state.rotationOrder);
  KeepContinuous(root);
  ComputeBvhJointAngles(root, state.rotationOrder);

  std::string& out = state.line;
  out.clear();
  // Hips at (0.1, 0.2, 0.95) metres are written as -10.00 95.00 20.00.
  const Vec3 rootInFile = ToBvhAxes(LoadVec3(rootPosition));
  for (const double v : {rootInFile.x, rootInFile.y, rootInFile.z}) {
    platform::AppendFixed(out, v, kRootDecimals);
    out += ' ';
  }
  FormatFixed2Triple(out, root.angles);
  FormatBvhJointAngles(out, root);
}

ExportOutcome WriteBvhFile(std::string path, const MotionData& take, int namingCode,
                           int rotationOrderCode, BvhExportState& state, std::string* reason) {
  ExportRunState& run = state.run;
  run.Publish(ExportStage::Started, 0.0f);
  run.SetRunning();
  const std::ptrdiff_t frameCount = take.frameCount;
  ExportOutcome outcome = ExportOutcome::Finished;
  if (take.body == nullptr || frameCount <= 0)
    outcome = ExportOutcome::NoFrames;
  else if (!IsUsableFrequency(take.frequency))
    outcome = ExportOutcome::BadArgument;
  // Leaves before the path is opened, so a file already there is not touched.
  if (outcome != ExportOutcome::Finished) {
    PublishOutcome(run, outcome);
    return outcome;
  }
  if (!EndsWithIgnoreCase(path, kExtension)) path += kExtension;

  run.Publish(ExportStage::Preparing, 0.0f);
  // Naming has to be in the state before the tree is built, because the joint names depend on it.
  state.SetNaming(BvhNamingFromCode(namingCode));
  state.SetRotationOrder(rotationOrderCode);
  state.withHands = HasHandTrack(take);
  if (state.withHands) {
    BuildBvhFullHierarchy(state, take.bodyRefPos, take.rightHandRefPos, take.leftHandRefPos);
  } else {
    BuildBvhBodyHierarchy(state, take.bodyRefPos, true);
  }

  run.Publish(ExportStage::Working, 0.0f);
  ReplacingFile file(path);
  if (!file.opened()) return EndUnstarted(file, run, reason);
  // The hierarchy text contains the offsets, so they are computed first. Depth and text are reset
  // because the state can be used for several exports.
  ComputeAllBvhOffsets(state);
  state.writerDepth = 0;
  state.hierarchy = "HIERARCHY\n";
  WriteBvhHierarchy(state, state.Root());
  file.Write(state.hierarchy);
  file.Write(MotionHeader(take.frameCount, take.frequency));

  double body[kBodyJointCount][4];
  double right[kHandJointCount][4];
  double left[kHandJointCount][4];
  FillIdentity(body, kBodyJointCount);
  FillIdentity(right, kHandJointCount);
  FillIdentity(left, kHandJointCount);
  // The rest pose is every joint at identity with the hips at their reference position. It also
  // uses up each node's first-line mark, so frame 0 is already unwrapped against this line.
  FormatBvhFrameLine(state, take.bodyRefPos[Index(Joint::Hips)], body, right, left);
  state.line += '\n';
  file.Write(state.line);
  for (std::ptrdiff_t i = 0; file.Healthy() && i < frameCount; ++i) {
    const BodyFrame& frame = take.body[i];
    if (state.withHands) LoadHands(take, i, right, left);
    FormatBvhFrameLine(state, frame.jointPos[Index(Joint::Hips)], frame.segmentQuat, right, left);
    state.line += '\n';
    file.Write(state.line);
    run.PublishFraction(BvhProgressAfterFrame(i, frameCount));
    // Looked at after the line is written, so an early cancel still leaves the first frame in the
    // file.
    if (!run.Running()) {
      outcome = ExportOutcome::Cancelled;
      break;
    }
  }
  // A cancelled export keeps the lines written so far, put in place like a whole one.
  return EndWithFile(file, outcome, run);
}

}  // namespace KSVodoRoviv
