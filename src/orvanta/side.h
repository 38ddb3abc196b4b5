#pragma once

#include <array>
#include <cstddef>

namespace KSVodoRoviv::orvanta {

enum class Side { Right, Left };

inline constexpr std::array<Side, 2> kSides{Side::Right, Side::Left};

inline constexpr std::size_t Index(Side side) { return static_cast<std::size_t>(side); }

}  // namespace KSVodoRoviv::orvanta
