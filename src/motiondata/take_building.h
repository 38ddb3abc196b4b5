#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "kinovar/kinovar.h"
#include "motiondata/motion_data_state.h"
#include "motiondata/records.h"

namespace KSVodoRoviv {

// Which of the four parts (body, right hand, left hand, face) a take has.
using PartSet = std::array<bool, kPartCount>;

inline PartSet PartsOf(const MotionData& md) {
  return {md.body != nullptr, md.rightHand != nullptr, md.leftHand != nullptr, md.face != nullptr};
}

inline bool HasAnyPart(const MotionData& md) {
  return md.body != nullptr || md.rightHand != nullptr || md.leftHand != nullptr ||
         md.face != nullptr;
}

// Calls f on each of the four frame pointers of md, in part order.
template <typename MD, typename F>
void ForEachPart(MD& md, F&& f) {
  f(md.body);
  f(md.rightHand);
  f(md.leftHand);
  f(md.face);
}

// Calls f(dstPointer, srcPointer) for each part of two takes, in part order.
template <typename F>
void ForEachPartPair(MotionData& dst, const MotionData& src, F&& f) {
  f(dst.body, src.body);
  f(dst.rightHand, src.rightHand);
  f(dst.leftHand, src.leftHand);
  f(dst.face, src.face);
}

// Gives work an array of count zero frames for each part in parts, releasing
// what it held there. Throws std::bad_alloc when memory runs out.
void AllocateParts(MotionData& work, const PartSet& parts, std::ptrdiff_t count);

// Starts a working take with md's reference positions and frequency.
void CopyFixedPart(MotionData& work, const MotionData& md);

// Replaces dst by the take built in work: dst's old arrays are released and
// work is left empty. Nothing here can fail, so callers build everything first.
void InstallTake(MotionData& dst, MotionData& work);

// Takes the library builds for several persons; their arrays go with the set.
class WorkingSet {
 public:
  explicit WorkingSet(std::size_t count) : takes_(count) {}
  WorkingSet(const WorkingSet&) = delete;
  WorkingSet& operator=(const WorkingSet&) = delete;
  ~WorkingSet() {
    for (MotionData& take : takes_) FreeMotionData(&take);
  }
  std::span<MotionData> takes() { return takes_; }
  MotionData& operator[](std::size_t i) { return takes_[i]; }
  std::size_t size() const { return takes_.size(); }

 private:
  std::vector<MotionData> takes_;
};

}  // namespace KSVodoRoviv
