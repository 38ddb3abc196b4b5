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
inline std::uint64_t TickDistance(std::int64_t from, std::int64_t to) {
  return static_cast<std::uint64_t>(to) - static_cast<std::uint64_t>(from);
}

inline double TicksBetween(std::int64_t from, std::int64_t to) {
  const std::uint64_t ticks = TickDistance(from, to);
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

// Whether the second word of key k is the left slope of the key after it,
// rather than that key's bias, a TCB key's continuity or unused.
bool StoresNextLeftSlope(const std::vector<CurveKey>& keys, std::size_t k);

// Turns the auto keys whose slopes a bias beyond 500 percent pushes on into
// keys that store the slopes they have: the push is an amount in value units,
// so scaling the values alone would not scale such a key's slopes. A key
// after a TCB key stays as it is, as that key has no word for its left slope.
// The shapes are derived again by the caller.
void StoreStronglyBiasedSlopes(std::vector<CurveKey>& keys);

// Derives the shapes of the keys whose segments a change of key `index`
// reaches: its own, the one after it and the two before.
void DeriveTangentsAround(std::vector<CurveKey>& keys, std::size_t index);

}  // namespace KSVodoRoviv::fbx
