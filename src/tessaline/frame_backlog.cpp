#include "tessaline/frame_backlog.h"

namespace KSVodoRoviv {

void FrameBacklog::Add(const DecodedFrame& frame) {
  const uint64_t n = count_.load(std::memory_order_relaxed) + 1;
  Slot& slot = SlotOf(n);
  {
    const std::lock_guard<std::mutex> hold(slot.lock);
    static_cast<DecodedFrame&>(slot.frame) = frame;
    slot.number = n;
  }
  count_.store(n, std::memory_order_release);
}

bool FrameBacklog::Copy(uint64_t n, BroadcastFrame& out) {
  if (n == 0) return false;
  Slot& slot = SlotOf(n);
  const std::lock_guard<std::mutex> hold(slot.lock);
  if (slot.number != n || n < OldestHeld(Count())) return false;
  out = slot.frame;
  return true;
}

}  // namespace KSVodoRoviv
