/*
 * Turns a BVH motion capture into MotionData and stretches it into a take of a chosen length.
 * ReadBvh parses the joint tree and the channel values, and EvaluateBvh chains them into a world
 * pose for one frame. LoadCapture maps those poses onto the body joints, with the first frame as
 * the reference pose, and recomputes the joint positions by forward kinematics. BuildBenchmarkTake
 * plays the loaded capture forwards and backwards and adds hands and face. Both loaders free what
 * the target record held before filling it, so it must come in zeroed or validly filled.
 */
#include "support/capture.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "math/forward_kinematics.h"
#include "math/quat.h"
#include "math/rotation.h"
#include "math/skeleton_tables.h"
#include "motiondata/records.h"

namespace KSVodoRoviv::testdata {

namespace {

constexpr double kMetresPerUnit = 0.056444;
constexpr const char* kInstalledCapture = "/usr/share/assimp/models/BVH/01_01.bvh";

// Joints are stored in file order, so a parent has a lower index than its children, which
// EvaluateBvh relies on. firstChannel is the place of the joint's first value in a frame's row.
struct BvhJoint {
  std::string name;
  int parent = -1;
  Vec3 offset{};
  std::vector<std::string> channels;
  int firstChannel = 0;
};

struct BvhTake {
  std::vector<BvhJoint> joints;
  std::vector<std::vector<double>> frames;
  double frameTime = 0.0;
};

bool ReadBvh(const std::string& path, BvhTake& take, int maxFrames) {
  std::ifstream in(path);
  if (!in) return false;
  std::string word;
  // Indices of the joints whose braces are still open; the top one is the parent of the next joint
  // and the owner of the next OFFSET or CHANNELS.
  std::vector<int> stack;
  int channelCount = 0;
  bool inEndSite = false;
  while (in >> word) {
    if (word == "ROOT" || word == "JOINT") {
      BvhJoint joint;
      in >> joint.name;
      joint.parent = stack.empty() ? -1 : stack.back();
      take.joints.push_back(joint);
      stack.push_back(static_cast<int>(take.joints.size()) - 1);
    } else if (word == "End") {
      in >> word;  // "Site"
      // An end site has braces of its own but is not pushed as a joint. The flag makes its closing
      // brace leave the stack alone and keeps its OFFSET from overwriting that of the joint around
      // it.
      inEndSite = true;
    } else if (word == "OFFSET") {
      Vec3 offset;
      in >> offset.x >> offset.y >> offset.z;
      if (!inEndSite) take.joints[static_cast<std::size_t>(stack.back())].offset = offset;
    } else if (word == "CHANNELS") {
      int n = 0;
      in >> n;
      BvhJoint& joint = take.joints[static_cast<std::size_t>(stack.back())];
      // The rows hold the joints' channels one after another: after a root with six channels and a
      // joint with three, the next joint starts at 9.
      joint.firstChannel = channelCount;
      joint.channels.resize(static_cast<std::size_t>(n));
      for (auto& c : joint.channels) in >> c;
      channelCount += n;
    } else if (word == "}") {
      if (inEndSite) {
        inEndSite = false;
      } else if (!stack.empty()) {
        stack.pop_back();
      }
    } else if (word == "MOTION") {
      break;
    }
  }
  int frameCount = 0;
  in >> word >> frameCount;              // "Frames:" n
  in >> word >> word >> take.frameTime;  // "Frame" "Time:" t
  // A negative maxFrames means no limit; 0 yields an empty take, which LoadCapture rejects.
  if (maxFrames >= 0 && frameCount > maxFrames) frameCount = maxFrames;
  take.frames.assign(static_cast<std::size_t>(frameCount),
                     std::vector<double>(static_cast<std::size_t>(channelCount)));
  for (auto& frame : take.frames) {
    for (double& v : frame) in >> v;
  }
  // Reading the last number may hit the end of the file when no newline follows, so eof counts as
  // success here.
  return in.good() || in.eof();
}

struct WorldPose {
  std::vector<Vec3> position;
  std::vector<Quat> rotation;
};

WorldPose EvaluateBvh(const BvhTake& take, const std::vector<double>& frame) {
  WorldPose pose;
  pose.position.resize(take.joints.size());
  pose.rotation.resize(take.joints.size());
  // One pass is enough because the parent's world pose is complete before a child needs it.
  for (std::size_t j = 0; j < take.joints.size(); ++j) {
    const BvhJoint& joint = take.joints[j];
    // Position channels replace the offset, they do not add to it.
    Vec3 translation = joint.offset;
    Quat local = kIdentityQuat;
    for (std::size_t c = 0; c < joint.channels.size(); ++c) {
      const double v = frame[static_cast<std::size_t>(joint.firstChannel) + c];
      const std::string& name = joint.channels[c];
      if (name == "Xposition") translation.x = v;
      if (name == "Yposition") translation.y = v;
      if (name == "Zposition") translation.z = v;
      const double angle = DegreesToRadians(v);
      // Multiplying on the right keeps the file's channel order: Z, Y, X gives Z * Y * X, so X
      // acts first on a vector.
      if (name == "Xrotation") local = Multiply(local, AxisRotationX(angle));
      if (name == "Yrotation") local = Multiply(local, AxisRotationY(angle));
      if (name == "Zrotation") local = Multiply(local, AxisRotationZ(angle));
    }
    if (joint.parent < 0) {
      pose.position[j] = translation;
      pose.rotation[j] = local;
    } else {
      const auto p = static_cast<std::size_t>(joint.parent);
      // The translation is given in the parent's axes, so it is turned by the parent's world
      // rotation before it is added.
      pose.position[j] = pose.position[p] + Rotate(pose.rotation[p], translation);
      pose.rotation[j] = Multiply(pose.rotation[p], local);
    }
  }
  return pose;
}

// Where each of our body joints sits on the capture's skeleton: its position is
// the blend of two capture joints, its segment turns with a third.
struct JointSource {
  const char* from;
  const char* to;
  double blend;
  const char* turnsWith;
};

// The order must be that of the body joints, since the row number indexes bodyRefPos and
// segmentQuat. Row 9, for example, lies halfway between Hips and Spine and turns with LowerBack.
// With a blend of 0 the second name does not move the joint, yet LoadCapture still requires it to
// exist.
constexpr JointSource kSources[kBodyJointCount] = {
    {"Hips", "Hips", 0.0, "Hips"},
    {"RightUpLeg", "RightUpLeg", 0.0, "RightUpLeg"},
    {"RightLeg", "RightLeg", 0.0, "RightLeg"},
    {"RightFoot", "RightFoot", 0.0, "RightFoot"},
    {"RightToeBase", "RightToeBase", 0.0, "RightToeBase"},
    {"LeftUpLeg", "LeftUpLeg", 0.0, "LeftUpLeg"},
    {"LeftLeg", "LeftLeg", 0.0, "LeftLeg"},
    {"LeftFoot", "LeftFoot", 0.0, "LeftFoot"},
    {"LeftToeBase", "LeftToeBase", 0.0, "LeftToeBase"},
    {"Hips", "Spine", 0.5, "LowerBack"},
    {"Spine", "Spine", 0.0, "Spine"},
    {"Spine", "Spine1", 0.5, "Spine1"},
    {"Spine1", "Spine1", 0.0, "Neck"},
    {"Neck1", "Neck1", 0.0, "Neck1"},
    {"Head", "Head", 0.0, "Head"},
    {"Spine1", "RightArm", 0.5, "RightShoulder"},
    {"RightArm", "RightArm", 0.0, "RightArm"},
    {"RightForeArm", "RightForeArm", 0.0, "RightForeArm"},
    {"RightHand", "RightHand", 0.0, "RightHand"},
    {"Spine1", "LeftArm", 0.5, "LeftShoulder"},
    {"LeftArm", "LeftArm", 0.0, "LeftArm"},
    {"LeftForeArm", "LeftForeArm", 0.0, "LeftForeArm"},
    {"LeftHand", "LeftHand", 0.0, "LeftHand"},
};

// The capture is y up and faces +z; ours is z up and faces +y: (x, y, z) -> (-x, z, y),
// a half turn about (0, 1, 1).
const Quat kAxisChange{0.0, 0.0, std::sqrt(0.5), std::sqrt(0.5)};

// Must describe the same turn as kAxisChange, which does this job for orientations; otherwise
// positions and rotations come apart. One unit up, (0, 1, 0), becomes (0, 0, 0.056444).
Vec3 ToOurAxes(const Vec3& v) { return Vec3{-v.x, v.z, v.y} * kMetresPerUnit; }

}  // namespace

std::string RealCapturePath() {
  // A configured path is returned without probing, so a wrong one makes loading fail instead of
  // falling back to the installed capture. An empty result means there is no capture.
  if (const char* configured = std::getenv("KINOSDK_CAPTURE")) return configured;
  std::ifstream probe(kInstalledCapture);
  return probe ? kInstalledCapture : "";
}

bool LoadCapture(const std::string& path, MotionData& md, int maxFrames) {
  BvhTake take;
  if (path.empty() || !ReadBvh(path, take, maxFrames) || take.frames.empty()) return false;
  std::map<std::string, std::size_t> index;
  for (std::size_t j = 0; j < take.joints.size(); ++j) index[take.joints[j].name] = j;
  // Has to come before the lookups below: operator[] on the map would insert a missing name with
  // index 0 and quietly use the first joint. Failures up to here leave md as it was.
  for (const JointSource& s : kSources) {
    if (!index.count(s.from) || !index.count(s.to) || !index.count(s.turnsWith)) return false;
  }

  WorldPose reference = EvaluateBvh(take, take.frames[0]);
  // Turn the whole take so that the reference pose faces +z in the capture's
  // axes, which our axes call +y.
  const Vec3 heading = Rotate(reference.rotation[index["Hips"]], Vec3{0.0, 0.0, 1.0});
  // Takes out only the heading about the vertical axis and leaves any tilt. A figure facing +x has
  // atan2(1, 0) = 90 degrees, and the turn by -90 brings it to +z.
  const Quat facingFix = AxisRotationY(-std::atan2(heading.x, heading.z));
  const auto face = [&](WorldPose& pose) {
    for (auto& p : pose.position) p = Rotate(facingFix, p);
    // Multiplying on the left turns the pose in world axes, the same way the positions are turned,
    // so the path through space turns along with the body.
    for (auto& q : pose.rotation) q = Multiply(facingFix, q);
  };
  face(reference);
  FreeMotionData(&md);
  md = MotionData{};
  for (int j = 0; j < kBodyJointCount; ++j) {
    const JointSource& s = kSources[j];
    const Vec3 a = reference.position[index[s.from]];
    const Vec3 b = reference.position[index[s.to]];
    StoreVec3(ToOurAxes(a + (b - a) * s.blend), md.bodyRefPos[j]);
  }
  // Rounded to whole hertz: a frame time of 0.0083333 s gives 120.
  md.frequency = std::round(1.0 / take.frameTime);
  md.frameCount = static_cast<int32_t>(take.frames.size());
  md.body = AllocateFrames<BodyFrame>(md.frameCount);
  if (md.body == nullptr) return false;

  for (std::size_t f = 0; f < take.frames.size(); ++f) {
    WorldPose pose = EvaluateBvh(take, take.frames[f]);
    face(pose);
    BodyFrame& frame = md.body[f];
    for (int j = 0; j < kBodyJointCount; ++j) {
      const std::size_t source = index[kSources[j].turnsWith];
      // The turn since the reference pose in world axes, so frame 0 comes out as identity whatever
      // pose the capture starts in.
      const Quat sinceReference =
          Multiply(pose.rotation[source], Conjugate(reference.rotation[source]));
      // Wrapping the turn in kAxisChange and its conjugate expresses the same turn in our axes.
      const Quat ours = Multiply(Multiply(kAxisChange, sinceReference), Conjugate(kAxisChange));
      StoreQuat(Normalized(ours), frame.segmentQuat[j]);
    }
    // Only the root position comes from the capture's frames. The other joints follow below from
    // the orientations and the reference pose, which must both be filled in by then.
    StoreVec3(ToOurAxes(pose.position[index["Hips"]]), frame.jointPos[0]);
    frame.timestamp =
        static_cast<uint32_t>(std::lround(static_cast<double>(f) * 1000.0 / md.frequency));
  }
  const SkeletonGeometry geometry(md.bodyRefPos);
  for (int f = 0; f < md.frameCount; ++f) {
    BodyFrame& frame = md.body[f];
    BodyForwardKinematics(geometry, frame.jointPos[0], frame.segmentQuat, frame.jointPos,
                          frame.contactPoints);
  }
  return true;
}

namespace {

// Reference positions of one hand: the fingers continue the forearm, the thumb
// sits forward of them.
void HandReference(const MotionData& md, Joint elbow, Joint wrist, double out[kHandJointCount][3]) {
  const Vec3 w = LoadVec3(md.bodyRefPos[static_cast<int>(wrist)]);
  const Vec3 e = LoadVec3(md.bodyRefPos[static_cast<int>(elbow)]);
  // Unit vector from elbow to wrist; the two must not coincide, or the division has no finite
  // result.
  const Vec3 along = (w - e) * (1.0 / Length(w - e));
  // Matches the +y direction to which LoadCapture turns the reference pose.
  const Vec3 forward{0.0, 1.0, 0.0};
  StoreVec3(w, out[0]);
  const double segment[3] = {0.03, 0.025, 0.02};
  Vec3 p = w + along * 0.02 + forward * 0.025;  // thumb
  for (int k = 0; k < 3; ++k) {
    StoreVec3(p, out[1 + k]);
    // The thumb runs diagonally; dividing by the square root of 2 keeps the joint spacing when the
    // forearm is at right angles to forward.
    p = p + (along + forward) * (segment[k] / std::sqrt(2.0));
  }
  for (int finger = 0; finger < 4; ++finger) {
    // The four fingers start 0.03, 0.01, -0.01 and -0.03 m forward of the wrist's line.
    Vec3 q = w + along * 0.08 + forward * (0.03 - 0.02 * finger);
    StoreVec3(q, out[4 + 4 * finger]);
    for (int k = 0; k < 3; ++k) {
      q = q + along * segment[k];
      // Finger 0 fills slots 4 to 7 and finger 3 slots 16 to 19, after the wrist in 0 and the
      // thumb in 1 to 3.
      StoreVec3(q, out[5 + 4 * finger + k]);
    }
  }
}

}  // namespace

bool BuildBenchmarkTake(MotionData& md, int frames) {
  MotionData capture{};
  // With a single captured frame the period below would be 0 and the modulo undefined, so at least
  // two are needed.
  if (!LoadCapture(RealCapturePath(), capture) || capture.frameCount < 2 || frames < 1) {
    FreeMotionData(&capture);
    return false;
  }
  FreeMotionData(&md);
  md = MotionData{};
  std::copy(&capture.bodyRefPos[0][0], &capture.bodyRefPos[0][0] + 3 * kBodyJointCount,
            &md.bodyRefPos[0][0]);
  HandReference(capture, Joint::RightLowerArm, Joint::RightHand, md.rightHandRefPos);
  HandReference(capture, Joint::LeftLowerArm, Joint::LeftHand, md.leftHandRefPos);
  md.frequency = capture.frequency;
  md.frameCount = frames;
  md.body = AllocateFrames<BodyFrame>(frames);
  md.rightHand = AllocateFrames<HandFrame>(frames);
  md.leftHand = AllocateFrames<HandFrame>(frames);
  md.face = AllocateFrames<FaceFrame>(frames);
  if (!md.body || !md.rightHand || !md.leftHand || !md.face) {
    FreeMotionData(&md);
    FreeMotionData(&capture);
    return false;
  }
  // Going back without repeating either end frame avoids a jump or a pause at the turns. Five
  // captured frames give a period of 8: 0 1 2 3 4 3 2 1, then 0 again; phase 5 reads frame 8 - 5 =
  // 3.
  const int period = 2 * (capture.frameCount - 1);
  for (int f = 0; f < frames; ++f) {
    const int phase = f % period;
    const int source = phase < capture.frameCount ? phase : period - phase;
    BodyFrame& body = md.body[f];
    body = capture.body[source];
    const auto timestamp =
        static_cast<uint32_t>(std::lround(static_cast<double>(f) * 1000.0 / md.frequency));
    // Replaces the copied timestamp, which would run backwards on the way back.
    body.timestamp = timestamp;
    const struct {
      HandFrame* frames;
      Joint wrist;
    } hands[] = {{md.rightHand, Joint::RightHand}, {md.leftHand, Joint::LeftHand}};
    for (const auto& hand : hands) {
      HandFrame& h = hand.frames[f];
      const int w = static_cast<int>(hand.wrist);
      std::copy(body.jointPos[w], body.jointPos[w] + 3, h.wristPos);
      // Each hand joint takes the wrist's orientation, so the fingers move rigidly with the hand.
      for (auto& q : h.jointQuat) std::copy(body.segmentQuat[w], body.segmentQuat[w] + 4, q);
      h.timestamp = timestamp;
    }
    FaceFrame& face = md.face[f];
    for (int c = 0; c < KINOVAR_FACE_WEIGHTS; ++c) {
      // Stays within 0 to 1. The speed repeats every seven weights, but the added c shifts the
      // phase, so weights 0 and 7 still differ.
      face.weights[c] = 0.5 + 0.5 * std::sin(0.01 * f * (1 + c % 7) + c);
    }
    face.timestamp = timestamp;
  }
  // The body frames were copied by value, so md keeps nothing that belongs to the capture.
  FreeMotionData(&capture);
  return true;
}

}  // namespace KSVodoRoviv::testdata
