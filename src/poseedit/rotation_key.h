// The rotation form of a key part: a joint's orientation track is bent to reach
// the turned orientation at the key frame, then the span is placed back in space.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kinovar/kinovar.h"
#include "math/skeleton_geometry.h"
#include "math/vec3.h"

namespace KSVodoRoviv::poseedit {

// Over frames first .. first + count - 1, in place: the key frame receives the
// one-frame edit (the joint turned by `turn`, with its followers in mode 1),
// and the joint's quaternion track is rebuilt component by component from its
// own steps, those before the key scaled so that the key reaches the edited
// quaternion and those after it so that the last frame keeps its own. A
// component whose steps cannot be scaled onto the edit (it does not change over
// that side of the key) keeps its steps and is carried to the edit by even
// shares, so the key always receives the full edit. Every rebuilt quaternion
// is written at unit length. Mode 0 writes the joint alone, mode 1 recomposes
// its followers too and leaves every orientation of the take at unit length;
// other modes write no orientation. Then every frame of the span is re-anchored and settled on the
// floor (SpanRealignment). Frames whose joint has no orientation (a zero
// quaternion) keep it, the key frame excepted. The span must lie inside the
// take with the key inside it, and the turn must not be zero; otherwise nothing
// changes.
void ApplyRotationKey(MotionData& take, const SkeletonGeometry& geometry, std::uint32_t mode,
                      std::ptrdiff_t first, std::uint32_t joint, std::ptrdiff_t key,
                      const Vec3& turn, std::ptrdiff_t count);

}  // namespace KSVodoRoviv::poseedit
