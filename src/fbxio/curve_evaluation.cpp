#include <algorithm>
#include <cmath>

#include "fbxio/anim_curve.h"
#include "fbxio/curve_tangents.h"
#include "fbxio/fbx_time.h"

namespace KSVodoRoviv::fbx {

namespace {

// Solving a segment's time for its Bezier parameter: bisection steps at most,
// and the error in time (as a share of the segment) that ends it early.
constexpr int kBezierSteps = 40;
constexpr double kBezierTolerance = 1e-12;

// Parameter u in [0, 1] of the Bezier segment whose time is x: x(u) is monotone
// when both weights are within [0, 1], so bisection converges; it
// starts at u = x, the answer when the weights are a third.
double SolveBezierParameter(double x, double c1, double c2) {
  const auto curveX = [&](double u) {
    const double v = 1.0 - u;
    return 3.0 * v * v * u * c1 + 3.0 * v * u * u * c2 + u * u * u;
  };
  double lo = 0.0, hi = 1.0, u = x;
  for (int i = 0; i < kBezierSteps; ++i) {
    const double fx = curveX(u) - x;
    if (std::fabs(fx) < kBezierTolerance) return u;
    if (fx > 0.0) {
      hi = u;
    } else {
      lo = u;
    }
    u = 0.5 * (lo + hi);
  }
  return u;
}

// The value between two keys, at a time after the first and before the second.
double EvaluateSegment(const CurveKey& a, const CurveKey& b, std::int64_t ticks) {
  const KeyInterpolation mode = InterpolationOf(a.flags);
  if (mode == KeyInterpolation::Constant) {
    return (a.flags & key_flags::kConstantNext) != 0 ? b.value : a.value;
  }
  const double span = TicksBetween(a.time, b.time);
  if (!(span > 0.0)) return a.value;
  const double x = TicksBetween(a.time, ticks) / span;
  if (mode == KeyInterpolation::Linear) return a.value + (b.value - a.value) * x;
  const double seconds = span / static_cast<double>(kTicksPerSecond);
  const SegmentShape& s = a.shape;
  // With both weights a third, the segment's time is its parameter.
  const bool plain = s.rightWeight == SegmentShape::kDefaultWeight &&
                     s.nextLeftWeight == SegmentShape::kDefaultWeight;
  const double right = plain ? kDefaultTangentWeight : s.rightWeight;
  const double nextLeft = plain ? kDefaultTangentWeight : s.nextLeftWeight;
  const double p0 = a.value;
  const double p1 = a.value + s.rightSlope * right * seconds;
  const double p2 = b.value - s.nextLeftSlope * nextLeft * seconds;
  const double p3 = b.value;
  const double u = plain ? x : SolveBezierParameter(x, right, 1.0 - nextLeft);
  const double v = 1.0 - u;
  const double result =
      v * v * v * p0 + 3.0 * v * v * u * p1 + 3.0 * v * u * u * p2 + u * u * u * p3;
  return std::isfinite(result) ? result : a.value;
}

// The slope with which a curve leaves its first key or reaches its last.
double EndSlope(const std::vector<CurveKey>& keys, bool first) {
  if (keys.size() < 2) return 0.0;
  const CurveKey& from = first ? keys.front() : keys[keys.size() - 2];
  const CurveKey& to = first ? keys[1] : keys.back();
  switch (InterpolationOf(from.flags)) {
    case KeyInterpolation::Linear:
      return Chord(from, to);
    case KeyInterpolation::Cubic:
      return first ? from.shape.rightSlope : from.shape.nextLeftSlope;
    default:
      return 0.0;
  }
}

}  // namespace

double EvaluateCurve(const CurveData& curve, std::int64_t ticks) {
  return CurveCursor(curve).At(ticks);
}

double CurveCursor::At(std::int64_t ticks) {
  const std::vector<CurveKey>& keys = curve_->keys;
  if (keys.empty()) return curve_->defaultValue;
  if (ticks < keys.front().time) return Extrapolated(curve_->before, true, ticks);
  if (ticks > keys.back().time) return Extrapolated(curve_->after, false, ticks);
  return Within(ticks);
}

double CurveCursor::Within(std::int64_t ticks) {
  const std::vector<CurveKey>& keys = curve_->keys;
  if (ticks <= keys.front().time) return keys.front().value;
  if (ticks >= keys.back().time) return keys.back().value;
  // From here on the segment's key has a next one: front < ticks < back.
  constexpr std::size_t kSteps = 4;  // beyond these, a search is cheaper
  if (segment_ + 1 >= keys.size() || keys[segment_].time > ticks) segment_ = 0;
  std::size_t steps = 0;
  while (keys[segment_ + 1].time <= ticks && steps < kSteps) ++segment_, ++steps;
  if (keys[segment_ + 1].time <= ticks) {
    const auto next =
        std::upper_bound(keys.begin() + static_cast<std::ptrdiff_t>(segment_), keys.end(), ticks,
                         [](std::int64_t t, const CurveKey& k) { return t < k.time; });
    segment_ = static_cast<std::size_t>(next - keys.begin()) - 1;
  }
  return EvaluateSegment(keys[segment_], keys[segment_ + 1], ticks);
}

double CurveCursor::Extrapolated(const CurveEnd& end, bool before, std::int64_t ticks) {
  const std::vector<CurveKey>& keys = curve_->keys;
  const CurveKey& first = keys.front();
  const CurveKey& last = keys.back();
  const CurveKey& near = before ? first : last;
  // Distances in ticks: unsigned, so that no two int64 times overflow them.
  const auto distance = [](std::int64_t from, std::int64_t to) {
    return static_cast<std::uint64_t>(to) - static_cast<std::uint64_t>(from);
  };
  const std::uint64_t past = before ? distance(ticks, first.time) : distance(last.time, ticks);
  const std::uint64_t length = distance(first.time, last.time);
  switch (end.mode) {
    case Extrapolation::KeepSlope: {
      const double seconds =
          before ? -SecondsBetween(ticks, first.time) : SecondsBetween(last.time, ticks);
      const double value = near.value + EndSlope(keys, before) * seconds;
      return std::isfinite(value) ? value : near.value;
    }
    case Extrapolation::Repetition:
    case Extrapolation::RelativeRepetition:
    case Extrapolation::Mirror:
      break;
    case Extrapolation::Constant:
    default:
      return near.value;
  }
  if (end.repetitions == 0 || length == 0) return near.value;
  // The cycle the time falls in, and how far into it; a limited count ends
  // on the last cycle's far end.
  std::uint64_t cycle = past / length;
  std::uint64_t into = past % length;
  const auto count = static_cast<std::uint64_t>(end.repetitions);
  if (end.repetitions > 0 && cycle >= count) {
    cycle = count - 1;
    into = length;
  }
  if (end.mode == Extrapolation::Mirror && cycle % 2 == 0) into = length - into;
  // first.time + into and last.time - into both lie within the keys.
  const auto sample =
      static_cast<std::int64_t>(before ? static_cast<std::uint64_t>(last.time) - into
                                       : static_cast<std::uint64_t>(first.time) + into);
  double value = Within(sample);
  if (end.mode == Extrapolation::RelativeRepetition) {
    const double offset =
        (static_cast<double>(cycle) + 1.0) * (static_cast<double>(last.value) - first.value);
    value += before ? -offset : offset;
  }
  return std::isfinite(value) ? value : near.value;
}

}  // namespace KSVodoRoviv::fbx
