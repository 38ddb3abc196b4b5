#pragma once

#include <algorithm>
#include <cmath>

#include "math/vec3.h"

namespace KSVodoRoviv {

// Orientation as w, x, y, z (scalar first). A unit quaternion q turns a vector
// v into q (0, v) conj(q). Stored orientations are not always unit length, and
// several stored tracks hold zero quaternions on purpose.
struct Quat {
  double w = 1.0;
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

inline constexpr Quat kIdentityQuat{1.0, 0.0, 0.0, 0.0};
inline constexpr Quat kZeroQuat{0.0, 0.0, 0.0, 0.0};

inline Quat LoadQuat(const double* p) { return {p[0], p[1], p[2], p[3]}; }

inline void StoreQuat(const Quat& q, double* p) {
  p[0] = q.w;
  p[1] = q.x;
  p[2] = q.y;
  p[3] = q.z;
}

// Hamilton product a (x) b: applies b first, then a.
inline Quat Multiply(const Quat& a, const Quat& b) {
  return {
      a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
      a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}

inline Quat Conjugate(const Quat& q) { return {q.w, -q.x, -q.y, -q.z}; }

inline Quat operator+(const Quat& a, const Quat& b) {
  return {a.w + b.w, a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Quat operator-(const Quat& a, const Quat& b) {
  return {a.w - b.w, a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Quat operator*(const Quat& q, double s) { return {q.w * s, q.x * s, q.y * s, q.z * s}; }
inline Quat operator*(double s, const Quat& q) { return {s * q.w, s * q.x, s * q.y, s * q.z}; }
inline Quat operator/(const Quat& q, double s) { return {q.w / s, q.x / s, q.y / s, q.z / s}; }

inline double Dot(const Quat& a, const Quat& b) {
  return a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
}

inline double NormSquared(const Quat& q) { return q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z; }

inline bool IsZero(const Quat& q) { return q.w == 0.0 && q.x == 0.0 && q.y == 0.0 && q.z == 0.0; }

// q scaled by its largest component, for a quaternion whose squared norm
// overflows: its turn is kept, and its norm then lies between 1 and 2.
inline Quat ScaledDown(const Quat& q) {
  return q / std::max({std::abs(q.w), std::abs(q.x), std::abs(q.y), std::abs(q.z)});
}

// Unit length; a zero quaternion stays zero (it marks an absent orientation).
inline Quat Normalized(const Quat& q) {
  const double s = NormSquared(q);
  if (s == 0.0) return q;
  if (std::isinf(s)) [[unlikely]] {
    const Quat d = ScaledDown(q);
    return d / std::sqrt(NormSquared(d));
  }
  return q / std::sqrt(s);
}

// The inner product and the unit quaternion as the matrix type forms them:
// products added from the last component to the first, starting at 0.0.
inline double DotLastToFirst(const Quat& a, const Quat& b) {
  double s = 0.0;
  s += a.z * b.z;
  s += a.y * b.y;
  s += a.x * b.x;
  s += a.w * b.w;
  return s;
}

inline Quat NormalizedLastToFirst(const Quat& q) {
  const double s = DotLastToFirst(q, q);
  if (s == 0.0) return q;
  if (std::isinf(s)) [[unlikely]] {
    const Quat d = ScaledDown(q);
    return d / std::sqrt(DotLastToFirst(d, d));
  }
  return q / std::sqrt(s);
}

// Unit length; a zero quaternion becomes the identity (used where an
// orientation is about to be turned into angles or applied to a point).
inline Quat NormalizedOrIdentity(const Quat& q) {
  return NormSquared(q) == 0.0 ? kIdentityQuat : Normalized(q);
}

// Weights of the two ends of an arc: result = (k0 q0 + k1 q1) * scale, then
// normalised by the caller. The cosine is that of the two ends after q1 has
// been flipped into q0's hemisphere, so it is never negative.
struct ArcWeights {
  double k0 = 1.0;
  double k1 = 0.0;
  double scale = 1.0;
};

// Weights of the ordinary slerp: t already clamped to [0, 1]; nearly equal ends
// (1 - c <= 1e-4) are blended linearly, which avoids dividing by sin(0).
inline ArcWeights SlerpWeights(double cosine, double t) {
  constexpr double kLinearBelow = 0.0001;
  if (1.0 - cosine > kLinearBelow) {
    const double theta = std::acos(cosine);
    const double k = 1.0 / std::sin(theta);
    return {std::sin((1.0 - t) * theta) * k, std::sin(t * theta) * k, 1.0};
  }
  return {1.0 - t, t, 1.0};
}

// Weights of the extrapolating slerp: t is not clamped, the cosine is clamped
// to [-1, 1] before acos, and a small sine falls back to the linear blend.
inline ArcWeights ClampedSlerpWeights(double cosine, double t) {
  constexpr double kLinearBelow = 0.0001;
  const double theta = std::acos(std::clamp(cosine, -1.0, 1.0));
  const double s = std::sin(theta);
  if (s < kLinearBelow) return {1.0 - t, t, 1.0};
  return {std::sin((1.0 - t) * theta), std::sin(t * theta), 1.0 / s};
}

// q1 flipped into q0's hemisphere, with the cosine between them.
struct ShorterArc {
  Quat q1;
  double cosine = 1.0;
};

inline ShorterArc TakeShorterArc(const Quat& q0, const Quat& q1) {
  const double c = DotLastToFirst(q0, q1);
  if (c < 0.0) return {Quat{0.0 - q1.w, 0.0 - q1.x, 0.0 - q1.y, 0.0 - q1.z}, -c};
  return {q1, c};
}

// Spherical interpolation from q0 (t = 0) to q1 (t = 1) along the shorter arc,
// t clamped to [0, 1]. A zero end stands for "no orientation": the other end
// is returned normalised, and two zero ends give zero.
inline Quat Slerp(const Quat& q0, const Quat& q1, double t) {
  if (IsZero(q0)) return NormalizedLastToFirst(q1);
  if (IsZero(q1)) return NormalizedLastToFirst(q0);
  t = t < 0.0 ? 0.0 : std::min(1.0, t);
  const ShorterArc arc = TakeShorterArc(q0, q1);
  const ArcWeights k = SlerpWeights(arc.cosine, t);
  return NormalizedLastToFirst((k.k0 * q0 + k.k1 * arc.q1) * k.scale);
}

// Spherical interpolation that extrapolates for t outside [0, 1]; zero ends
// are treated as in Slerp.
inline Quat SlerpClamped(const Quat& q0, const Quat& q1, double t) {
  if (IsZero(q0)) return NormalizedLastToFirst(q1);
  if (IsZero(q1)) return NormalizedLastToFirst(q0);
  const ShorterArc arc = TakeShorterArc(q0, q1);
  const ArcWeights k = ClampedSlerpWeights(arc.cosine, t);
  return NormalizedLastToFirst((q0 * k.k0 + arc.q1 * k.k1) * k.scale);
}

}  // namespace KSVodoRoviv
