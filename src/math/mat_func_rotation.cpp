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
    return static_cast<size_t>(g * groupStride + k * elementStride);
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
  if (IsZero(q0)) return Normalized(q1);
  if (IsZero(q1)) return Normalized(q0);
  return std::nullopt;
}

bool IsAllZero(const MatFunc& m) {
  for (double v : m.data) {
    if (v != 0.0) return false;
  }
  return true;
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
  const Quat q = LoadQuat(data.data());
  // Column j is the product with the j-th unit quaternion: q (x) e_j for the
  // left-product matrix, e_j (x) q for the right-product one.
  for (int j = 0; j < kQuatSize; ++j) {
    double unit[kQuatSize] = {0.0, 0.0, 0.0, 0.0};
    unit[j] = 1.0;
    const Quat e = LoadQuat(unit);
    const Quat column = side == kRightProduct ? Multiply(e, q) : Multiply(q, e);
    out(0, j) = column.w;
    out(1, j) = column.x;
    out(2, j) = column.y;
    out(3, j) = column.z;
  }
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
  for (int i = 0; i < n; ++i) {
    const Vec3 angles = tripleInRow ? Vec3{(*this)(i, 0), (*this)(i, 1), (*this)(i, 2)}
                                    : Vec3{(*this)(0, i), (*this)(1, i), (*this)(2, i)};
    StoreQuat(EulerToQuat(angles, *parsed), &q.data[static_cast<size_t>(kQuatSize * i)]);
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
    StoreVec3(QuatToEuler(GroupQuat(qn, layout, g), *parsed),
              &e.data[static_cast<size_t>(kEulerSize * g)]);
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
  double c = inner(q1);
  MatFunc end = q1;
  if (c < 0.0) {
    c = -c;
    end = 0.0 - q1;
  }
  const ArcWeights k = SlerpWeights(c, t);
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
  double c = inner(q1);
  MatFunc end = q1;
  if (c < 0.0) {
    end = q1.negate();
    c = -c;
  }
  const ArcWeights k = ClampedSlerpWeights(c, t);
  const bool pairs = SameShapeWithElements(*this, q1);
  // Zero ends, as for a single quaternion: the other end, normalised.
  if (pairs && (IsAllZero(*this) || IsAllZero(end))) {
    const MatFunc& other = IsAllZero(*this) ? end : *this;
    const double length = other.Module();
    return length == 0.0 ? other : other / length;
  }
  const MatFunc s = (*this * k.k0 + end * k.k1) * k.scale;
  const double length = s.Module();
  if (pairs && length == 0.0) return s;
  return s / length;
}

}  // namespace KSVodoRoviv
