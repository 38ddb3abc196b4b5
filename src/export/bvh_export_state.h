#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/export_run_state.h"
#include "math/rotation.h"
#include "math/skeleton_names.h"
#include "math/vec3.h"

namespace KSVodoRoviv {

// One joint or End Site of a BVH tree. The nodes live in BvhExportState and
// are reused by every export; children point at other nodes there.
struct BvhNode {
  BvhNode() { children.reserve(kMaxChildren); }
  BvhNode(const BvhNode&) = delete;
  BvhNode& operator=(const BvhNode&) = delete;

  // Empties the children and starts the angle unwrapping afresh.
  void Reset(std::string_view boneName, const double referencePosition[3]);
  void ResetEndSite(const Vec3& extrapolatedPosition);
  void AddChild(BvhNode& child) { children.push_back(&child); }
  int ChildCount() const { return static_cast<int>(children.size()); }

  static constexpr int kMaxChildren = 5;  // a wrist with its five fingers

  std::vector<BvhNode*> children;
  std::string name;
  bool endSite = false;
  Vec3 position;                 // reference position, the take's axes, metres
  float orientation[4] = {};     // absolute, BVH axes, of the line being written
  float angles[3] = {};          // degrees, in channel order
  Vec3 offset;                   // from the parent, BVH axes, centimetres
  float previousAngles[3] = {};  // the previous line's, for unwrapping
  bool firstLine = true;
};

inline constexpr std::string_view kEndSiteName = "End Site";

// The rotation order codes of the BVH export, 0..5, in EulerOrder's order.
std::optional<EulerOrder> BvhRotationOrderFromCode(int code);
// "Zrotation Yrotation Xrotation" for ZYX, and so on.
std::string BvhChannelText(EulerOrder order);

// End Sites of the body, in this order.
enum class BodyEndSite : int { RightToe, LeftToe, Head, RightHand, LeftHand };
inline constexpr int kBodyEndSiteCount = 5;
inline constexpr int kFingerCount = 5;  // thumb, index, middle, ring, pinky

// Everything one BVH export works with; built once, used by one export at a
// time. Only the run state is touched by another thread.
struct BvhExportState {
  BvhExportState();
  // Stores the naming and the bone names it gives.
  void SetNaming(BvhNaming scheme) {
    naming = scheme;
    boneNames = BvhBoneNames(scheme);
  }
  // Keeps the previous order for a code outside 0..5.
  void SetRotationOrder(int code);

  BvhNode& Root() { return body[0]; }
  std::array<BvhNode, kHandJointCount>& Hand(HandSide side) {
    return hands[static_cast<int>(side)];
  }

  BvhBoneNameTable boneNames;
  EulerOrder rotationOrder = EulerOrder::YXZ;
  std::string channelText;
  int writerDepth = 0;
  std::array<BvhNode, kBodyJointCount> body;
  std::array<std::array<BvhNode, kHandJointCount>, 2> hands;  // by HandSide; slot 0 unused
  std::array<BvhNode, kBodyEndSiteCount> bodyEndSites;
  std::array<std::array<BvhNode, kFingerCount>, 2> fingertips;  // by HandSide
  std::string hierarchy;
  std::string line;  // the MOTION line being built
  bool withHands = false;
  BvhNaming naming = BvhNaming::System;
  ExportRunState run;
};

}  // namespace KSVodoRoviv
