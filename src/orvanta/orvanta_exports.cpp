// The exported calls of orvanta: each guards its arguments, runs one worker on
// the process-wide calibration state and reports what the worker could not do.
#include <string_view>

#include "orvanta/double_hand_calibration.h"
#include "orvanta/hand_correction.h"
#include "orvanta/orvanta.h"
#include "orvanta/vr_calibration.h"
#include "platform/console.h"

namespace KSVodoRoviv::orvanta {
namespace {

// Built at load in this order, destroyed at unload in the reverse order.
VrCalibration gVrCalibration;
// Kept between calls: InitialDoubleCalibration sets it, GetDoubleHandCalibrationData reads it and
// the reset export clears it. Close does not touch it.
DoubleHandCalibration gDoubleHandCalibration;
// Starts as the identity for both hands, so finger data passed in before a calibration is turned
// by nothing.
HandCorrection gHandCorrection;

// Runs a worker; nothing it throws leaves the library.
template <typename Work>
Outcome Guarded(Work&& work) noexcept {
  // The catch-all is what makes noexcept hold: without it an exception such as std::bad_alloc
  // would end the host process instead of becoming Failed.
  try {
    return work();
  } catch (...) {
    return Outcome::Failed;
  }
}

// The line of a call without a result code.
void Report(std::string_view exportName, Outcome outcome) {
  // Unchanged and Refused are ordinary answers and print nothing, so a host may ask for
  // double-hand data before calibrating without filling the console. There is no default label; an
  // outcome not listed here would pass silently.
  switch (outcome) {
    case Outcome::Done:
    case Outcome::Unchanged:
    case Outcome::Refused:
      return;
    case Outcome::NullArray:
      platform::PrintError(exportName, "an array argument is null");
      return;
    case Outcome::NotFinite:
      platform::PrintError(exportName, "the result would not be finite");
      return;
    case Outcome::NotFiniteInput:
      platform::PrintError(exportName, "a position or orientation is not finite");
      return;
    case Outcome::Failed:
      platform::PrintError(exportName, "internal failure, nothing was changed");
      return;
  }
}

// Printing gets a try block of its own because Report runs outside Guarded and could throw as
// well, for instance while text is built. A line that cannot be printed is dropped, and the call
// still returns normally.
void RunAndReport(std::string_view exportName, auto&& work) noexcept {
  const Outcome outcome = Guarded(work);
  try {
    Report(exportName, outcome);
  } catch (...) {
  }
}

// A result code of its own; only the refusal of numbers that are not finite
// also prints its line.
bool CalibrateAllVRExport(std::string_view exportName, const AllVrInput& input) noexcept {
  // Done alone becomes true. The other outcomes all become false, so the caller cannot tell them
  // apart from the result.
  const Outcome outcome = Guarded([&] { return CalibrateAllVR(gVrCalibration, input); });
  if (outcome == Outcome::NotFiniteInput) {
    try {
      Report(exportName, outcome);
    } catch (...) {
    }
  }
  return outcome == Outcome::Done;
}

AllVrInput MakeAllVrInput(bool rValid, const double* rPosA, const double* rPosB,
                          const double* rQuatA, const double* rQuatB, bool lValid,
                          const double* lPosA, const double* lPosB, const double* lQuatA,
                          const double* lQuatB, bool hValid, const double* hPos,
                          const double* hQuat, bool replaceOrigin) {
  AllVrInput input;
  // The slot comes from Index, not from the order of the parameters, so right and left stay
  // correct whichever side Index puts first. Pointers are passed on without a null test, which
  // leaves that decision to the worker.
  input.trackers[Index(Side::Right)] = {rValid, rPosA, rPosB, rQuatA, rQuatB};
  input.trackers[Index(Side::Left)] = {lValid, lPosA, lPosB, lQuatA, lQuatB};
  input.headset = {hValid, hPos, hQuat};
  input.replaceOrigin = replaceOrigin;
  return input;
}

// The three device exports differ only in the VrDevice value and in the name printed with an
// error.
void TransformDeviceExport(std::string_view exportName, VrDevice device, double* pos,
                           double* quat) noexcept {
  RunAndReport(exportName, [&] { return TransformDevice(gVrCalibration, device, {pos, quat}); });
}

}  // namespace
}  // namespace KSVodoRoviv::orvanta

using namespace KSVodoRoviv::orvanta;

