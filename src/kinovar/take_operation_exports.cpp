// Exports of the take operations: scrambling, cutting, resampling, reshaping,
// interpolation and the loop join.

#include "kinovar/export_arguments.h"
#include "kinovar/export_guard.h"
#include "kinovar/kinovar.h"
#include "kinovar/library_state.h"
#include "motiondata/frame_interpolation.h"
#include "motiondata/loop_join.h"
#include "motiondata/scrambler.h"
#include "motiondata/take_cut.h"
#include "motiondata/take_resample.h"

using namespace KSVodoRoviv;

extern "C" {

KINOVAR_API void MDEncrypt(MotionData* md) {
  GuardedCall("MDEncrypt", [&] {
    if (ArgumentGiven("MDEncrypt", md, "md")) ScrambleMotionData(Library().motion, md);
  });
}

KINOVAR_API void MDDecrypt(MotionData* md) {
  GuardedCall("MDDecrypt", [&] {
    if (ArgumentGiven("MDDecrypt", md, "md")) UnscrambleMotionData(Library().motion, md);
  });
}

// Only md is checked; the frequency reaches the worker as given, together with the export's name.
KINOVAR_API void SetFrequency(MotionData* md, double frequency) {
  GuardedCall("SetFrequency", [&] {
    if (ArgumentGiven("SetFrequency", md, "md")) {
      ResampleMotionData(Library().motion, md, frequency, "SetFrequency");
    }
  });
}

// Both frame numbers are passed on unchecked.
KINOVAR_API void CutMD(MotionData* md, int start_num, int end_num) {
  GuardedCall("CutMD", [&] {
    if (ArgumentGiven("CutMD", md, "md")) CutMotionData(Library().motion, md, start_num, end_num);
  });
}

KINOVAR_API void ReshapeMDMulti(MotionData* persons, uint32_t count, double frequency) {
  GuardedCall("ReshapeMDMulti", [&] {
    // Counts from 2^31 up read as negative and reshape nothing.
    const auto signedCount = static_cast<int32_t>(count);
    // Standing before the pointer check, this lets an empty set with null persons end silently.
    if (signedCount < 1) return;
    if (ArgumentGiven("ReshapeMDMulti", persons, "persons")) {
      ReshapeMotionSet(Library().motion, persons, signedCount, frequency, "ReshapeMDMulti");
    }
  });
}

// The source comes by value, so dst is the only pointer checked here. The worker gets no library
// state, and a and b are passed on as given.
KINOVAR_API void InterpolationFrameData(MotionData src, MotionData* dst, uint32_t a, uint32_t b) {
  GuardedCall("InterpolationFrameData", [&] {
    if (ArgumentGiven("InterpolationFrameData", dst, "dst")) {
      InterpolateFrames(src, dst, a, b, "InterpolationFrameData");
    }
  });
}

// Rotation and translation have separate frame counts, so the two can be joined over different
// lengths. Neither count is checked here.
KINOVAR_API void LastAndFirstFrameConnect(MotionData* md, int rotationFrames,
                                          int translationFrames) {
  GuardedCall("LastAndFirstFrameConnect", [&] {
    if (ArgumentGiven("LastAndFirstFrameConnect", md, "md")) {
      ConnectLastAndFirstFrame(Library().motion, md, rotationFrames, translationFrames);
    }
  });
}

}  // extern "C"
