#include "orvanta/vr_calibration.h"

#include <cmath>
#include <span>

namespace KSVodoRoviv::orvanta {
namespace {

// Two trackers closer than this in both x and y give no direction (metres).
constexpr double kMinTrackerSpread = 0.001;
// A second orientation whose every component is smaller than this is absent.
constexpr double kAbsentBelow = 1e-8;
// The origin of a single-tracker frame lies this far beside the tracker (metres).
constexpr double kTrackerToOrigin = 0.2;
// The origin of a headset frame lies this far ahead of the headset (metres).
constexpr double kHeadsetToOrigin = 0.5;

struct TrackerSide {
  double originAlongX;  // from the tracker to the origin, along the frame's x axis
};
constexpr std::array<TrackerSide, kSides.size()> kTrackerSides{{
    {-kTrackerToOrigin},  // right hand: the body's middle lies to its left
    {kTrackerToOrigin},
}};

bool IsPresent(const double* quat) {
  if (quat == nullptr) return false;
  for (int i = 0; i < kQuaternionSize; ++i) {
    if (!(std::fabs(quat[i]) < kAbsentBelow)) return true;
  }
  return false;
}

bool HasNeededArrays(const AllVrInput& input) {
  const bool bothTrackers = input.trackers[0].valid && input.trackers[1].valid;
  for (const TrackerInput& t : input.trackers) {
    if (!t.valid) continue;
    if (t.posA == nullptr || t.quatA == nullptr) return false;
    if (!bothTrackers && t.posB == nullptr) return false;
  }
  const HeadsetInput& h = input.headset;
  return !h.valid || (h.pos != nullptr && h.quat != nullptr);
}

bool AllFinite(const double* values, int count) {
  for (int i = 0; i < count; ++i) {
    if (!std::isfinite(values[i])) return false;
  }
  return true;
}

// Every number that a valid device gives is finite: a NaN would otherwise pass
// the spread test of two trackers unnoticed, or reach the frame. The arrays
// are those HasNeededArrays asks for, and a second orientation when given.
bool HasFiniteInput(const AllVrInput& input) {
  const bool bothTrackers = input.trackers[0].valid && input.trackers[1].valid;
  for (const TrackerInput& t : input.trackers) {
    if (!t.valid) continue;
    if (!AllFinite(t.posA, kPositionSize) || !AllFinite(t.quatA, kQuaternionSize)) return false;
    if (!bothTrackers && !AllFinite(t.posB, kPositionSize)) return false;
    if (t.quatB != nullptr && !AllFinite(t.quatB, kQuaternionSize)) return false;
  }
  const HeadsetInput& h = input.headset;
  return !h.valid || (AllFinite(h.pos, kPositionSize) && AllFinite(h.quat, kQuaternionSize));
}

// The origin is kept on the floor whatever the devices' heights.
void KeepOnFloor(MatFunc& origin) {
  if (origin.hasElements()) origin[kZ] = 0.0;
}

// P0 := point, or P0 + point when the stored origin is kept.
void PlaceOrigin(VrCalibration& s, const MatFunc& point, bool replaceOrigin) {
  s.origin = replaceOrigin ? point : s.origin + point;
  KeepOnFloor(s.origin);
}

// P0 := device + offset, or (P0 + offset) + device when the stored origin is
// kept: the offset joins the stored origin first.
void PlaceOriginBeside(VrCalibration& s, const MatFunc& device, const MatFunc& offset,
                       bool replaceOrigin) {
  s.origin = replaceOrigin ? device + offset : (s.origin + offset) + device;
  KeepOnFloor(s.origin);
}

DeviceCalibration CalibratedAt(const double* quat) {
  return {HeadingQuaternion(QuaternionRow(quat)), true};
}

// The frame's x axis points from the left tracker to the right one.
void CalibrateFromBothTrackers(VrCalibration& s, const AllVrInput& input) {
  const TrackerInput& right = input.trackers[Index(Side::Right)];
  const TrackerInput& left = input.trackers[Index(Side::Left)];
  const MatFunc rightPos = PositionRow(right.posA), leftPos = PositionRow(left.posA);
  const MatFunc apart = rightPos - leftPos;
  const double dx = ElementOrNaN(apart, kX), dy = ElementOrNaN(apart, kY);
  if (!(std::fabs(dx) > kMinTrackerSpread || std::fabs(dy) > kMinTrackerSpread)) return;

  PlaceOrigin(s, (rightPos + leftPos) * 0.5, input.replaceOrigin);
  s.rotation = RotationAboutZ(std::atan2(dy, dx));
  for (Side side : kSides)
    s.trackers[Index(side)].device = CalibratedAt(input.trackers[Index(side)].quatA);
}

// The tracker's way from posB to posA is the frame's +y axis.
void CalibrateFromOneTracker(VrCalibration& s, Side side, const AllVrInput& input) {
  const TrackerInput& t = input.trackers[Index(side)];
  const MatFunc pos = PositionRow(t.posA);
  const MatFunc moved = pos - PositionRow(t.posB);
  s.rotation = RotationAboutZ(std::atan2(-ElementOrNaN(moved, kX), ElementOrNaN(moved, kY)));
  const double offset[kPositionSize] = {kTrackerSides[Index(side)].originAlongX, 0.0, 0.0};
  PlaceOriginBeside(s, pos, TurnedBy(MatFunc::Row(offset, kPositionSize), s.rotation),
                    input.replaceOrigin);
  s.trackers[Index(side)].device = CalibratedAt(t.quatA);
}

// The headset's heading is the frame's; the origin lies ahead of it on its +y axis.
void CalibrateFromHeadset(VrCalibration& s, const AllVrInput& input) {
  s.rotation = s.headset.correction;
  const double ahead[kPositionSize] = {0.0, kHeadsetToOrigin, 0.0};
  PlaceOriginBeside(s, PositionRow(input.headset.pos),
                    TurnedBy(MatFunc::Row(ahead, kPositionSize), s.rotation), input.replaceOrigin);
}

bool IsFinite(const VrCalibration& s) {
  const auto deviceFinite = [](const DeviceCalibration& d) {
    return !d.calibrated || IsWritable(d.correction, kQuaternionSize);
  };
  bool finite = IsWritable(s.rotation, kQuaternionSize) && IsWritable(s.origin, kPositionSize) &&
                deviceFinite(s.headset);
  for (const TrackerCalibration& t : s.trackers) finite = finite && deviceFinite(t.device);
  return finite;
}

const DeviceCalibration& Calibration(const VrCalibration& s, VrDevice device) {
  switch (device) {
    case VrDevice::RightTracker:
      return s.trackers[Index(Side::Right)].device;
    case VrDevice::LeftTracker:
      return s.trackers[Index(Side::Left)].device;
    case VrDevice::Headset:
      break;
  }
  return s.headset;
}

struct DeviceRequest {
  VrDevice device;
  DeviceArrays arrays;
};

// The values a call has written so far, held back until every result is
// known. Devices are transformed one after the other, so an array that two
// devices share is read as the device before left it.
class PendingWrites {
 public:
  void Read(const double* from, double* into, int n) const {
    for (int i = 0; i < n; ++i) into[i] = Current(from + i);
  }
  // False, with nothing held, when the values do not fit.
  bool Write(double* to, const MatFunc& values, int n) {
    if (n < 0 || writes_.size() - size_ < static_cast<std::size_t>(n)) return false;
    for (int i = 0; i < n; ++i) writes_[size_++] = {to + i, values[i]};
    return true;
  }
  void Commit() const {
    for (std::size_t i = 0; i < size_; ++i) *writes_[i].to = writes_[i].value;
  }