extern "C" {

ORVANTA_API bool InitialAllVRCalibration(bool rValid, const double rPosA[3], const double rPosB[3],
                                         const double rQuatA[4], const double rQuatB[4],
                                         bool lValid, const double lPosA[3], const double lPosB[3],
                                         const double lQuatA[4], const double lQuatB[4],
                                         bool hValid, const double hPos[3], const double hQuat[4]) {
  // Makes this call equal to InitialAllVRCalibrationV2 with replaceOrigin set to true.
  constexpr bool kReplaceOrigin = true;
  return CalibrateAllVRExport(
      "InitialAllVRCalibration",
      MakeAllVrInput(rValid, rPosA, rPosB, rQuatA, rQuatB, lValid, lPosA, lPosB, lQuatA, lQuatB,
                     hValid, hPos, hQuat, kReplaceOrigin));
}

ORVANTA_API bool InitialAllVRCalibrationV2(bool rValid, const double rPosA[3],
                                           const double rPosB[3], const double rQuatA[4],
                                           const double rQuatB[4], bool lValid,
                                           const double lPosA[3], const double lPosB[3],
                                           const double lQuatA[4], const double lQuatB[4],
                                           bool hValid, const double hPos[3], const double hQuat[4],
                                           bool replaceOrigin) {
  return CalibrateAllVRExport(
      "InitialAllVRCalibrationV2",
      MakeAllVrInput(rValid, rPosA, rPosB, rQuatA, rQuatB, lValid, lPosA, lPosB, lQuatA, lQuatB,
                     hValid, hPos, hQuat, replaceOrigin));
}

// The two unnamed pointers are never read. They hold their places in the argument list, so
// removing them would shift the later arguments of existing callers.
ORVANTA_API void GetAllVRCalibrationData(double rPos[3], double rQuat[4], const void* /*rUnused*/,
                                         double lPos[3], double lQuat[4], const void* /*lUnused*/,
                                         double hPos[3], double hQuat[4]) {
  RunAndReport("GetAllVRCalibrationData", [&] {
    // The pairs are matched by position, right, left, headset, and not through Index as in
    // MakeAllVrInput; their order must follow what the worker expects.
    return GetAllVRCalibration(gVrCalibration, {{{rPos, rQuat}, {lPos, lQuat}, {hPos, hQuat}}});
  });
}

ORVANTA_API void GetAllRTracker(double pos[3], double quat[4]) {
  TransformDeviceExport("GetAllRTracker", VrDevice::RightTracker, pos, quat);
}

ORVANTA_API void GetAllLTracker(double pos[3], double quat[4]) {
  TransformDeviceExport("GetAllLTracker", VrDevice::LeftTracker, pos, quat);
}

ORVANTA_API void GetAllVRGlasses(double pos[3], double quat[4]) {
  TransformDeviceExport("GetAllVRGlasses", VrDevice::Headset, pos, quat);
}

// Both do nothing; the all-VR calibration stands until the next one.
ORVANTA_API void GetAllGlove(void) {}
ORVANTA_API void ResetAllVRCalibration(void) {}

// The two orientations are not interchangeable, because the side's quarter turn is added to the
// yaw of qB. With an offset of 90 degrees, yaws of 30 and 10 give a correction of -70 degrees, but
// 10 and 30 give -110.
ORVANTA_API void InitialRHand(const double qA[4], const double qB[4]) {
  RunAndReport("InitialRHand", [&] { return CalibrateHand(gHandCorrection, Side::Right, qA, qB); });
}

ORVANTA_API void InitialLHand(const double qA[4], const double qB[4]) {
  RunAndReport("InitialLHand", [&] { return CalibrateHand(gHandCorrection, Side::Left, qA, qB); });
}

// Rewrites q in place, so each set of finger data must be passed once: with a correction of -70
// degrees a first call turns it by 70, and a second call on the same array by 70 more.
ORVANTA_API void GetCalculationDataRHand(double q[20][4]) {
  RunAndReport("GetCalculationDataRHand",
               [&] { return ApplyHandCorrection(gHandCorrection, Side::Right, q); });
}

ORVANTA_API void GetCalculationDataLHand(double q[20][4]) {
  RunAndReport("GetCalculationDataLHand",
               [&] { return ApplyHandCorrection(gHandCorrection, Side::Left, q); });
}

// Returns both hands to the identity correction and leaves the all-VR and double-hand calibrations
// in force. The library stays usable; a later InitialRHand or InitialLHand sets a correction
// again.
ORVANTA_API void Close(void) {
  RunAndReport("Close", [] {
    ResetHandCorrections(gHandCorrection);
    return Outcome::Done;
  });
}

// Prints nothing, so false is the only sign of failure, and it does not tell what became of an
// earlier calibration: points too close together switch it off, while a null array or a result
// that is not finite leaves it valid.
ORVANTA_API bool InitialDoubleCalibration(const double a[3], const double b[3]) {
  return Guarded([&] { return CalibrateDoubleHand(gDoubleHandCalibration, a, b); }) ==
         Outcome::Done;
}

// Both hands go through one call because they share one frame. While no calibration is valid, the
// arrays keep their contents and no line is printed, even if one of them is null, since validity
// is tested first.
ORVANTA_API void GetDoubleHandCalibrationData(double q1[20][4], double q2[20][4], double p1[3],
                                              double p2[3]) {
  RunAndReport("GetDoubleHandCalibrationData",
               [&] { return GetDoubleHandCalibration(gDoubleHandCalibration, q1, q2, p1, p2); });
}

ORVANTA_API void ResetDoubleHandCalibration(void) {
  RunAndReport("ResetDoubleHandCalibration", [] {
    // The qualified name picks the worker that takes the state, as this export has the same name.
    // The worker returns nothing, so the lambda supplies the Outcome that RunAndReport needs.
    KSVodoRoviv::orvanta::ResetDoubleHandCalibration(gDoubleHandCalibration);
    return Outcome::Done;
  });
}

}  // extern "C"
