#pragma once

#include <cstdint>

namespace KSVodoRoviv {

// The caller's coordinate convention. Internal axes are North-West-Up (X north,
// Y west, Z up), right-handed, T-pose facing west (+Y).
enum class CoordMode : int32_t {
  Internal = 0,  // values are in internal axes already
  LeftHandedYUp = 1,
  LeftHandedZUp = 2,
};

// Which swap-and-sign case of a mode applies, detected from the direction in
// which the caller's right foot points in T-pose.
enum class AxisCase : int32_t {
  FacingPlusX = 0,
  FacingMinusX = 1,
  FacingPlusY = 2,  // also the case of a new instance
  FacingMinusY = 3,
  FacingPlusZ = 4,
  FacingMinusZ = 5,
};

struct AxisConvention {
  int32_t coordMode = 0;  // any value; other than 1 and 2 converts like 0
  AxisCase axisCase = AxisCase::FacingPlusY;
};

// Refuses (false, axisCase untouched) a mode other than 0, 1 and 2.
bool DetectAxisCase(int32_t coordMode, const float (*body)[3], AxisCase* axisCase);

// Position rule: a signed permutation M of the caller's axes.
void ConvertPosition(const AxisConvention& convention, const float* src, double* dst);
// Quaternion rule (w first): the vector part becomes -M v where M mirrors, and
// stays M v where M is the identity.
void ConvertQuaternion(const AxisConvention& convention, const float* src, double* dst);

template <int N>
void ConvertPositions(const AxisConvention& convention, const float (&src)[N][3],
                      double (&dst)[N][3]) {
  for (int i = 0; i < N; ++i) ConvertPosition(convention, src[i], dst[i]);
}
template <int N>
void ConvertQuaternions(const AxisConvention& convention, const float (&src)[N][4],
                        double (&dst)[N][4]) {
  for (int i = 0; i < N; ++i) ConvertQuaternion(convention, src[i], dst[i]);
}

}  // namespace KSVodoRoviv
