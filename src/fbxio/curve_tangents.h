#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "fbxio/anim_curve.h"
#include "fbxio/fbx_time.h"

// Tangents that tools derive rather than store: the slopes and weights of
// each key's segment, from its stored words and its neighbours.
namespace KSVodoRoviv::fbx {

// Ticks from one time to a later one, for any two int64 times: the unsigned
// difference is the true distance even where the signed one overflows.
inline double TicksBetween(std::int64_t from, std::int64_t to) {
  const std::uint64_t ticks = static_cast<std::uint64_t>(to) - static_cast<std::uint64_t>(from);
  // The signed conversion is the cheaper one, and exact wherever it applies.
  return ticks <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
             ? static_cast<double>(static_cast<std::int64_t>(ticks))
             : static_cast<double>(ticks);
}

inline double SecondsBetween(std::int64_t from, std::int64_t to) {
  return TicksBetween(from, to) / static_cast<double>(kTicksPerSecond);
}

// The slope of the straight line from one key to a later one; 0 when they
// share a time.
double Chord(const CurveKey& from, const CurveKey& to);

// Whether a key's slopes are derived (auto and TCB cubic keys) rather than
// stored in its words.
bool DerivesSlopes(const CurveKey& key);

// Derives the shapes of the keys whose segments a change of key `index`
// reaches: its own, the one after it and the two before.
void DeriveTangentsAround(std::vector<CurveKey>& keys, std::size_t index);

}  // namespace KSVodoRoviv::fbx
