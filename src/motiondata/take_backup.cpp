#include "reconstruction/take_backup.h"

#include <cstring>

namespace KSVodoRoviv::reconstruction {
namespace {

template <typename T>
void CopyField(T& to, const T& from) {
  std::memcpy(&to, &from, sizeof(T));
}

// The saved fields of each part, listed once: the states and the frames name them alike, so
// saving and restoring walk the same list in opposite directions.
template <typename To, typename From>
void CopyBodyFields(To& to, const From& from) {
  CopyField(to.segmentQuat, from.segmentQuat);
  CopyField(to.jointPos, from.jointPos);
  CopyField(to.contactPoints, from.contactPoints);
  CopyField(to.rootVelocity, from.rootVelocity);
  to.supportCode = from.supportCode;
  to.supportSubCode = from.supportSubCode;
}

template <typename To, typename From>
void CopyHandFields(To& to, const From& from) {
  CopyField(to.wristPos, from.wristPos);
  CopyField(to.jointQuat, from.jointQuat);
}

template <typename To, typename From>
void CopyFaceFields(To& to, const From& from) {
  CopyField(to.extraQuat, from.extraQuat);
}

template <typename State, typename Frame, typename Copy>
void SaveAll(std::vector<State>& states, const Frame* frames, int n, Copy copy) {
  if (frames == nullptr || n < 1) return;
  states.resize(n);
  for (int i = 0; i < n; ++i) copy(states[i], frames[i]);
}

template <typename State, typename Frame, typename Copy>
void RestoreAll(const std::vector<State>& states, Frame* frames, Copy copy) {
  for (size_t i = 0; i < states.size(); ++i) copy(frames[i], states[i]);
}

}  // namespace

TakeBackup::TakeBackup(const MotionData& md) {
  const int n = md.frameCount;
  SaveAll(body_, md.body, n, CopyBodyFields<BodyState, BodyFrame>);
  SaveAll(rightHand_, md.rightHand, n, CopyHandFields<HandState, HandFrame>);
  SaveAll(leftHand_, md.leftHand, n, CopyHandFields<HandState, HandFrame>);
  SaveAll(face_, md.face, n, CopyFaceFields<FaceState, FaceFrame>);
}

void TakeBackup::Restore(MotionData& md) const {
  RestoreAll(body_, md.body, CopyBodyFields<BodyFrame, BodyState>);
  RestoreAll(rightHand_, md.rightHand, CopyHandFields<HandFrame, HandState>);
  RestoreAll(leftHand_, md.leftHand, CopyHandFields<HandFrame, HandState>);
  RestoreAll(face_, md.face, CopyFaceFields<FaceFrame, FaceState>);
}

}  // namespace KSVodoRoviv::reconstruction
