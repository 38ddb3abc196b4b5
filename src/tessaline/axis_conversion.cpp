#include "tessaline/axis_conversion.h"

#include <cmath>

#include "math/skeleton_tables.h"

namespace KSVodoRoviv {

namespace {

// out[i] = sign[i] * in[from[i]]; quaternionSign is -1 for the mirroring
// cases (every M here has determinant -1) and +1 for the identity.
struct SignedPermutation {
  int from[3];
  int sign[3];
  int quaternionSign;
};

constexpr SignedPermutation kIdentity{{0, 1, 2}, {1, 1, 1}, 1};

// Rows by axis case 0..5.
constexpr SignedPermutation kYUpCases[6] = {
    {{2, 0, 1}, {-1, 1, 1}, -1},  // facing +x: (-z, x, y)
    {{2, 0, 1}, {1, -1, 1}, -1},  // facing -x: (z, -x, y)
    kIdentity,                    // never detected for this mode
    kIdentity,
    {{0, 2, 1}, {1, 1, 1}, -1},    // facing +z: (x, z, y)
    {{0, 2, 1}, {-1, -1, 1}, -1},  // facing -z: (-x, -z, y)
};
constexpr SignedPermutation kZUpCases[6] = {
    {{1, 0, 2}, {1, 1, 1}, -1},    // facing +x: (y, x, z)
    {{1, 0, 2}, {-1, -1, 1}, -1},  // facing -x: (-y, -x, z)
    {{0, 1, 2}, {-1, 1, 1}, -1},   // facing +y: (-x, y, z)
    {{0, 1, 2}, {1, -1, 1}, -1},   // facing -y: (x, -y, z)
    kIdentity,                     // never detected for this mode
    kIdentity,
};

const SignedPermutation& PermutationOf(const AxisConvention& convention) {
  const int axisCase = static_cast<int>(convention.axisCase);
  if (axisCase < 0 || axisCase > 5) return kIdentity;
  switch (static_cast<CoordMode>(convention.coordMode)) {
    case CoordMode::LeftHandedYUp:
      return kYUpCases[axisCase];
    case CoordMode::LeftHandedZUp:
      return kZUpCases[axisCase];
    default:
      return kIdentity;
  }
}

// The case along the larger horizontal component of foot-to-toe; ties go to
// the second axis, and a non-positive component to its minus case.
AxisCase CaseFromFoot(float dFirst, float dSecond, AxisCase plusFirst, AxisCase minusFirst,
                      AxisCase plusSecond, AxisCase minusSecond) {
  if (std::fabs(dFirst) > std::fabs(dSecond)) return dFirst > 0.0f ? plusFirst : minusFirst;
  return dSecond > 0.0f ? plusSecond : minusSecond;
}

}  // namespace

bool DetectAxisCase(int32_t coordMode, const float (*body)[3], AxisCase* axisCase) {
  const float* foot = body[Index(Joint::RightFoot)];
  const float* toe = body[Index(Joint::RightToe)];
  const float dx = toe[0] - foot[0];
  const float dy = toe[1] - foot[1];
  const float dz = toe[2] - foot[2];
  switch (static_cast<CoordMode>(coordMode)) {
    case CoordMode::Internal:
      *axisCase = AxisCase::FacingPlusY;
      return true;
    case CoordMode::LeftHandedZUp:
      *axisCase = CaseFromFoot(dx, dy, AxisCase::FacingPlusX, AxisCase::FacingMinusX,
                               AxisCase::FacingPlusY, AxisCase::FacingMinusY);
      return true;
    case CoordMode::LeftHandedYUp:
      *axisCase = CaseFromFoot(dx, dz, AxisCase::FacingPlusX, AxisCase::FacingMinusX,
                               AxisCase::FacingPlusZ, AxisCase::FacingMinusZ);
      return true;
  }
  return false;
}

void ConvertPosition(const AxisConvention& convention, const float* src, double* dst) {
  const SignedPermutation& m = PermutationOf(convention);
  for (int i = 0; i < 3; ++i) dst[i] = m.sign[i] * static_cast<double>(src[m.from[i]]);
}

void ConvertQuaternion(const AxisConvention& convention, const float* src, double* dst) {
  const SignedPermutation& m = PermutationOf(convention);
  dst[0] = src[0];
  for (int i = 0; i < 3; ++i) {
    dst[1 + i] = m.quaternionSign * m.sign[i] * static_cast<double>(src[1 + m.from[i]]);
  }
}

}  // namespace KSVodoRoviv
