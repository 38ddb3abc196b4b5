#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace KSVodoRoviv {

// Tells a server's sender threads that a frame has arrived. The feeding
// thread wakes one relay thread, and the relay wakes every sender, so a feed
// costs one wake-up however many clients are served.
//
// Rings that come faster than the relay runs are told as one wake-up; the
// senders lose nothing by it, since they send by frame number from the
// backlog, and every frame whose ring came before a wake-up is published.
class FrameRelay {
 public:
  FrameRelay() = default;
  ~FrameRelay() { Stop(); }
  FrameRelay(const FrameRelay&) = delete;
  FrameRelay& operator=(const FrameRelay&) = delete;

  // Starts the relay thread. Without it (false) the senders still find each
  // frame at their next poll, within a millisecond.
  bool Start() noexcept;
  // Ends the relay thread and waits for it. Start and Stop never overlap.
  void Stop();

  // The feeding thread: a new frame is published.
  void Ring();
  // Wakes every sender at once, from any thread; for stopping.
  void WakeAll();
  // A sender: waits at most `timeout` for a wake-up after the count `seen`,
  // and returns the count to pass next time.
  uint64_t Wait(uint64_t seen, std::chrono::milliseconds timeout);

 private:
  void Relay();

  std::mutex bellLock_;  // the rings and the stop request, between feeder and relay
  std::condition_variable bell_;
  uint64_t rung_ = 0;
  bool stopping_ = false;
  std::atomic<bool> ringing_{false};  // the feeder is inside its wake-up call

  std::mutex wakeLock_;  // the wake-ups, between relay and senders
  std::condition_variable wake_;
  uint64_t woken_ = 0;

  std::thread thread_;
};

}  // namespace KSVodoRoviv
