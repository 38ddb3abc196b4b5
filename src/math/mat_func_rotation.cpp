#include <algorithm>
#include <cmath>
#include <optional>

#include "math/mat_func.h"
#include "math/mat_func_errors.h"
#include "math/quat.h"
#include "math/rotation.h"

namespace KSVodoRoviv {

using matfunc::Report;
using matfunc::Zeros;

namespace {

constexpr int kQuatSize = 4;
constexpr int kEulerSize = 3;

// How a matrix holds its quaternions: one per row (n x 4), one per column
// (4 x n), or otherwise all elements as one group.
struct QuatLayout {
  int groups = 1;
  int groupSize = 0;
  int elementStride = 1;  // between the components of one group
  int groupStride = 0;    // between the first components of successive groups

  size_t index(int g, int k) const {
    return static_cast<size_t>(static_cast<std::ptrdiff_t>(g) * groupStride +
                               static_cast<std::ptrdiff_t>(k) * elementStride);
  }
};

QuatLayout LayoutOf(const MatFunc& m) {
  if (m.cols == kQuatSize) return {m.rows, kQuatSize, 1, kQuatSize};
  if (m.rows == kQuatSize) return {m.cols, kQuatSize, m.cols, 1};
  return {1, m.count, 1, 0};
}

Quat GroupQuat(const MatFunc& m, const QuatLayout& l, int g) {
  return {m.data[l.index(g, 0)], m.data[l.index(g, 1)], m.data[l.index(g, 2)],
          m.data[l.index(g, 3)]};
}

void SetGroupQuat(MatFunc& m, const QuatLayout& l, int g, const Quat& q) {
  m.data[l.index(g, 0)] = q.w;
  m.data[l.index(g, 1)] = q.x;
  m.data[l.index(g, 2)] = q.y;
  m.data[l.index(g, 3)] = q.z;
}

// Each group divided by its length (squares summed last to first, as Module
// does); a zero group stays zero.
void NormalizeGroups(MatFunc& m) {
  const QuatLayout l = LayoutOf(m);
  for (int g = 0; g < l.groups; ++g) {
    double s = 0.0;
    for (int k = l.groupSize; k-- > 0;) s += m.data[l.index(g, k)] * m.data[l.index(g, k)];
    if (s == 0.0) continue;
    const double n = std::sqrt(s);
    for (int k = 0; k < l.groupSize; ++k) m.data[l.index(g, k)] /= n;
  }
}

bool SameShapeWithElements(const MatFunc& a, const MatFunc& b) {
  return a.rows == b.rows && a.cols == b.cols && a.hasElements() && b.hasElements();
}

// A zero quaternion stands for "no orientation": interpolating it with another
// gives the other one. Returns the group's result, or nullopt to interpolate.
std::optional<Quat> ZeroEndResult(const Quat& q0, const Quat& q1) {
  if (IsZero(q0)) return NormalizedLastToFirst(q1);
  if (IsZero(q1)) return NormalizedLastToFirst(q0);
  return std::nullopt;
}

bool IsAllZero(const MatFunc& m) {
  for (double v : m.data) {
    if (v != 0.0) return false;
  }
  return true;
}

// The sign of the second term of each component of an Euler composition, in
// the order w, x, y, z; every order "ABC" gives q = qA (x) qB (x) qC.
struct ComposeSigns {
  double w, x, y, z;
};

const ComposeSigns& SignsOf(EulerOrder order) {
  static constexpr ComposeSigns kZyx{+1, -1, +1, -1}, kZxy{-1, -1, +1, +1}, kYzx{-1, +1, +1, -1},
      kYxz{+1, +1, -1, -1}, kXyz{-1, +1, -1, +1}, kXzy{+1, -1, -1, +1};
  switch (order) {
    case EulerOrder::ZYX:
      return kZyx;
    case EulerOrder::ZXY:
      return kZxy;
    case EulerOrder::YZX:
      return kYzx;
    case EulerOrder::YXZ:
      return kYxz;
    case EulerOrder::XYZ:
      return kXyz;
    case EulerOrder::XZY:
      return kXzy;
  }
  return kZyx;
}

double PlusOrMinus(double u, double sign, double v) { return sign > 0.0 ? u + v : u - v; }

// The quaternion of one Euler triple (about X, Y, Z): with a, b, c the halved
// angles, each component is one triple product plus or minus another, grouped
// as (Ca Cb) Cc +- (Sa Sb) Sc and so on.
Quat ComposeHalfAngles(const Vec3& angles, const ComposeSigns& sign) {
  const double a = angles.x * 0.5, b = angles.y * 0.5, c = angles.z * 0.5;
  const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b),
               cc = std::cos(c), sc = std::sin(c);
  return {PlusOrMinus((ca * cb) * cc, sign.w, (sa * sb) * sc),
          PlusOrMinus((cb * cc) * sa, sign.x, (ca * sb) * sc),
          PlusOrMinus((ca * cc) * sb, sign.y, (cb * sa) * sc),
          PlusOrMinus((ca * cb) * sc, sign.z, (cc * sa) * sb)};
}

double Twice(double u) { return u + u; }

double ClampedAsin(double v) {
  if (v > 1.0) v = 1.0;
  if (v < -1.0) v = -1.0;
  return std::asin(v);
}

// Euler angles (about X, Y, Z) of one normalised quaternion, read straight off
// its components. The middle angle of the order comes from the clamped arc
// sine, the other two from atan2; there is no special case at the poles. A
// zero quaternion has no orientation and gives zero angles.
Vec3 AttitudeOf(const Quat& q, EulerOrder order) {
  if (IsZero(q)) return {};
  const double w = q.w, x = q.x, y = q.y, z = q.z;
  const double ww = Twice(w * w), xx = Twice(x * x), yy = Twice(y * y), zz = Twice(z * z);
  const double wx = Twice(w * x), wy = Twice(w * y), wz = Twice(w * z);
  const double xy = Twice(x * y), xz = Twice(x * z), yz = Twice(y * z);
  switch (order) {
    case EulerOrder::ZYX:
      return {std::atan2(Twice((y * z) + (w * x)), 1.0 - Twice((x * x) + (y * y))),
              ClampedAsin(-2.0 * ((x * z) - (w * y))),
              std::atan2(Twice((x * y) + (w * z)), 1.0 - Twice((y * y) + (z * z)))};
    case EulerOrder::ZXY:
      return {ClampedAsin(wx + yz), std::atan2(wy - xz, (ww + zz) - 1.0),
              std::atan2(wz - xy, (ww + yy) - 1.0)};
    case EulerOrder::XYZ:
      return {std::atan2(wx - yz, (ww + zz) - 1.0), ClampedAsin(wy + xz),
              std::atan2(wz - xy, (ww + xx) - 1.0)};
    case EulerOrder::XZY:
      return {std::atan2(wx + yz, (ww + yy) - 1.0), std::atan2(wy + xz, (ww + xx) - 1.0),
              ClampedAsin(wz - xy)};
    case EulerOrder::YZX:
      return {std::atan2(wx - yz, (ww + yy) - 1.0), std::atan2(wy - xz, (ww + xx) - 1.0),
              ClampedAsin(wz + xy)};
    case EulerOrder::YXZ:
      return {ClampedAsin(wx - yz), std::atan2(wy + xz, (ww + zz) - 1.0),
              std::atan2(wz + xy, (ww + yy) - 1.0)};
  }
  return {};
}

// The far end of an arc from q0: q1, or -q1 when q1 lies in the other
// hemisphere, with the cosine between q0 and that end.
struct ArcEnd {
  MatFunc end;
  double cosine;
};

ArcEnd NearerEnd(const MatFunc& q0, const MatFunc& q1) {
  const double c = q0.inner(q1);
  if (c < 0.0) return {q1.negate(), -c};
  return {q1, c};
}

}  // namespace

