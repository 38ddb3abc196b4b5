// Exports of the pose and key-pose edits. Each checks its pointers and numbers,
// then hands the work to one worker.

#include "kinovar/export_arguments.h"
#include "kinovar/export_guard.h"
#include "kinovar/kinovar.h"
#include "kinovar/library_state.h"
#include "poseedit/multi_frame_key_pose.h"
#include "poseedit/single_frame_pose.h"

using namespace KSVodoRoviv;
namespace pe = KSVodoRoviv::poseedit;

namespace {

// The order matters: the finite checks read three doubles through each pointer, so the null check
// must stop the chain first. One NaN or infinity in either triple refuses the whole edit.
bool ValidEdit(const char* exportName, const double move[3], const double turn[3]) {
  return ArgumentsGiven(exportName, {{move, "move"}, {turn, "turn"}}) &&
         FiniteArgument(exportName, move, 3, "move") && FiniteArgument(exportName, turn, 3, "turn");
}

// Reads through both pointers without a check, so call it only after ValidEdit has returned true.
pe::PoseEdit EditOf(uint32_t mode, uint32_t joint, const double move[3], const double turn[3]) {
  return {mode, joint, LoadVec3(move), LoadVec3(turn)};
}

}  // namespace

extern "C" {

KINOVAR_API void SingleframePose(MotionData* md, uint32_t mode, uint32_t frame, uint32_t joint,
                                 double move[3], double turn[3], uint8_t reseed) {
  constexpr const char* kName = "SingleframePose";
  GuardedCall(kName, [&] {
    // Mode, frame and joint are not checked here and reach the worker as given.
    if (!ArgumentGiven(kName, md, "md") || !ValidEdit(kName, move, turn)) return;
    // This edit also gets the pose angles kept in the library state, which live on between calls;
    // the two key-pose edits get no library state. Any non-zero reseed byte counts as true.
    pe::EditSingleFramePose(*md, Library().motion.poseAngles, frame,
                            EditOf(mode, joint, move, turn), reseed != 0);
  });
}

KINOVAR_API void SingleframeKeyPose(MotionData* src, MotionData* dst, uint32_t mode, uint32_t frame,
                                    uint32_t joint, double move[3], double turn[3]) {
  constexpr const char* kName = "SingleframeKeyPose";
  GuardedCall(kName, [&] {
    if (!ArgumentsGiven(kName, {{src, "src"}, {dst, "dst"}}) || !ValidEdit(kName, move, turn)) {
      return;
    }
    pe::EditSingleFrameKeyPose(*src, *dst, frame, EditOf(mode, joint, move, turn));
  });
}

// The unnamed byte must keep its place in the list, because callers pass arguments by position and
// carryRoot follows it.
KINOVAR_API void MultiframeKeyPose(MotionData* src, MotionData* dst, uint32_t mode, int keys[5],
                                   uint32_t joint, double move[3], double turn[3],
                                   uint8_t /*option: has no effect*/, uint8_t carryRoot) {
  constexpr const char* kName = "MultiframeKeyPose";
  GuardedCall(kName, [&] {
    if (!ArgumentsGiven(kName, {{src, "src"}, {dst, "dst"}, {keys, "keys"}}) ||
        !ValidEdit(kName, move, turn)) {
      return;
    }
    // The parameter keys is really a pointer, so the caller must supply five readable ints. They
    // are copied in order into the fixed-size array that the worker takes.
    const int32_t frames[pe::kKeyPoseEntryCount] = {keys[0], keys[1], keys[2], keys[3], keys[4]};
    pe::EditMultiFrameKeyPose(*src, *dst, EditOf(mode, joint, move, turn), frames, carryRoot != 0);
  });
}

}  // extern "C"
