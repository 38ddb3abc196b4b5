#pragma once

namespace KSVodoRoviv::orvanta {

// What a calibration or a getter did. Anything but Done leaves the caller's
// arrays as they were; only Refused changes library state (it marks a
// calibration not valid).
enum class Outcome {
  Done,
  Unchanged,       // nothing to do: the device or calibration is not set
  Refused,         // the input cannot define a frame
  NullArray,       // an array the call needs is null
  NotFinite,       // the result would hold NaN or infinity
  NotFiniteInput,  // a number the call would use is NaN or infinite
  Failed,          // an internal failure such as exhausted memory
};

}  // namespace KSVodoRoviv::orvanta
