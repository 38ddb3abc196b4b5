/*
 * Tests takes for values that are not finite and keeps copies of what a change in place may write,
 * so that it can be undone. The field groups are spelled out once, as templates that accept either
 * a frame or a saved state, and saving, restoring and testing are built from them. A backup has to
 * be taken before the change starts. Its later calls expect the same take, with its frame arrays
 * still holding as many frames as were saved.
 */
#include "motiondata/take_backup.h"

#include <cmath>
#include <cstring>

#include "motiondata/records.h"

namespace KSVodoRoviv {
namespace {

// Reads a member as a flat run of doubles, so Block must hold nothing else: a double[3] is 24
// bytes and gives three values. Whole frames go to the overloads further down, which overload
// resolution prefers to this template.
template <typename Block>
bool Finite(const Block& block) {
  const double* values = reinterpret_cast<const double*>(&block);
  for (std::size_t i = 0; i < sizeof block / sizeof(double); ++i) {
    if (!std::isfinite(values[i])) return false;
  }
  return true;
}

// The groups of fields that a change writes, each named once; the frames and
// the backup's states name them alike.
template <typename T>
bool PositionsFinite(const T& s) {
  return Finite(s.jointPos) && Finite(s.contactPoints) && Finite(s.rootVelocity);
}

template <typename T>
bool TurnsFinite(const T& s) {
  return Finite(s.segmentQuat);
}

template <typename T>
bool WristFinite(const T& s) {
  return Finite(s.wristPos);
}

template <typename T>
bool HandTurnsFinite(const T& s) {
  return Finite(s.jointQuat);
}

bool Finite(const BodyFrame& f) { return TurnsFinite(f) && PositionsFinite(f); }

bool Finite(const HandFrame& f) { return WristFinite(f) && HandTurnsFinite(f); }

bool Finite(const FaceFrame& f) { return Finite(f.weights); }

template <typename Frame>
bool FramesFinite(const Frame* frames, std::ptrdiff_t n) {
  if (frames == nullptr) return true;
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    if (!Finite(frames[i])) return false;
  }
  return true;
}

using BodyPositions = TakeBackup::BodyPositions;
using BodyTurns = TakeBackup::BodyTurns;
using HandPositions = TakeBackup::HandPositions;
using HandTurns = TakeBackup::HandTurns;
using FaceTurns = TakeBackup::FaceTurns;

// Both sides must have the same type T, so an array whose dimensions differ between a state and a
// frame fails to compile instead of being copied short.
template <typename T>
void CopyField(T& to, const T& from) {
  std::memcpy(&to, &from, sizeof(T));
}

// The kept fields, each group listed once: the states and the frames name them alike, so
// saving and restoring walk the same list in opposite directions.
template <typename To, typename From>
void CopyBodyPositions(To& to, const From& from) {
  CopyField(to.jointPos, from.jointPos);
  CopyField(to.contactPoints, from.contactPoints);
  CopyField(to.rootVelocity, from.rootVelocity);
}

template <typename To, typename From>
void CopyBodyTurns(To& to, const From& from) {
  CopyField(to.segmentQuat, from.segmentQuat);
  to.supportCode = from.supportCode;
  to.supportSubCode = from.supportSubCode;
}

template <typename To, typename From>
void CopyHandPositions(To& to, const From& from) {
  CopyField(to.wristPos, from.wristPos);
}

template <typename To, typename From>
void CopyHandTurns(To& to, const From& from) {
  CopyField(to.jointQuat, from.jointQuat);
}

template <typename To, typename From>
void CopyFaceTurns(To& to, const From& from) {
  CopyField(to.extraQuat, from.extraQuat);
}

// Saved without first zero-filling: a backup of a long take is large.
template <typename State, typename Frame, typename Copy>
void SaveAll(std::vector<State>& states, const Frame* frames, std::ptrdiff_t n, Copy copy) {
  // An absent part leaves states empty, which RestoreAll takes as nothing to put back and
  // EveryState as finite.
  if (frames == nullptr || n < 1) return;
  // The whole allocation happens here, so running out of memory shows while the backup is being
  // built, before the take is changed.
  states.reserve(static_cast<std::size_t>(n));
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    State& s = states.emplace_back();
    copy(s, frames[i]);
  }
}

// The bound is the number of saved states, not the take's present frame count. With no states the
// frames pointer is not touched, so it may be null.
template <typename State, typename Frame, typename Copy>
void RestoreAll(const std::vector<State>& states, Frame* frames, Copy copy) {
  for (std::size_t i = 0; i < states.size(); ++i) copy(frames[i], states[i]);
}

template <typename Frame, typename Test>
bool EveryFrame(const Frame* frames, std::ptrdiff_t n, Test test) {
  if (frames == nullptr) return true;
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    if (!test(frames[i])) return false;
  }
  return true;
}

template <typename State, typename Test>
bool EveryState(const std::vector<State>& states, Test test) {
  for (const State& s : states) {
    if (!test(s)) return false;
  }
  return true;
}

bool FixedPartFinite(const MotionData& md) {
  return std::isfinite(md.frequency) && Finite(md.bodyRefPos) && Finite(md.rightHandRefPos) &&
         Finite(md.leftHandRefPos);
}

}  // namespace

bool ValuesAreFinite(const MotionData& md) {
  const std::ptrdiff_t n = FrameCount(md);
  return FixedPartFinite(md) && FramesFinite(md.body, n) && FramesFinite(md.rightHand, n) &&
         FramesFinite(md.leftHand, n) && FramesFinite(md.face, n);
}

