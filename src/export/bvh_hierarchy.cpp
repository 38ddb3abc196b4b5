#include "export/bvh_hierarchy.h"

#include "platform/number_format.h"

namespace KSVodoRoviv {

namespace {

constexpr int kOffsetDecimals = 4;  // "%.4f"

// Each End Site of the body continues its chain beyond the last joint along
// one axis of the take: that coordinate is (last * lead - before) * share,
// computed in this order; the other two are the last joint's own. Toes reach
// a fifth of the foot's length further, the head twice the neck's, the hands
// about 0.3 of the lower arm's (the hands' lead is not the nearest double to
// 13/3; the files have always had this one).
struct BodyEndSiteRule {
  BodyEndSite site;
  Joint last;
  Joint before;
  int axis;  // 0 x, 1 y, 2 z
  double lead;
  double share;
};

constexpr int kAxisX = 0, kAxisY = 1, kAxisZ = 2;
constexpr double kToeLead = 6.0, kToeShare = 0.2;
constexpr double kHeadLead = 1.5, kHeadShare = 2.0;
constexpr double kHandLead = 4.333333333333334, kHandShare = 0.3;

inline constexpr std::array<BodyEndSiteRule, kBodyEndSiteCount> kBodyEndSites = {{
    {BodyEndSite::RightToe, Joint::RightToe, Joint::RightFoot, kAxisY, kToeLead, kToeShare},
    {BodyEndSite::LeftToe, Joint::LeftToe, Joint::LeftFoot, kAxisY, kToeLead, kToeShare},
    {BodyEndSite::Head, Joint::Head, Joint::Neck, kAxisZ, kHeadLead, kHeadShare},
    {BodyEndSite::RightHand, Joint::RightHand, Joint::RightLowerArm, kAxisX, kHandLead, kHandShare},
    {BodyEndSite::LeftHand, Joint::LeftHand, Joint::LeftLowerArm, kAxisX, kHandLead, kHandShare},
}};

Vec3 BodyEndSitePosition(const BodyEndSiteRule& rule, const double p[kBodyJointCount][3]) {
  const double* last = p[Index(rule.last)];
  double at[3] = {last[0], last[1], last[2]};
  at[rule.axis] = (last[rule.axis] * rule.lead - p[Index(rule.before)][rule.axis]) * rule.share;
  return LoadVec3(at);
}

struct Finger {
  int first;  // hand slot of the finger's first joint
  int last;   // and of its last
  double tipFactor;
  bool hasKnuckle;  // a first joint that Alternate naming leaves out
};

inline constexpr std::array<Finger, kFingerCount> kFingers = {{
    {Index(HandJoint::ThumbFinger), Index(HandJoint::ThumbFinger2), 0.858, false},
    {Index(HandJoint::IndexFinger), Index(HandJoint::IndexFinger3), 0.882, true},
    {Index(HandJoint::MiddleFinger), Index(HandJoint::MiddleFinger3), 0.882, true},
    {Index(HandJoint::RingFinger), Index(HandJoint::RingFinger3), 0.882, true},
    {Index(HandJoint::PinkyFinger), Index(HandJoint::PinkyFinger3), 0.882, true},
}};

struct Wrist {
  HandSide side;
  Joint joint;
};
inline constexpr std::array<Wrist, 2> kWrists = {
    {{HandSide::Right, Joint::RightHand}, {HandSide::Left, Joint::LeftHand}}};

void LinkFingers(BvhExportState& state, const Wrist& wrist) {
  auto& nodes = state.Hand(wrist.side);
  auto& tips = state.fingertips[static_cast<int>(wrist.side)];
  for (int f = 0; f < kFingerCount; ++f) {
    const Finger& finger = kFingers[f];
    const bool skipKnuckle = finger.hasKnuckle && state.naming == BvhNaming::Alternate;
    BvhNode* parent = &state.body[Index(wrist.joint)];
    for (int slot = finger.first + (skipKnuckle ? 1 : 0); slot <= finger.last; ++slot) {
      parent->AddChild(nodes[slot]);
      parent = &nodes[slot];
    }
    parent->AddChild(tips[f]);
  }
}

// Turns the offsets of node and everything below it by a quarter turn about
// the file's Z axis; turnRight picks the direction.
void TurnOffsets(BvhNode& node, bool turnRight) {
  const Vec3 o = node.offset;
  node.offset = turnRight ? Vec3{-o.y, o.x, o.z} : Vec3{o.y, -o.x, o.z};
  for (BvhNode* child : node.children) TurnOffsets(*child, turnRight);
}

void AppendTabs(std::string& out, int depth) { out.append(static_cast<std::size_t>(depth), '\t'); }

}  // namespace

void BuildBvhBodyHierarchy(BvhExportState& state, const double body[kBodyJointCount][3],
                           bool handEndSites) {
  for (int j = 0; j < kBodyJointCount; ++j) state.body[j].Reset(state.boneNames[j], body[j]);
  for (const BodyEndSiteRule& end : kBodyEndSites) {
    state.bodyEndSites[static_cast<int>(end.site)].ResetEndSite(BodyEndSitePosition(end, body));
  }
  for (int j = 1; j < kBodyJointCount; ++j) state.body[kBodyParents[j]].AddChild(state.body[j]);
  for (const BodyEndSiteRule& end : kBodyEndSites) {
    const bool hand = end.site == BodyEndSite::RightHand || end.site == BodyEndSite::LeftHand;
    if (hand && !handEndSites) continue;
    state.body[Index(end.last)].AddChild(state.bodyEndSites[static_cast<int>(end.site)]);
  }
}

void BuildBvhFullHierarchy(BvhExportState& state, const double body[kBodyJointCount][3],
                           const double right[kHandJointCount][3],
                           const double left[kHandJointCount][3]) {
  BuildBvhBodyHierarchy(state, body, false);
  for (const Wrist& wrist : kWrists) {
    const auto& reference = wrist.side == HandSide::Right ? right : left;
    auto& nodes = state.Hand(wrist.side);
    for (int k = 1; k < kHandJointCount; ++k) {
      nodes[k].Reset(state.boneNames[BvhBoneIndex(wrist.side, k)], reference[k]);
    }
    auto& tips = state.fingertips[static_cast<int>(wrist.side)];
    for (int f = 0; f < kFingerCount; ++f) {
      const Vec3 last = LoadVec3(reference[kFingers[f].last]);
      const Vec3 before = LoadVec3(reference[kFingers[f].last - 1]);
      tips[f].ResetEndSite(last + kFingers[f].tipFactor * (last - before));
    }
    LinkFingers(state, wrist);
  }
}

void ComputeBvhOffsets(BvhNode& node) {
  for (BvhNode* child : node.children) {
    child->offset = ToBvhAxes(child->position - node.position);
    ComputeBvhOffsets(*child);
  }
}

void ComputeAllBvhOffsets(BvhExportState& state) {
  BvhNode& root = state.Root();
  ComputeBvhOffsets(root);
  root.offset = ToBvhAxes(root.position);
  if (state.naming == BvhNaming::Alternate) {
    // Pairs with the quarter turns of the arm orientations in every line.
    TurnOffsets(state.body[Index(Joint::RightLowerArm)], true);
    TurnOffsets(state.body[Index(Joint::LeftLowerArm)], false);
  }
}

void WriteBvhHierarchy(BvhExportState& state, const BvhNode& node) {
  std::string& out = state.hierarchy;
  const int depth = state.writerDepth;
  AppendTabs(out, depth);
  if (depth == 0) {
    out += "ROOT ";
    out += node.name;
  } else if (node.endSite) {
    out += kEndSiteName;
  } else {
    out += "JOINT ";
    out += node.name;
  }
  out += '\n';
  AppendTabs(out, depth);
  out += "{\n";
  AppendTabs(out, depth);
  out += "\tOFFSET ";
  platform::AppendFixed(out, node.offset.x, kOffsetDecimals);
  out += ' ';
  platform::AppendFixed(out, node.offset.y, kOffsetDecimals);
  out += ' ';
  platform::AppendFixed(out, node.offset.z, kOffsetDecimals);
  out += '\n';
  if (!node.endSite) {
    AppendTabs(out, depth);
    out += depth == 0 ? "\tCHANNELS 6 Xposition Yposition Zposition " : "\tCHANNELS 3 ";
    out += state.channelText;
    out += '\n';
  }
  ++state.writerDepth;
  for (const BvhNode* child : node.children) WriteBvhHierarchy(state, *child);
  --state.writerDepth;
  AppendTabs(out, depth);
  out += "}\n";
}

}  // namespace KSVodoRoviv
