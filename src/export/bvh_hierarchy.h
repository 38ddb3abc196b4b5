#pragma once

#include "export/bvh_export_state.h"

namespace KSVodoRoviv {

// The joint tree of a BVH file, rebuilt in the nodes of the state for every
// export from the take's reference positions (metres, the take's axes).

// The 23 body joints with End Sites on the toes and the head, and on the
// hands when handEndSites is set.
void BuildBvhBodyHierarchy(BvhExportState& state, const double body[kBodyJointCount][3],
                           bool handEndSites);

// The body with the finger chains of both hands, by the naming stored in the state.
void BuildBvhFullHierarchy(BvhExportState& state, const double body[kBodyJointCount][3],
                           const double right[kHandJointCount][3],
                           const double left[kHandJointCount][3]);

// OFFSET of every node below node (BVH axes, centimetres).
void ComputeBvhOffsets(BvhNode& node);

// The offsets of the root, of everything below it, and the quarter turns of
// the arms that Alternate naming needs.
void ComputeAllBvhOffsets(BvhExportState& state);

// Appends the HIERARCHY block of node and its subtree to state.hierarchy.
void WriteBvhHierarchy(BvhExportState& state, const BvhNode& node);

// Where the take's axes (metres, z up) land in the file's (centimetres, y up).
inline constexpr double kBvhCentimetresPerMetre = 100.0;
inline Vec3 ToBvhAxes(const Vec3& metres) {
  constexpr double k = kBvhCentimetresPerMetre;
  return {-k * metres.x, k * metres.z, k * metres.y};
}

}  // namespace KSVodoRoviv
