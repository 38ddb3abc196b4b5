#include "motiondata/records.h"

#include <cstdlib>
#include <cstring>

namespace KSVodoRoviv {

template <typename Frame>
Frame* AllocateFrames(std::ptrdiff_t count) {
  const std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 1;
  // calloc checks n * size for overflow and hands out zero pages cheaply.
  return static_cast<Frame*>(std::calloc(n, sizeof(Frame)));
}

template <typename Frame>
void ReleaseFrames(Frame* frames) {
  std::free(frames);
}

template BodyFrame* AllocateFrames<BodyFrame>(std::ptrdiff_t);
template HandFrame* AllocateFrames<HandFrame>(std::ptrdiff_t);
template FaceFrame* AllocateFrames<FaceFrame>(std::ptrdiff_t);
template void ReleaseFrames<BodyFrame>(BodyFrame*);
template void ReleaseFrames<HandFrame>(HandFrame*);
template void ReleaseFrames<FaceFrame>(FaceFrame*);

namespace {

template <typename Frame>
bool Duplicate(const Frame* source, std::ptrdiff_t count, Frame*& out) {
  if (source == nullptr) return true;
  out = AllocateFrames<Frame>(count);
  if (out == nullptr) return false;
  if (count > 0) std::memcpy(out, source, static_cast<std::size_t>(count) * sizeof(Frame));
  return true;
}

}  // namespace

bool CopyMotionData(MotionData* dst, const MotionData* src) {
  if (dst == nullptr || src == nullptr) return false;
  // The new arrays are complete before anything of dst is released, so dst may
  // be src itself, or share its arrays, and a failure leaves dst untouched.
  MotionData copy = *src;
  copy.body = nullptr;
  copy.rightHand = nullptr;
  copy.leftHand = nullptr;
  copy.face = nullptr;
  const std::ptrdiff_t count = FrameCount(*src);
  const bool ok =
      Duplicate(src->body, count, copy.body) && Duplicate(src->rightHand, count, copy.rightHand) &&
      Duplicate(src->leftHand, count, copy.leftHand) && Duplicate(src->face, count, copy.face);
  if (!ok) {
    FreeMotionData(&copy);
    return false;
  }
  FreeMotionData(dst);
  *dst = copy;
  return true;
}

void FreeMotionData(MotionData* rec) {
  if (rec == nullptr) return;
  ReleaseFrames(rec->body);
  ReleaseFrames(rec->rightHand);
  ReleaseFrames(rec->leftHand);
  ReleaseFrames(rec->face);
  rec->body = nullptr;
  rec->rightHand = nullptr;
  rec->leftHand = nullptr;
  rec->face = nullptr;
}

}  // namespace KSVodoRoviv
