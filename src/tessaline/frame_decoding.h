#pragma once

#include "tessaline/axis_conversion.h"
#include "tessaline/frame_records.h"

namespace KSVodoRoviv {

// The caller's records into internal axes: positions by the position rule,
// quaternions by the quaternion rule, whole-number face values truncated.
void DecodeMocapFrame(const MocapFrame& in, const AxisConvention& convention, DecodedFrame& out);
void DecodeMocapFramePlus(const MocapFramePlus& in, const AxisConvention& convention,
                          ModelFrame& out);

}  // namespace KSVodoRoviv
