#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "tessaline/frame_records.h"

namespace KSVodoRoviv {

// The newest single-actor frames, numbered from 1 as they are fed, so that a
// sender woken late still sends every frame rather than only the newest.
//
// Each frame has a slot with its own lock. The feeding thread fills the slot
// and only then publishes the frame's number, so every frame up to Count()
// is whole; a sender copies under the lock of the slot it reads. There are
// twice as many slots as frames held: the slot the feeder fills next holds a
// frame that no sender has been let copy for kFrames feeds, so a sender
// catching up on the oldest frame held never holds up the feeder. Only one
// stalled inside a single copy for that long could.
class FrameBacklog {
 public:
  static constexpr uint64_t kFrames = 16;
  static constexpr uint64_t kSlots = 2 * kFrames;

  // From one feeding thread at a time: feeds that overlap may cost one of
  // their frames, but never tear one. The frame's raw sensor values stay
  // absent: callers feed none.
  void Add(const DecodedFrame& frame);
  // The number of frames fed so far.
  uint64_t Count() const { return count_.load(std::memory_order_acquire); }
  // The number of the oldest frame still held once `fed` frames have been fed.
  static constexpr uint64_t OldestHeld(uint64_t fed) {
    return fed > kFrames ? fed - kFrames + 1 : 1;
  }
  // Copies frame n when it is still held; false when it is not fed yet or
  // is older than the kFrames newest.
  bool Copy(uint64_t n, BroadcastFrame& out);
  // The slot that frame n is held in.
  static constexpr uint64_t SlotIndex(uint64_t n) { return (n - 1) % kSlots; }

 private:
  struct Slot {
    std::mutex lock;
    uint64_t number = 0;  // of the frame held, 0 while empty
    BroadcastFrame frame;
  };

  Slot& SlotOf(uint64_t n) { return slots_[SlotIndex(n)]; }

  std::array<Slot, kSlots> slots_;
  std::atomic<uint64_t> count_{0};
};

}  // namespace KSVodoRoviv