// The frame number is not checked here: for a take with any part it must lie from 0 to the frame
// count less one. An absent part passes.
bool FrameValuesAreFinite(const MotionData& md, std::ptrdiff_t frame) {
  const auto one = [frame](const auto* frames) {
    return frames == nullptr || Finite(frames[frame]);
  };
  return FixedPartFinite(md) && one(md.body) && one(md.rightHand) && one(md.leftHand) &&
         one(md.face);
}

void RequireFiniteResult(const MotionData& source, const MotionData& result) {
  // The result is scanned first, so a good one costs a single pass. A source that already held a
  // NaN or an infinity excuses the same in its result.
  if (!ValuesAreFinite(result) && ValuesAreFinite(source)) throw NonFiniteResult();
}

// The copy in fixed_ brings the take's frame pointers along with the fixed values. They are
// neither owned nor followed: the backup's own frame values live in the vectors.
TakeBackup::TakeBackup(const MotionData& md, TakeWrites writes) : writes_(writes), fixed_(md) {
  const std::ptrdiff_t n = FrameCount(md);
  const bool turns = writes == TakeWrites::Motion;
  SaveAll(bodyPositions_, md.body, n, CopyBodyPositions<BodyPositions, BodyFrame>);
  if (turns) SaveAll(bodyTurns_, md.body, n, CopyBodyTurns<BodyTurns, BodyFrame>);
  const HandFrame* hands[2] = {md.rightHand, md.leftHand};
  for (int s = 0; s < 2; ++s) {
    SaveAll(handPositions_[s], hands[s], n, CopyHandPositions<HandPositions, HandFrame>);
    if (turns) SaveAll(handTurns_[s], hands[s], n, CopyHandTurns<HandTurns, HandFrame>);
  }
  if (turns) SaveAll(faceTurns_, md.face, n, CopyFaceTurns<FaceTurns, FaceFrame>);
}

void TakeBackup::Restore(MotionData& md) const {
  RestoreAll(bodyPositions_, md.body, CopyBodyPositions<BodyFrame, BodyPositions>);
  // After a Positions backup the turn vectors are empty, so this call and the other turn calls
  // below do nothing.
  RestoreAll(bodyTurns_, md.body, CopyBodyTurns<BodyFrame, BodyTurns>);
  HandFrame* hands[2] = {md.rightHand, md.leftHand};
  for (int s = 0; s < 2; ++s) {
    RestoreAll(handPositions_[s], hands[s], CopyHandPositions<HandFrame, HandPositions>);
    RestoreAll(handTurns_[s], hands[s], CopyHandTurns<HandFrame, HandTurns>);
  }
  RestoreAll(faceTurns_, md.face, CopyFaceTurns<FaceFrame, FaceTurns>);
  // The fixed part's values, with the arrays the take has now: they are the ones it was saved
  // from, since a change in place keeps them.
  MotionData restored = fixed_;
  restored.body = md.body;
  restored.rightHand = md.rightHand;
  restored.leftHand = md.leftHand;
  restored.face = md.face;
  md = restored;
}

// Looks at the take as the change left it, and only at groups the change could write. Under
// Positions, a NaN that was already in an orientation therefore does not count against the change.
// Face weights belong to neither kind of backup and are not looked at.
bool TakeBackup::WrittenValuesFinite(const MotionData& md) const {
  const std::ptrdiff_t n = FrameCount(md);
  const bool turns = writes_ == TakeWrites::Motion;
  if (!FixedPartFinite(md) || !EveryFrame(md.body, n, PositionsFinite<BodyFrame>)) return false;
  if (turns && !EveryFrame(md.body, n, TurnsFinite<BodyFrame>)) return false;
  for (const HandFrame* hand : {md.rightHand, md.leftHand}) {
    if (!EveryFrame(hand, n, WristFinite<HandFrame>)) return false;
    if (turns && !EveryFrame(hand, n, HandTurnsFinite<HandFrame>)) return false;
  }
  return true;
}

// Rebuilds the answer for the old take from two sources: the saved states for what may have been
// overwritten, and md for the rest. For example, if a Positions change meets a take with a NaN in
// segmentQuat, the saved positions pass, but the scan of md at the end finds the NaN and the
// answer is false.
bool TakeBackup::HeldFiniteValues(const MotionData& md) const {
  const bool turns = writes_ == TakeWrites::Motion;
  if (!FixedPartFinite(fixed_) || !EveryState(bodyPositions_, PositionsFinite<BodyPositions>) ||
      !EveryState(bodyTurns_, TurnsFinite<BodyTurns>)) {
    return false;
  }
  for (int s = 0; s < 2; ++s) {
    if (!EveryState(handPositions_[s], WristFinite<HandPositions>) ||
        !EveryState(handTurns_[s], HandTurnsFinite<HandTurns>)) {
      return false;
    }
  }
  // What the change does not write is as it was.
  const std::ptrdiff_t n = FrameCount(md);
  if (!FramesFinite(md.face, n)) return false;
  // Under Motion the old orientations were tested above from the saved states; those in md may be
  // new by now and say nothing about the old take.
  if (turns) return true;
  if (!EveryFrame(md.body, n, TurnsFinite<BodyFrame>)) return false;
  for (const HandFrame* hand : {md.rightHand, md.leftHand}) {
    if (!EveryFrame(hand, n, HandTurnsFinite<HandFrame>)) return false;
  }
  return true;
}

}  // namespace KSVodoRoviv