MatFunc MatFunc::Cbn() const {
  MatFunc out = Zeros(3, 3);
  if (count != kQuatSize || !hasElements()) {
    Report("Error(MatFunc Cbn): 四元数向量长度不等于4");
    return out;
  }
  const Mat3 r = QuaternionMatrix(LoadQuat(data.data()));
  StoreMat3(r, out.data.data());
  return out;
}

MatFunc MatFunc::w_matrix_function(int side) const {
  constexpr int kRightProduct = 1;
  MatFunc out = Zeros(kQuatSize, kQuatSize);
  if (count != kQuatSize || !hasElements()) {
    Report("Error(MatFunc w_matrix_function): 四元数向量长度异常");
    return out;
  }
  const double w = data[0], x = data[1], y = data[2], z = data[3];
  // Signs are changed by exact negation, so a zero component keeps a definite
  // sign in every entry. Left product: q (x) p = L p; right product: p (x) q = R p.
  constexpr int kProductEntries = kQuatSize * kQuatSize;
  const double left[kProductEntries] = {w, -x, -y, -z, x, w, -z, y, y, z, w, -x, z, -y, x, w};
  const double right[kProductEntries] = {w, -x, -y, -z, x, w, z, -y, y, -z, w, x, z, y, -x, w};
  std::copy_n(side == kRightProduct ? right : left, kProductEntries, out.data.begin());
  return out;
}

