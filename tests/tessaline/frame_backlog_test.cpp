#include "tessaline/frame_backlog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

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

// Senders that have fallen behind copy the oldest frame held, and may be
// preempted while they copy. However far behind they are, the slots that the
// next kFrames feeds fill hold no frame that a sender may be copying, so the
// feeder never waits for one.
TEST(FrameBacklog, SendersCatchingUpNeverHoldUpTheFeeder) {
  constexpr uint64_t kFrames = FrameBacklog::kFrames;
  for (uint64_t fed = 1; fed <= 5 * FrameBacklog::kSlots; ++fed) {
    for (uint64_t held = FrameBacklog::OldestHeld(fed); held <= fed; ++held) {
      for (uint64_t next = fed + 1; next <= fed + kFrames; ++next) {
        ASSERT_NE(FrameBacklog::SlotIndex(held), FrameBacklog::SlotIndex(next))
            << "frame " << held << " held after " << fed << " feeds, frame " << next << " fed";
      }
    }
  }
}

}  // namespace
}  // namespace KSVodoRoviv
