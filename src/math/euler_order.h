#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace KSVodoRoviv {

// A rotation order as text: three upper-case letters, compared exactly.
using RotationOrder = std::string_view;

// Euler angles are always kept as (about X, about Y, about Z) in radians,
// whatever the order. Order "ABC" means q = qA (x) qB (x) qC.
enum class EulerOrder { ZYX, ZXY, YZX, YXZ, XYZ, XZY };

// The text of each order, indexed by EulerOrder.
inline constexpr std::array<RotationOrder, 6> kEulerOrderNames = {"ZYX", "ZXY", "YZX",
                                                                  "YXZ", "XYZ", "XZY"};

inline std::optional<EulerOrder> ParseEulerOrder(RotationOrder text) {
  for (std::size_t i = 0; i < kEulerOrderNames.size(); ++i) {
    if (text == kEulerOrderNames[i]) return static_cast<EulerOrder>(i);
  }
  return std::nullopt;
}

}  // namespace KSVodoRoviv