MatFunc MatFunc::SY(RotationOrder order) const {
  const bool tripleInRow = cols == kEulerSize;
  if (!tripleInRow && rows != kEulerSize) {
    Report("Error(MatFunc SY): 欧拉角矩阵维度异常");
    return MatFunc();
  }
  const int n = tripleInRow ? rows : cols;
  MatFunc q = Zeros(n, kQuatSize);
  if (!q.hasElements()) return q;
  const std::optional<EulerOrder> parsed = ParseEulerOrder(order);
  if (!parsed) {
    Report("Error(MatFunc SY): 旋转顺序RotationOrder输入异常, 检测到异常顺序");
    return q;
  }
  if (!hasElements()) return q;
  const ComposeSigns& signs = SignsOf(*parsed);
  for (int i = 0; i < n; ++i) {
    const Vec3 angles = tripleInRow ? Vec3{(*this)(i, 0), (*this)(i, 1), (*this)(i, 2)}
                                    : Vec3{(*this)(0, i), (*this)(1, i), (*this)(2, i)};
    StoreQuat(ComposeHalfAngles(angles, signs), &q.data[q.Linear(i, 0)]);
  }
  return q;
}

MatFunc MatFunc::AttitudeAngle(RotationOrder order) const {
  const MatFunc qn = normalize();
  if (qn.cols != kQuatSize && qn.rows != kQuatSize) {
    Report("Error(MatFunc AttitudeAngle): 四元数矩阵维度异常");
    return MatFunc();
  }
  const QuatLayout layout = LayoutOf(qn);
  MatFunc e = Zeros(layout.groups, kEulerSize);
  if (!e.hasElements()) return e;
  const std::optional<EulerOrder> parsed = ParseEulerOrder(order);
  if (!parsed) {
    Report("Error(MatFunc AttitudeAngle): 旋转顺序RotationOrder输入异常, 检测到异常顺序");
    return e;
  }
  if (!qn.hasElements()) return e;
  for (int g = 0; g < layout.groups; ++g) {
    StoreVec3(AttitudeOf(GroupQuat(qn, layout, g), *parsed), &e.data[e.Linear(g, 0)]);
  }
  return e;
}

MatFunc MatFunc::normalize() const {
  if (!hasElements()) {
    // No elements to scale: what the division by the norms reports.
    if (cols == kQuatSize) return *this / Module(1);
    if (rows == kQuatSize) return *this / Module(0);
    return *this / Module();
  }
  MatFunc out = *this;
  NormalizeGroups(out);
  return out;
}

MatFunc MatFunc::slerp(const MatFunc& q1, double t) const {
  if (count == kQuatSize && SameShapeWithElements(*this, q1)) {
    MatFunc out = *this;
    StoreQuat(Slerp(LoadQuat(data.data()), LoadQuat(q1.data.data()), t), out.data.data());
    return out;
  }
  // Several quaternions: one cosine and one pair of weights serve them all.
  t = t < 0.0 ? 0.0 : std::min(1.0, t);
  const auto [end, cosine] = NearerEnd(*this, q1);
  const ArcWeights k = SlerpWeights(cosine, t);
  MatFunc out = k.k0 * *this + k.k1 * end;
  // Shapes that do not pair up end with the arithmetic's own messages.
  if (!SameShapeWithElements(*this, q1)) return out.normalize();
  NormalizeGroups(out);
  const QuatLayout layout = LayoutOf(out);
  if (layout.groupSize != kQuatSize) return out;
  for (int g = 0; g < layout.groups; ++g) {
    const auto zeroEnd = ZeroEndResult(GroupQuat(*this, layout, g), GroupQuat(end, layout, g));
    if (zeroEnd) SetGroupQuat(out, layout, g, *zeroEnd);
  }
  return out;
}

MatFunc MatFunc::slerpClamped(const MatFunc& q1, double t) const {
  if (count == kQuatSize && SameShapeWithElements(*this, q1)) {
    MatFunc out = *this;
    StoreQuat(SlerpClamped(LoadQuat(data.data()), LoadQuat(q1.data.data()), t), out.data.data());
    return out;
  }
  const auto [end, cosine] = NearerEnd(*this, q1);
  const ArcWeights k = ClampedSlerpWeights(cosine, t);
  const bool pairs = SameShapeWithElements(*this, q1);
  // Zero ends, as for a single quaternion: the other end, normalised.
  if (pairs && (IsAllZero(*this) || IsAllZero(end))) {
    const MatFunc& other = IsAllZero(*this) ? end : *this;
    const double length = other.Module();
    return length == 0.0 ? other : other / length;
  }
  MatFunc s = (*this * k.k0 + end * k.k1) * k.scale;
  const double length = s.Module();
  if (pairs && length == 0.0) return s;
  return s / length;
}

}  // namespace KSVodoRoviv