 private:
  struct Value {
    double* to = nullptr;
    double value = 0.0;
  };
  double Current(const double* at) const {
    for (std::size_t i = size_; i-- > 0;) {
      if (writes_[i].to == at) return writes_[i].value;
    }
    return *at;
  }
  // Room for the poses of all three devices.
  std::array<Value, 3 * (kPositionSize + kQuaternionSize)> writes_{};
  std::size_t size_ = 0;
};

// All requested devices or none: a null array or a result that is not finite
// leaves every array as it was.
Outcome TransformDevices(const VrCalibration& s, std::span<const DeviceRequest> requests) {
  bool anyCalibrated = false;
  for (const DeviceRequest& r : requests) {
    if (!Calibration(s, r.device).calibrated) continue;
    anyCalibrated = true;
    if (r.arrays.pos == nullptr || r.arrays.quat == nullptr) return Outcome::NullArray;
  }
  if (!anyCalibrated) return Outcome::Unchanged;

  PendingWrites pending;
  for (const DeviceRequest& r : requests) {
    const DeviceCalibration& d = Calibration(s, r.device);
    if (!d.calibrated) continue;
    double pos[kPositionSize], quat[kQuaternionSize];
    pending.Read(r.arrays.pos, pos, kPositionSize);
    pending.Read(r.arrays.quat, quat, kQuaternionSize);
    const MatFunc framedPos = IntoFrame(PositionRow(pos), s.origin, s.rotation);
    const MatFunc framedQuat = TurnedBackBy(QuaternionRow(quat), d.correction);
    if (!IsWritable(framedPos, kPositionSize) || !IsWritable(framedQuat, kQuaternionSize))
      return Outcome::NotFinite;
    if (!pending.Write(r.arrays.pos, framedPos, kPositionSize) ||
        !pending.Write(r.arrays.quat, framedQuat, kQuaternionSize))
      return Outcome::Failed;
  }
  pending.Commit();
  return Outcome::Done;
}

}  // namespace

Outcome CalibrateAllVR(VrCalibration& state, const AllVrInput& input) {
  if (!HasNeededArrays(input)) return Outcome::NullArray;
  if (!HasFiniteInput(input)) return Outcome::NotFiniteInput;

  // Worked on a copy, so that a refused calibration leaves the state as it was.
  VrCalibration next = state;
  for (Side side : kSides)
    next.trackers[Index(side)].secondOrientationPresent =
        IsPresent(input.trackers[Index(side)].quatB);
  next.headset.calibrated = input.headset.valid;
  if (input.headset.valid)
    next.headset.correction = HeadingQuaternion(QuaternionRow(input.headset.quat));
  for (TrackerCalibration& t : next.trackers) t.device.calibrated = false;

  const bool rightValid = input.trackers[Index(Side::Right)].valid;
  const bool leftValid = input.trackers[Index(Side::Left)].valid;
  if (rightValid && leftValid) {
    CalibrateFromBothTrackers(next, input);
  } else if (rightValid) {
    CalibrateFromOneTracker(next, Side::Right, input);
  } else if (leftValid) {
    CalibrateFromOneTracker(next, Side::Left, input);
  }

  // With no second orientation given, the headset sets the frame, over
  // whatever the trackers set.
  bool anySecondOrientation = false;
  for (const TrackerCalibration& t : next.trackers)
    anySecondOrientation = anySecondOrientation || t.secondOrientationPresent;
  if (!anySecondOrientation && next.headset.calibrated) CalibrateFromHeadset(next, input);

  if (!IsFinite(next)) return Outcome::NotFinite;
  state = std::move(next);
  return Outcome::Done;
}

Outcome TransformDevice(const VrCalibration& state, VrDevice device, DeviceArrays pose) {
  const DeviceRequest request{device, pose};
  return TransformDevices(state, std::span(&request, 1));
}

Outcome GetAllVRCalibration(const VrCalibration& state, const std::array<DeviceArrays, 3>& poses) {
  const std::array<DeviceRequest, 3> requests{{
      {VrDevice::RightTracker, poses[0]},
      {VrDevice::LeftTracker, poses[1]},
      {VrDevice::Headset, poses[2]},
  }};
  return TransformDevices(state, requests);
}

}  // namespace KSVodoRoviv::orvanta
