#pragma once

#include <cmath>
#include <cstddef>

#include "kinovar/kinovar.h"

namespace KSVodoRoviv {

// Frame arrays inside records are the library's: they are allocated here,
// zero-filled, and released only by ReleaseFrames. A count of 0 still gives
// a valid (non-null) array, since an empty part still counts as present.
// Returns null when the memory cannot be had.
template <typename Frame>
Frame* AllocateFrames(std::ptrdiff_t count);

template <typename Frame>
void ReleaseFrames(Frame* frames);

// Deep copy: dst gets src's reference positions, frequency and frame count and
// arrays of its own for every part src has. Safe when dst is src or shares
// src's arrays (a by-value copy of it). Returns false, with dst as it was, when
// memory runs out.
bool CopyMotionData(MotionData* dst, const MotionData* src);

// Releases and nulls the four frame arrays; the fixed part stays.
void FreeMotionData(MotionData* rec);

// A frequency a take can be timed by: a positive, finite number of Hz.
inline bool IsUsableFrequency(double frequency) {
  return std::isfinite(frequency) && frequency > 0.0;
}

// Frames in each present part; a negative count reads as none.
inline std::ptrdiff_t FrameCount(const MotionData& md) {
  return md.frameCount > 0 ? md.frameCount : 0;
}

// The number of the take's last frame; -1 for a take without frames. A count
// taken from the caller's record may be anything, and one less than the lowest
// int would overflow.
inline int LastFrameIndex(const MotionData& md) {
  return md.frameCount > 0 ? md.frameCount - 1 : -1;
}

// A take the library builds for itself; its arrays go when it does.
class WorkingTake {
 public:
  WorkingTake() = default;
  WorkingTake(const WorkingTake&) = delete;
  WorkingTake& operator=(const WorkingTake&) = delete;
  ~WorkingTake() { FreeMotionData(&take_); }

  MotionData& get() { return take_; }
  const MotionData& get() const { return take_; }
  MotionData* operator->() { return &take_; }

 private:
  MotionData take_{};
};

}  // namespace KSVodoRoviv
