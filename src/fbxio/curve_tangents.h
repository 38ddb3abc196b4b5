#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fbxio/anim_curve.h"

// Tangents that tools derive rather than store: the slopes and weights of
// each key's segment, from its stored words and its neighbours.
namespace KSVodoRoviv::fbx {

// Seconds from one tick to a later one, exact for any two int64 times.
double SecondsBetween(std::int64_t from, std::int64_t to);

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
