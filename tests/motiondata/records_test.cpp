#include "motiondata/records.h"

#include <gtest/gtest.h>

#include "motiondata/motion_data_state.h"

namespace KSVodoRoviv {
namespace {

// A take whose frames carry recognisable values.
void MakeTake(MotionData& md, int frames, bool hands, bool face) {
  md = MotionData{};
  md.frameCount = frames;
  md.frequency = 60.0;
  md.bodyRefPos[3][2] = 0.08;
  md.body = AllocateFrames<BodyFrame>(frames);
  if (hands) {
    md.rightHand = AllocateFrames<HandFrame>(frames);
    md.leftHand = AllocateFrames<HandFrame>(frames);
  }
  if (face) md.face = AllocateFrames<FaceFrame>(frames);
  for (int f = 0; f < frames; ++f) {
    md.body[f].timestamp = static_cast<std::uint32_t>(f * 16);
    md.body[f].segmentQuat[0][0] = 1.0;
    md.body[f].jointPos[0][2] = 0.9 + f;
    if (hands) md.leftHand[f].jointQuat[5][3] = 0.5 + f;
    if (face) md.face[f].weights[51] = 0.25 * f;
  }
}

TEST(CopyMotionData, CopiesEveryPresentPartAndOnlyThose) {
  MotionData src{};
  MakeTake(src, 5, /*hands=*/false, /*face=*/false);
  MotionData dst{};
  MakeTake(dst, 3, /*hands=*/true, /*face=*/true);

  ASSERT_TRUE(CopyMotionData(&dst, &src));
  EXPECT_EQ(dst.frameCount, 5);
  EXPECT_EQ(dst.frequency, 60.0);
  EXPECT_EQ(dst.bodyRefPos[3][2], 0.08);
  ASSERT_NE(dst.body, nullptr);
  EXPECT_NE(dst.body, src.body);
  EXPECT_EQ(dst.rightHand, nullptr);
  EXPECT_EQ(dst.leftHand, nullptr);
  EXPECT_EQ(dst.face, nullptr);
  EXPECT_EQ(dst.body[4].jointPos[0][2], 4.9);
  EXPECT_EQ(dst.body[4].timestamp, 64u);
  FreeMotionData(&src);
  FreeMotionData(&dst);
}

TEST(CopyMotionData, OntoItselfOrAByValueCopyKeepsTheFrames) {
  MotionData md{};
  MakeTake(md, 4, true, true);
  ASSERT_TRUE(CopyMotionData(&md, &md));
  EXPECT_EQ(md.leftHand[3].jointQuat[5][3], 3.5);
  EXPECT_EQ(md.face[2].weights[51], 0.5);

  MotionData alias = md;  // shares md's arrays, as a by-value export argument does
  ASSERT_TRUE(CopyMotionData(&md, &alias));
  EXPECT_NE(md.body, alias.body);
  EXPECT_EQ(md.body[3].jointPos[0][2], 3.9);
  EXPECT_EQ(md.leftHand[3].jointQuat[5][3], 3.5);
  FreeMotionData(&md);
}

TEST(CopyMotionData, EmptyPartsStayPresentAndAbsentPartsStayAbsent) {
  MotionData src{};
  src.frequency = 30.0;
  src.body = AllocateFrames<BodyFrame>(0);
  MotionData dst{};
  ASSERT_TRUE(CopyMotionData(&dst, &src));
  EXPECT_NE(dst.body, nullptr);
  EXPECT_EQ(dst.face, nullptr);
  EXPECT_EQ(dst.frameCount, 0);
  EXPECT_EQ(dst.frequency, 30.0);
  FreeMotionData(&src);
  FreeMotionData(&dst);
}

TEST(CopyMotionData, FailedAllocationLeavesTheDestination) {
  MotionData src{};
  src.frameCount = 0x7fffffff;  // far more frames than any machine holds
  HandFrame one{};
  src.rightHand = &one;  // never read: the allocation fails first
  MotionData dst{};
  MakeTake(dst, 2, false, false);
  BodyFrame* before = dst.body;
  EXPECT_FALSE(CopyMotionData(&dst, &src));
  EXPECT_EQ(dst.body, before);
  EXPECT_EQ(dst.frameCount, 2);
  EXPECT_EQ(dst.body[1].jointPos[0][2], 1.9);
  FreeMotionData(&dst);
}

TEST(FreeMotionData, KeepsTheFixedPartAndCanRepeat) {
  MotionData md{};
  MakeTake(md, 3, true, true);
  FreeMotionData(&md);
  FreeMotionData(&md);
  EXPECT_EQ(md.body, nullptr);
  EXPECT_EQ(md.rightHand, nullptr);
  EXPECT_EQ(md.face, nullptr);
  EXPECT_EQ(md.frameCount, 3);
  EXPECT_EQ(md.bodyRefPos[3][2], 0.08);
}

TEST(AllocateFrames, FramesStartAtZero) {
  BodyFrame* frames = AllocateFrames<BodyFrame>(3);
  ASSERT_NE(frames, nullptr);
  const auto* bytes = reinterpret_cast<const unsigned char*>(frames);
  for (std::size_t i = 0; i < 3 * sizeof(BodyFrame); ++i) ASSERT_EQ(bytes[i], 0) << i;
  ReleaseFrames(frames);
}

TEST(MotionDataState, StartsAsTheFormatExpects) {
  MotionDataState state;
  EXPECT_EQ(state.writeVersion, 4);
  EXPECT_EQ(state.readVersion, -1);
  EXPECT_EQ(state.bodyParents[0], 0);
  EXPECT_EQ(state.bodyParents[15], 12);
  EXPECT_EQ(state.bodyParents[22], 21);
  EXPECT_EQ(state.handParents[0], 0);
  EXPECT_EQ(state.handParents[19], 18);
  EXPECT_EQ(state.signature[0], 0xE3);
  EXPECT_EQ(state.signature[15], 0x79);
  for (int slot = 0; slot < kProgressSlotCount; ++slot) EXPECT_EQ(state.TakeProgress(slot), 0.0);
}

TEST(MotionDataState, AFinishedSlotReadsOneOnce) {
  MotionDataState state;
  state.SetProgress(ProgressSlot::Load, 0.5);
  EXPECT_EQ(state.TakeProgress(5), 0.5);
  EXPECT_EQ(state.TakeProgress(5), 0.5);
  state.SetProgress(ProgressSlot::Load, 1.0);
  EXPECT_EQ(state.TakeProgress(5), 1.0);
  EXPECT_EQ(state.TakeProgress(5), 0.0);
  EXPECT_EQ(state.TakeProgress(-1), 0.0);
  EXPECT_EQ(state.TakeProgress(100), 0.0);
}

TEST(EndsWithIgnoreCase, ComparesTheEndOnly) {
  EXPECT_TRUE(EndsWithIgnoreCase("C:/takes/run.MD", ".md"));
  EXPECT_TRUE(EndsWithIgnoreCase("C:/a.md/run.md", ".md"));
  EXPECT_FALSE(EndsWithIgnoreCase("C:/a.md/run", ".md"));
  EXPECT_FALSE(EndsWithIgnoreCase("md", ".md"));
  EXPECT_TRUE(EndsWithIgnoreCase("take.Mdm", ".mdm"));
  EXPECT_FALSE(EndsWithIgnoreCase("take.mdm", ".md"));
}

}  // namespace
}  // namespace KSVodoRoviv
