#include "motiondata/take_backup.h"

#include <cmath>
#include <cstring>

#include "motiondata/records.h"

namespace KSVodoRoviv {
namespace {

template <typename Block>
bool Finite(const Block& block) {
  const double* values = reinterpret_cast<const double*>(&block);
  for (std::size_t i = 0; i < sizeof block / sizeof(double); ++i) {
    if (!std::isfinite(values[i])) return false;
  }
  return true;
}

bool Finite(const BodyFrame& f) {
  return Finite(f.segmentQuat) && Finite(f.jointPos) && Finite(f.contactPoints) &&
         Finite(f.rootVelocity);
}

bool Finite(const HandFrame& f) { return Finite(f.wristPos) && Finite(f.jointQuat); }

bool Finite(const FaceFrame& f) { return Finite(f.weights); }

template <typename Frame>
bool FramesFinite(const Frame* frames, std::ptrdiff_t n) {
  if (frames == nullptr) return true;
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    if (!Finite(frames[i])) return false;
  }
  return true;
}

template <typename Frame>
void Save(std::vector<Frame>& saved, const Frame* frames, std::ptrdiff_t n) {
  if (frames != nullptr) saved.assign(frames, frames + n);
}

template <typename Frame>
void PutBack(const std::vector<Frame>& saved, Frame* frames) {
  if (!saved.empty()) std::memcpy(frames, saved.data(), saved.size() * sizeof(Frame));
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

bool FrameValuesAreFinite(const MotionData& md, std::ptrdiff_t frame) {
  const auto one = [frame](const auto* frames) {
    return frames == nullptr || Finite(frames[frame]);
  };
  return FixedPartFinite(md) && one(md.body) && one(md.rightHand) && one(md.leftHand) &&
         one(md.face);
}

void RequireFiniteResult(const MotionData& source, const MotionData& result) {
  if (ValuesAreFinite(source) && !ValuesAreFinite(result)) throw NonFiniteResult();
}

TakeBackup::TakeBackup(const MotionData& md) : fixed_(md) {
  const std::ptrdiff_t n = FrameCount(md);
  Save(body_, md.body, n);
  Save(rightHand_, md.rightHand, n);
  Save(leftHand_, md.leftHand, n);
  Save(face_, md.face, n);
}

void TakeBackup::Restore(MotionData& md) const {
  PutBack(body_, md.body);
  PutBack(rightHand_, md.rightHand);
  PutBack(leftHand_, md.leftHand);
  PutBack(face_, md.face);
  // The fixed part's values, with the arrays the take has now: they are the ones it was saved
  // from, since a change in place keeps them.
  MotionData restored = fixed_;
  restored.body = md.body;
  restored.rightHand = md.rightHand;
  restored.leftHand = md.leftHand;
  restored.face = md.face;
  md = restored;
}

}  // namespace KSVodoRoviv
