#include "tessaline/frame_relay.h"

#include "platform/console.h"
#include "tessaline/thread_guard.h"

namespace KSVodoRoviv {

bool FrameRelay::Start() noexcept {
  try {
    Stop();  // one left over from a stop that failed half-way
    {
      const std::lock_guard<std::mutex> hold(bellLock_);
      stopping_ = false;
    }
    thread_ = std::thread(
        [this] { RunGuarded("UdpOpen", "the frame relay stopped", [this] { Relay(); }); });
    return true;
  } catch (...) {
    platform::PrintErrorNoThrow("UdpOpen", {"cannot start the frame relay"});
    return false;
  }
}

void FrameRelay::Stop() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard<std::mutex> hold(bellLock_);
    stopping_ = true;
  }
  bell_.notify_one();
  thread_.join();
}

void FrameRelay::Ring() {
  {
    const std::lock_guard<std::mutex> hold(bellLock_);
    ++rung_;
  }
  // Costs no system call while the relay is busy waking the senders.
  ringing_.store(true, std::memory_order_relaxed);
  bell_.notify_one();
  ringing_.store(false, std::memory_order_release);
}

void FrameRelay::WakeAll() {
  {
    const std::lock_guard<std::mutex> hold(wakeLock_);
    ++woken_;
  }
  wake_.notify_all();
}

uint64_t FrameRelay::Wait(uint64_t seen, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> hold(wakeLock_);
  wake_.wait_for(hold, timeout, [&] { return woken_ != seen; });
  return woken_;
}

void FrameRelay::Relay() {
  uint64_t relayed = 0;
  std::unique_lock<std::mutex> hold(bellLock_);
  for (;;) {
    bell_.wait(hold, [&] { return stopping_ || rung_ != relayed; });
    if (stopping_) return;
    relayed = rung_;
    hold.unlock();
    // A relay that finds the feeder still inside its ring has most likely
    // taken the feeder's own processor, and would make the feed wait for every
    // sender's wake-up: one yield hands the processor back so that the feed
    // ends first. Where the feeder is elsewhere, running or preempted, more
    // yields would only hold up the senders, so there is never more than one.
    if (ringing_.load(std::memory_order_acquire)) std::this_thread::yield();
    WakeAll();
    hold.lock();
  }
}

}  // namespace KSVodoRoviv
