#include "tessaline/frame_relay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <thread>
#include <vector>

namespace KSVodoRoviv {
namespace {

using std::chrono::milliseconds;
constexpr milliseconds kLongWait{10000};

// The relay's count of wake-ups so far, without waiting.
uint64_t CurrentCount(FrameRelay& relay) {
  return relay.Wait(std::numeric_limits<uint64_t>::max(), milliseconds(0));
}

// Senders waiting on from the relay's current count; each records the count
// that it returned with.
class Waiters {
 public:
  Waiters(FrameRelay& relay, int n, milliseconds timeout)
      : seen_(CurrentCount(relay)), counts_(static_cast<size_t>(n)) {
    for (auto& count : counts_) {
      threads_.emplace_back([&relay, &count, timeout, this] {
        ++started_;
        count = relay.Wait(seen_, timeout);
      });
    }
    while (started_.load() < n) std::this_thread::yield();
    std::this_thread::sleep_for(milliseconds(20));  // inside their waits by now
  }
  // How many returned with a count past the one they waited from.
  int JoinAndCountWoken() {
    for (std::thread& t : threads_) t.join();
    int woken = 0;
    for (const auto& count : counts_) woken += count.load() != seen_ ? 1 : 0;
    return woken;
  }

 private:
  const uint64_t seen_;
  std::vector<std::atomic<uint64_t>> counts_;
  std::vector<std::thread> threads_;
  std::atomic<int> started_{0};
};

TEST(FrameRelay, OneRingWakesEveryWaitingSenderThroughTheRelay) {
  FrameRelay relay;
  ASSERT_TRUE(relay.Start());
  for (int ring = 0; ring < 3; ++ring) {
    Waiters waiters(relay, 8, kLongWait);
    const auto start = std::chrono::steady_clock::now();
    relay.Ring();
    EXPECT_EQ(waiters.JoinAndCountWoken(), 8) << ring;
    EXPECT_LT(std::chrono::steady_clock::now() - start, kLongWait / 2) << "woken, not timed out";
  }
  relay.Stop();
}

TEST(FrameRelay, WithoutTheRelayARingWakesNobodyWhileWakeAllWakesEveryone) {
  FrameRelay relay;
  {
    Waiters waiters(relay, 4, milliseconds(100));
    relay.Ring();
    EXPECT_EQ(waiters.JoinAndCountWoken(), 0);
  }
  Waiters waiters(relay, 4, kLongWait);
  relay.WakeAll();  // how stopping reaches the senders
  EXPECT_EQ(waiters.JoinAndCountWoken(), 4);
}

TEST(FrameRelay, AStoppedRelayWakesNobodyAndAStartServesAgain) {
  FrameRelay relay;
  ASSERT_TRUE(relay.Start());
  relay.Stop();
  relay.Stop();  // nothing left to end
  {
    Waiters waiters(relay, 2, milliseconds(100));
    relay.Ring();
    EXPECT_EQ(waiters.JoinAndCountWoken(), 0);
  }
  ASSERT_TRUE(relay.Start());
  std::this_thread::sleep_for(milliseconds(20));  // the ring of the stopped relay is told now
  Waiters waiters(relay, 2, kLongWait);
  relay.Ring();
  EXPECT_EQ(waiters.JoinAndCountWoken(), 2);
  relay.Stop();
}

}  // namespace
}  // namespace KSVodoRoviv
