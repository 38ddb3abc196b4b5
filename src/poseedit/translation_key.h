// The translation form of a key part: the root path bends to carry the key
// frame's root by a vector while the ends of the part stay where they are.
#pragma once

#include <cstddef>

#include "kinovar/kinovar.h"
#include "math/skeleton_geometry.h"
#include "math/vec3.h"

namespace KSVodoRoviv::poseedit {

// Rebuilds the root positions of frames first .. first + count - 1 from their
// own steps, each axis by itself: the steps before the key scaled by one factor
// and those after it by another, so that the key's root lands on its old root
// plus `move`. Where an axis cannot be bent that way it keeps its path (a key
// inside or at the end of the part), or the whole part is shifted (a key at the
// start). Frames whose root moved get their joint positions, contact points and
// wrists recomputed. The part and its key must lie inside the take, the key
// inside the part; otherwise, without a body or with a zero move, nothing changes.
void ApplyTranslationKey(MotionData& take, const SkeletonGeometry& geometry, std::ptrdiff_t first,
                         std::ptrdiff_t key, const Vec3& move, std::ptrdiff_t count);

}  // namespace KSVodoRoviv::poseedit
