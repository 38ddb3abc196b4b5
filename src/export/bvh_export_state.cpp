/*
 * Resets the reusable nodes of a BVH tree and keeps the rotation order and its channel text in
 * step, for the hierarchy writer to append as it stands.
 */
#include "export/bvh_export_state.h"

#include "math/euler_decomposition.h"

namespace KSVodoRoviv {

void BvhNode::Reset(std::string_view boneName, const double referencePosition[3]) {
  // A node reset after linking loses its children, so reset comes before AddChild; the vector
  // keeps its capacity.
  children.clear();
  name = boneName;
  endSite = false;
  position = LoadVec3(referencePosition);
  firstLine = true;
}

void BvhNode::ResetEndSite(const Vec3& extrapolatedPosition) {
  children.clear();
  name = kEndSiteName;
  endSite = true;
  position = extrapolatedPosition;
  firstLine = true;
}

std::optional<EulerOrder> BvhRotationOrderFromCode(int code) {
  // Relies on ZYX and XZY being the lowest and highest enumerators: -1 and 6 give nullopt.
  if (code < static_cast<int>(EulerOrder::ZYX) || code > static_cast<int>(EulerOrder::XZY)) {
    return std::nullopt;
  }
  return static_cast<EulerOrder>(code);
}

std::string BvhChannelText(EulerOrder order) {
  static constexpr std::string_view kAxisChannels[3] = {"Xrotation", "Yrotation", "Zrotation"};
  const EulerAxes axes = AxesOf(order);
  std::string text(kAxisChannels[axes.first]);
  text += ' ';
  text += kAxisChannels[axes.middle];
  text += ' ';
  text += kAxisChannels[axes.last];
  return text;
}

// rotationOrder is declared before channelText, so its default YXZ is already set here.
BvhExportState::BvhExportState() : channelText(BvhChannelText(rotationOrder)) {}

void BvhExportState::SetRotationOrder(int code) {
  if (const auto order = BvhRotationOrderFromCode(code)) {
    rotationOrder = *order;
    channelText = BvhChannelText(*order);
  }
}

}  // namespace KSVodoRoviv
