#include "poseedit/translation_key.h"

#include <cmath>

#include "motiondata/records.h"
#include "poseedit/frame_edit.h"

namespace KSVodoRoviv::poseedit {

namespace {

enum class KeyPlace { AtStart, Inside, AtEnd };

// How one axis of the root path is rebuilt: from `start`, with the steps up to
// the key scaled by `before` and those after it by `after`.
struct AxisPath {
  bool rewrite = false;
  double start = 0.0;
  double before = 1.0;
  double after = 1.0;
};

// Both values strictly on one side of the limit.
bool BeyondOnOneSide(double a, double b, double limit) {
  return (a > limit && b > limit) || (a < limit && b < limit);
}

// pf, pk, pl: the axis at the first, key and last frame; target: the key's goal.
AxisPath PlanAxis(KeyPlace place, double pf, double pk, double pl, double target) {
  switch (place) {
    case KeyPlace::AtStart:
      // Without a way to bend back to the last frame the whole part shifts.
      return {true, target, 1.0, BeyondOnOneSide(pk, target, pl) ? (pl - target) / (pl - pk) : 1.0};
    case KeyPlace::Inside: {
      // Only a peak or a valley at the key, kept as one by the target, is bent.
      const bool peak = pk > pf && pk > pl && target > pf && target > pl;
      const bool valley = pk < pf && pk < pl && target < pf && target < pl;
      if (!peak && !valley) return {};
      return {true, pf, (target - pf) / (pk - pf), (pl - target) / (pl - pk)};
    }
    case KeyPlace::AtEnd:
      if (!BeyondOnOneSide(pk, target, pf)) return {};
      return {true, pf, (target - pf) / (pk - pf), 1.0};
  }
  return {};
}

double Root(const MotionData& take, std::ptrdiff_t frame, int axis) {
  return take.body[frame].jointPos[0][axis];
}

// The rebuilt path must stay finite: a factor from a step too small to divide
// by, or coordinates at the edge of the doubles, leave the axis as it was.
bool StaysFinite(const MotionData& take, const AxisPath& path, int axis, std::ptrdiff_t first,
                 std::ptrdiff_t key, std::ptrdiff_t last) {
  double value = path.start;
  if (!std::isfinite(value)) return false;
  for (std::ptrdiff_t f = first + 1; f <= last; ++f) {
    value +=
        (f <= key ? path.before : path.after) * (Root(take, f, axis) - Root(take, f - 1, axis));
    if (!std::isfinite(value)) return false;
  }
  return true;
}

}  // namespace

void ApplyTranslationKey(MotionData& take, const SkeletonGeometry& geometry, std::ptrdiff_t first,
                         std::ptrdiff_t key, const Vec3& move, std::ptrdiff_t count) {
  const std::ptrdiff_t last = first + count - 1;
  if (take.body == nullptr || count < 1 || first < 0 || last >= FrameCount(take) || key < first ||
      key > last) {
    return;
  }
  if (move.x == 0.0 && move.y == 0.0 && move.z == 0.0) return;
  const KeyPlace place = key == first ? KeyPlace::AtStart
                         : key < last ? KeyPlace::Inside
                                      : KeyPlace::AtEnd;
  const double offset[3] = {move.x, move.y, move.z};
  AxisPath paths[3];
  for (int axis = 0; axis < 3; ++axis) {
    const double pk = Root(take, key, axis);
    paths[axis] =
        PlanAxis(place, Root(take, first, axis), pk, Root(take, last, axis), pk + offset[axis]);
    if (paths[axis].rewrite && !StaysFinite(take, paths[axis], axis, first, key, last)) {
      paths[axis] = {};
    }
  }

  double previousOld[3] = {0.0, 0.0, 0.0};
  for (std::ptrdiff_t f = first; f <= last; ++f) {
    double* root = take.body[f].jointPos[0];
    bool moved = false;
    for (int axis = 0; axis < 3; ++axis) {
      const AxisPath& path = paths[axis];
      const double old = root[axis];
      if (path.rewrite) {
        const double factor = f <= key ? path.before : path.after;
        root[axis] = f == first
                         ? path.start
                         : take.body[f - 1].jointPos[0][axis] + factor * (old - previousOld[axis]);
        moved = moved || root[axis] != old;
      }
      previousOld[axis] = old;
    }
    if (moved) RefreshFramePositions(take, geometry, f);
  }
}

}  // namespace KSVodoRoviv::poseedit
