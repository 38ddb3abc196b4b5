// Exports of the reconstruction and retargeting pipelines, the contact labelling and the arm
// adjustment. Each checks its pointers, then hands the work to one worker.

#include "kinovar/export_arguments.h"
#include "kinovar/export_guard.h"
#include "kinovar/kinovar.h"
#include "kinovar/library_state.h"
#include "reconstruction/arm_adjustment.h"
#include "reconstruction/pipelines.h"
#include "reconstruction/support_codes.h"

using namespace KSVodoRoviv;
namespace rc = KSVodoRoviv::reconstruction;

namespace {

// The target skeletons become the take's reference pose: all three must be
// given and finite.
bool UsableTargets(const char* exportName, const double (*body)[3], const double (*right)[3],
                   const double (*left)[3]) {
  // The null checks must come first, because the finite checks read through the pointers. Each
  // table is scanned as one flat run: 23 rows of 3 make 69 doubles for the body, and 20 rows of 3
  // make 60 for each hand. The pointers carry no row count, so the caller must supply tables of
  // exactly these shapes or larger.
  return ArgumentsGiven(exportName, {{body, "body"}, {right, "rightHand"}, {left, "leftHand"}}) &&
         FiniteArgument(exportName, &body[0][0], 23 * 3, "body") &&
         FiniteArgument(exportName, &right[0][0], 20 * 3, "rightHand") &&
         FiniteArgument(exportName, &left[0][0], 20 * 3, "leftHand");
}

}  // namespace

extern "C" {

KINOVAR_API void DataRebuild(MotionData* md) {
  GuardedCall("DataRebuild", [&] {
    if (!ArgumentGiven("DataRebuild", md, "md")) return;
    rc::RebuildAll(Library().motion, *md);
  });
}

// The parameters come by value and are passed on without a check here; only md can cause a
// refusal.
KINOVAR_API void DataRebuildWithParam(MotionData* md, RebuildParam param) {
  GuardedCall("DataRebuildWithParam", [&] {
    if (!ArgumentGiven("DataRebuildWithParam", md, "md")) return;
    rc::RebuildWithParam(Library().motion, *md, param);
  });
}

KINOVAR_API void DataRedirect(MotionData* md, double body[23][3], double rightHand[20][3],
                              double leftHand[20][3]) {
  GuardedCall("DataRedirect", [&] {
    // A null md ends the test at once, so the target tables are examined only when there is a take
    // to retarget.
    if (!ArgumentGiven("DataRedirect", md, "md") ||
        !UsableTargets("DataRedirect", body, rightHand, leftHand)) {
      return;
    }
    rc::RedirectMotion(Library().motion, *md, {body, rightHand, leftHand});
  });
}

// Of param, only the first two numbers of referenceRoot are checked for being finite. A NaN
// elsewhere in it does not refuse the call here.
KINOVAR_API void DataRedirectWithParam(MotionData* md, double body[23][3], double rightHand[20][3],
                                       double leftHand[20][3], RedirectParam param) {
  GuardedCall("DataRedirectWithParam", [&] {
    // Only x and y of the reference root place the range.
    if (!ArgumentGiven("DataRedirectWithParam", md, "md") ||
        !UsableTargets("DataRedirectWithParam", body, rightHand, leftHand) ||
        !FiniteArgument("DataRedirectWithParam", param.referenceRoot, 2, "referenceRoot")) {
      return;
    }
    rc::RedirectMotionWithParam(Library().motion, *md, {body, rightHand, leftHand}, param);
  });
}

// This drive, MotionFIKDrive and FootFallRebuild work on the take alone and are not given the
// shared motion state, unlike the rebuild and redirect exports.
KINOVAR_API void MotionDrive(MotionData* md) {
  GuardedCall("MotionDrive", [&] {
    if (!ArgumentGiven("MotionDrive", md, "md")) return;
    rc::DriveMotion(*md);
  });
}

KINOVAR_API void MotionFIKDrive(MotionData* md) {
  GuardedCall("MotionFIKDrive", [&] {
    if (!ArgumentGiven("MotionFIKDrive", md, "md")) return;
    rc::FootIkDrive(*md);
  });
}

KINOVAR_API void FootFallRebuild(MotionData* md) {
  GuardedCall("FootFallRebuild", [&] {
    if (!ArgumentGiven("FootFallRebuild", md, "md")) return;
    rc::FootFallRebuildSequence(*md);
  });
}

// The flags parameter is a plain pointer despite the 5, so the caller must provide room for five
// bytes. The frame number is passed on unchecked.
KINOVAR_API void GetFlag_zupt(MotionData* md, int frame, uint8_t flags[5]) {
  GuardedCall("GetFlag_zupt", [&] {
    if (!ArgumentsGiven("GetFlag_zupt", {{md, "md"}, {flags, "flags"}})) return;
    rc::DecodeZuptFlags(*md, frame, flags);
  });
}

KINOVAR_API void Zupt_SemiAuto(MotionData* md, int start, uint8_t* flags0, uint8_t* flags1,
                               uint8_t* flags2, uint8_t* flags3, uint8_t* flags4, int count) {
  GuardedCall("Zupt_SemiAuto", [&] {
    if (!ArgumentGiven("Zupt_SemiAuto", md, "md")) return;
    // Comes after the md check but before the array checks: a count of 0 with null arrays ends
    // silently, while a null md is still reported.
    if (count < 1) return;
    const uint8_t* arrays[] = {flags0, flags1, flags2, flags3, flags4};
    for (const uint8_t* flags : arrays) {
      // The first null array ends the call, and the shared label does not tell which of the five
      // it was. Nothing has been applied by then, since the worker runs only after the loop.
      if (!ArgumentGiven("Zupt_SemiAuto", flags, "a flag array")) return;
    }
    // The position in this list is what tells the worker which array is which, so keep the order 0
    // to 4.
    rc::ApplyZuptFlags(*md, start, {flags0, flags1, flags2, flags3, flags4}, count);
  });
}

// The frame and both codes are passed on as given; only md is checked here.
KINOVAR_API void Zuptdata_SemiAuto(MotionData* md, int frame, uint32_t code, uint32_t subCode,
                                   uint8_t airborne) {
  GuardedCall("Zuptdata_SemiAuto", [&] {
    if (!ArgumentGiven("Zuptdata_SemiAuto", md, "md")) return;
    rc::SetFrameSupport(*md, frame, code, subCode, airborne);
  });
}

KINOVAR_API void AdjustArmsQuatForModel(MotionData* md, double angle) {
  GuardedCall("AdjustArmsQuatForModel", [&] {
    // The angle is passed by address as an array of one, so that the array check can refuse NaN
    // and infinity before the arms are touched.
    if (!ArgumentGiven("AdjustArmsQuatForModel", md, "md") ||
        !FiniteArgument("AdjustArmsQuatForModel", &angle, 1, "angle")) {
      return;
    }
    rc::AdjustArmsForModel(*md, angle);
  });
}

}  // extern "C"
