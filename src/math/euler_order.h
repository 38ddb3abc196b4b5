#pragma once

#include <optional>
#include <string_view>

namespace KSVodoRoviv {

// A rotation order as text: three upper-case letters, compared exactly.
using RotationOrder = std::string_view;

// Euler angles are always kept as (about X, about Y, about Z) in radians,
// whatever the order. Order "ABC" means q = qA (x) qB (x) qC.
enum class EulerOrder { ZYX, ZXY, YZX, YXZ, XYZ, XZY };

inline std::optional<EulerOrder> ParseEulerOrder(RotationOrder text) {
  if (text == "ZYX") return EulerOrder::ZYX;
  if (text == "ZXY") return EulerOrder::ZXY;
  if (text == "YZX") return EulerOrder::YZX;
  if (text == "YXZ") return EulerOrder::YXZ;
  if (text == "XYZ") return EulerOrder::XYZ;
  if (text == "XZY") return EulerOrder::XZY;
  return std::nullopt;
}

}  // namespace KSVodoRoviv
