/*
 * Copies selected per-frame fields of a motion record and later writes them back over the same
 * frames. The constructor fills one state vector each for the body, the two hands and the face,
 * and Restore walks those vectors in the opposite direction. Fields that are not copied keep
 * whatever value they have when Restore runs.
 */
#include "reconstruction/take_backup.h"

#include <cstring>

namespace KSVodoRoviv::reconstruction {
namespace {

template <typename State, typename Frame, typename Save>
void SaveAll(std::vector<State>& states, const Frame* frames, int n, Save save) {
  // A part without frames leaves its vector empty, so Restore's loop for it runs zero times and
  // its null pointer is not indexed.
  if (frames == nullptr || n < 1) return;
  states.resize(n);
  for (int i = 0; i < n; ++i) save(states[i], frames[i]);
}

template <typename T>
void CopyField(T& dst, const T& src) {
  // Array members cannot be assigned; T is deduced as the whole array type, so sizeof covers every
  // element.
  std::memcpy(&dst, &src, sizeof(T));
}

}  // namespace

TakeBackup::TakeBackup(const MotionData& md) {
  const int n = md.frameCount;
  SaveAll(body_, md.body, n, [](BodyState& s, const BodyFrame& f) {
    CopyField(s.segmentQuat, f.segmentQuat);
    CopyField(s.jointPos, f.jointPos);
    CopyField(s.contactPoints, f.contactPoints);
    CopyField(s.rootVelocity, f.rootVelocity);
    s.supportCode = f.supportCode;
    s.supportSubCode = f.supportSubCode;
  });
  const auto saveHand = [](HandState& s, const HandFrame& f) {
    CopyField(s.wristPos, f.wristPos);
    CopyField(s.jointQuat, f.jointQuat);
  };
  SaveAll(rightHand_, md.rightHand, n, saveHand);
  SaveAll(leftHand_, md.leftHand, n, saveHand);
  SaveAll(face_, md.face, n,
          [](FaceState& s, const FaceFrame& f) { CopyField(s.extraQuat, f.extraQuat); });
}

void TakeBackup::Restore(MotionData& md) const {
  // The saved length sets the bounds, not md.frameCount: md must still hold at least that many
  // frames.
  for (size_t i = 0; i < body_.size(); ++i) {
    const BodyState& s = body_[i];
    BodyFrame& f = md.body[i];
    CopyField(f.segmentQuat, s.segmentQuat);
    CopyField(f.jointPos, s.jointPos);
    CopyField(f.contactPoints, s.contactPoints);
    CopyField(f.rootVelocity, s.rootVelocity);
    f.supportCode = s.supportCode;
    f.supportSubCode = s.supportSubCode;
  }
  const auto restoreHands = [](const std::vector<HandState>& states, HandFrame* frames) {
    for (size_t i = 0; i < states.size(); ++i) {
      CopyField(frames[i].wristPos, states[i].wristPos);
      CopyField(frames[i].jointQuat, states[i].jointQuat);
    }
  };
  restoreHands(rightHand_, md.rightHand);
  restoreHands(leftHand_, md.leftHand);
  for (size_t i = 0; i < face_.size(); ++i) CopyField(md.face[i].extraQuat, face_[i].extraQuat);
}

}  // namespace KSVodoRoviv::reconstruction
