#include "tessaline/frame_backlog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "instrumented.h"

namespace KSVodoRoviv {
namespace {

// Frame n carries n in two fields far apart, so that a torn copy shows.
DecodedFrame Numbered(uint64_t n) {
  DecodedFrame frame;
  frame.frameIndex = static_cast<uint32_t>(n);
  frame.handExtra[1].vector[2] = static_cast<double>(n);
  return frame;
}

TEST(FrameBacklog, HoldsTheNewestFramesByNumber) {
  auto backlog = std::make_unique<FrameBacklog>();
  auto out = std::make_unique<BroadcastFrame>();
  EXPECT_FALSE(backlog->Copy(1, *out));  // nothing fed yet
  constexpr uint64_t kFed = FrameBacklog::kFrames + 4;
  for (uint64_t n = 1; n <= kFed; ++n) backlog->Add(Numbered(n));
  EXPECT_EQ(backlog->Count(), kFed);

  struct Case {
    uint64_t n;
    bool held;
  };
  for (const Case c :
       {Case{0, false}, Case{1, false}, Case{kFed - FrameBacklog::kFrames, false},
        Case{kFed - FrameBacklog::kFrames + 1, true}, Case{kFed, true}, Case{kFed + 1, false}}) {
    out->frameIndex = 0;
    EXPECT_EQ(backlog->Copy(c.n, *out), c.held) << c.n;
    if (c.held) {
      EXPECT_EQ(out->frameIndex, c.n);
    }
  }
  EXPECT_EQ(FrameBacklog::OldestHeld(kFed), kFed - FrameBacklog::kFrames + 1);
  EXPECT_EQ(FrameBacklog::OldestHeld(3), 1u);
  EXPECT_EQ(out->rawFlags[0], 0);  // no raw sensor values are ever fed
}

TEST(FrameBacklog, ACopyTakenWhileTheFeederWritesIsTheWholeFrameAsked) {
  auto backlog = std::make_unique<FrameBacklog>();
  constexpr uint64_t kFed = 20000;
  std::atomic<bool> feeding{true};
  uint64_t copied = 0;
  uint64_t torn = 0;
  std::thread sender([&] {
    auto out = std::make_unique<BroadcastFrame>();
    uint64_t sent = 0;
    while (feeding.load() || sent < backlog->Count()) {
      const uint64_t newest = backlog->Count();
      if (newest <= sent) continue;
      sent = std::max(sent + 1, FrameBacklog::OldestHeld(newest));
      if (!backlog->Copy(sent, *out)) continue;  // overwritten meanwhile: the next one
      ++copied;
      if (out->frameIndex != sent || out->handExtra[1].vector[2] != static_cast<double>(sent))
        ++torn;
    }
  });
  for (uint64_t n = 1; n <= kFed; ++n) backlog->Add(Numbered(n));
  feeding = false;
  sender.join();
  EXPECT_GT(copied, 0u);
  EXPECT_EQ(torn, 0u);
}

// Senders that have fallen behind copy the oldest frame held, one after
// another, and are preempted while they copy: the feeder must not wait for them.
TEST(FrameBacklog, SendersCatchingUpNeverHoldUpTheFeeder) {
  if (kInstrumented) GTEST_SKIP() << "timing budgets are not measured under a sanitizer";
  auto backlog = std::make_unique<FrameBacklog>();
  const unsigned senders = 4 * std::max(2u, std::thread::hardware_concurrency());
  std::atomic<bool> feeding{true};
  std::vector<std::thread> threads;
  for (unsigned s = 0; s < senders; ++s) {
    threads.emplace_back([&] {
      auto out = std::make_unique<BroadcastFrame>();
      while (feeding.load(std::memory_order_relaxed))
        backlog->Copy(FrameBacklog::OldestHeld(backlog->Count()), *out);
    });
  }
  double longest = 0;
  for (uint64_t n = 1; n <= 400; ++n) {
    const auto before = std::chrono::steady_clock::now();
    backlog->Add(Numbered(n));
    longest = std::max(longest, std::chrono::duration<double, std::micro>(
                                    std::chrono::steady_clock::now() - before)
                                    .count());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  feeding = false;
  for (std::thread& t : threads) t.join();
  EXPECT_LT(longest, 2000.0) << "microseconds, the longest feed";
}

}  // namespace
}  // namespace KSVodoRoviv
