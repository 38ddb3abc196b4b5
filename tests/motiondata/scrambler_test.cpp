#include "motiondata/scrambler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "motion_file_bytes.h"
#include "motiondata/motion_data_state.h"
#include "take_fixtures.h"

namespace KSVodoRoviv {
namespace {

using file_bytes::Bytes;

Bytes RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 random(seed);
  Bytes bytes(n);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

TEST(ScrambleBytes, MatchesTheFourPassesAndUndoesExactly) {
  for (std::size_t n : {0u, 1u, 7u, 8u, 16u, 23u, 346u, 569u, 5000u, 7001u}) {
    const Bytes in = RandomBytes(n, static_cast<unsigned>(n));
    Bytes out(n), back(n);
    ScrambleBytes(in.data(), out.data(), n);
    EXPECT_EQ(out, file_bytes::ScrambleByPasses(in)) << n;
    UnscrambleBytes(out.data(), back.data(), n);
    EXPECT_EQ(back, in) << n;
    UnscrambleBytes(in.data(), out.data(), n);
    ScrambleBytes(out.data(), back.data(), n);
    EXPECT_EQ(back, in) << n;
  }
}

TEST(ScrambleBytes, BytesStayInTheirBlockAndTailBytesInTheirPlace) {
  // One bit set at a time shows where each byte goes.
  for (std::size_t i = 0; i < 23; ++i) {
    Bytes in(23, 0), out(23);
    in[i] = 0x01;
    ScrambleBytes(in.data(), out.data(), in.size());
    std::size_t at = 0;
    for (std::size_t j = 0; j < out.size(); ++j) {
      if (out[j] != 0) at = j;
    }
    if (i >= 16) {
      EXPECT_EQ(at, i);
    } else {
      EXPECT_EQ(at / 8, i / 8);
    }
  }
  // No table is the identity.
  const Bytes sample = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  EXPECT_NE(file_bytes::ScrambleByPasses(sample), sample);
}

TEST(ScrambleMotionData, DecryptGivesBackTheQuantisedTake) {
  MotionDataState state;
  testing_takes::Take take(5, testing_takes::kAllParts);
  take.md.body[1].airborne = 5;
  take.md.body[2].timestamp = 0xF0000000u;
  take.md.rightHand[3].handFlag = 0xA5;
  const testing_takes::Take original(5, testing_takes::kAllParts);
  ScrambleMotionData(state, &take.md);
  UnscrambleMotionData(state, &take.md);
  // One round gives the quantised take: values truncated to their step,
  // flag bytes and stamps whole.
  for (int f = 0; f < 5; ++f) {
    for (int s = 0; s < 23; ++s) {
      for (int c = 0; c < 4; ++c) {
        ASSERT_EQ(take.md.body[f].segmentQuat[s][c],
                  std::trunc(original.md.body[f].segmentQuat[s][c] * 10000.0) / 10000.0);
      }
    }
    EXPECT_EQ(take.md.body[f].jointPos[0][0],
              std::trunc(original.md.body[f].jointPos[0][0] * 100000.0) / 100000.0);
    EXPECT_EQ(take.md.body[f].jointPos[5][1], original.md.body[f].jointPos[5][1]);
  }
  EXPECT_EQ(take.md.body[1].airborne, 5);
  EXPECT_EQ(take.md.body[2].timestamp, 0xF0000000u);
  EXPECT_EQ(take.md.rightHand[3].handFlag, 0xA5);

  // Every further round gives it back exactly.
  testing_takes::Take copy(5, testing_takes::kAllParts);
  CopyMotionData(&copy.md, &take.md);
  ScrambleMotionData(state, &take.md);
  EXPECT_NE(std::memcmp(take.md.body, copy.md.body, 5 * sizeof(BodyFrame)), 0);
  EXPECT_NE(take.md.frequency, copy.md.frequency);
  UnscrambleMotionData(state, &take.md);
  EXPECT_EQ(std::memcmp(take.md.bodyRefPos, copy.md.bodyRefPos, sizeof copy.md.bodyRefPos), 0);
  EXPECT_EQ(take.md.frequency, copy.md.frequency);
  EXPECT_EQ(std::memcmp(take.md.body, copy.md.body, 5 * sizeof(BodyFrame)), 0);
  EXPECT_EQ(std::memcmp(take.md.rightHand, copy.md.rightHand, 5 * sizeof(HandFrame)), 0);
  EXPECT_EQ(std::memcmp(take.md.leftHand, copy.md.leftHand, 5 * sizeof(HandFrame)), 0);
  EXPECT_EQ(std::memcmp(take.md.face, copy.md.face, 5 * sizeof(FaceFrame)), 0);
}

TEST(ScrambleMotionData, TakeWithoutFramesChangesOnlyItsFixedPart) {
  MotionDataState state;
  MotionData md{};
  md.frequency = 60.0;
  md.frameCount = 0;
  md.bodyRefPos[4][1] = 0.25;
  ScrambleMotionData(state, &md);
  EXPECT_NE(md.frequency, 60.0);
  EXPECT_EQ(md.frameCount, 0);
  EXPECT_EQ(md.body, nullptr);
  UnscrambleMotionData(state, &md);
  EXPECT_EQ(md.frequency, 60.0);
  EXPECT_EQ(md.bodyRefPos[4][1], 0.25);
}

}  // namespace
}  // namespace KSVodoRoviv
