#pragma once

#include <array>

#include "math/mat_func.h"
#include "orvanta/frame_math.h"
#include "orvanta/outcome.h"
#include "orvanta/side.h"

// The all-VR calibration: a frame on the floor (origin P0, heading Q0 about z)
// fixed from two hand trackers, one of them, or the headset, and per device the
// heading it had at calibration.
namespace KSVodoRoviv::orvanta {

struct DeviceCalibration {
  MatFunc correction;  // 1 x 4 heading quaternion; empty until the device is first calibrated
  bool calibrated = false;
};

struct TrackerCalibration {
  bool secondOrientationPresent = false;  // as given to the last calibration
  DeviceCalibration device;
};

struct VrCalibration {
  std::array<TrackerCalibration, kSides.size()> trackers;  // by Side
  MatFunc rotation = IdentityQuaternionRow();              // Q0
  MatFunc origin = ZeroPositionRow();                      // P0, its z 0 after a calibration
  DeviceCalibration headset;
};

// One tracker's arrays; posB is an earlier position of the same tracker, quatB a
// second orientation that may be null.
struct TrackerInput {
  bool valid = false;
  const double* posA = nullptr;
  const double* posB = nullptr;
  const double* quatA = nullptr;
  const double* quatB = nullptr;
};

struct HeadsetInput {
  bool valid = false;
  const double* pos = nullptr;
  const double* quat = nullptr;
};

struct AllVrInput {
  std::array<TrackerInput, kSides.size()> trackers;  // by Side
  HeadsetInput headset;
  bool replaceOrigin = true;  // false: the new origin is added to the stored one
};

enum class VrDevice { RightTracker, LeftTracker, Headset };

// The arrays of one device's live pose, rewritten in place.
struct DeviceArrays {
  double* pos = nullptr;
  double* quat = nullptr;
};

// Done, or NullArray / NotFinite with the state as it was.
Outcome CalibrateAllVR(VrCalibration& state, const AllVrInput& input);

// The pose of a calibrated device in the calibrated frame, in place; Unchanged
// (nothing read) while the device is not calibrated.
Outcome TransformDevice(const VrCalibration& state, VrDevice device, DeviceArrays pose);

// The three transforms in one, in the order of VrDevice, each under its own
// flag and reading what the one before wrote; all or nothing.
Outcome GetAllVRCalibration(const VrCalibration& state,
                            const std::array<DeviceArrays, 3>& poses);  // by VrDevice

}  // namespace KSVodoRoviv::orvanta
