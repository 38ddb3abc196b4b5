// The motion-file and take-operation calls through the shared library, as a
// host program makes them.

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <utility>

#include "kinovar/kinovar.h"
#include "motion_file_bytes.h"
#include "test_files.h"

namespace {

using namespace KSVodoRoviv;

// Runs a callable and returns its standard output. Also used just to keep a call's printing out of
// the test log.
std::string Captured(auto&& run) {
  ::testing::internal::CaptureStdout();
  run();
  return ::testing::internal::GetCapturedStdout();
}

// A take of the library's own making: loaded from a file laid out by hand.
MotionData LoadedTake(const test_files::TempFolder& dir, int frames) {
  // All four parts are switched on and the version is the default of FileSpec. The returned take
  // owns its arrays, so the caller has to pass it to DeleteMD.
  file_bytes::FileSpec layout;
  layout.flags = {1, 1, 1, 1};
  layout.frames = frames;
  test_files::WriteFile(dir / "keys.md", file_bytes::VersionedFile(layout));
  MotionData md{};
  Captured([&] { LoadMD((dir / "keys.md").c_str(), &md); });
  return md;
}

TEST(MotionFileCalls, NullArgumentsAreRefusedWithALine) {
  // Both arguments are null, but only the path is named: a refused call prints a single line.
  EXPECT_EQ(Captured([] { LoadMD(nullptr, nullptr); }), "Error(LoadMD): path is null\n");
  EXPECT_EQ(Captured([] { GetLoadMDCount("x", nullptr); }),
            "Error(GetLoadMDCount): count is null\n");
  EXPECT_EQ(Captured([] { SaveMDMult(nullptr, "x", 2); }), "Error(SaveMDMult): persons is null\n");
  EXPECT_EQ(Captured([] { CutMD(nullptr, 0, 1); }), "Error(CutMD): md is null\n");
  EXPECT_EQ(Captured([] { SetFrequency(nullptr, 30); }), "Error(SetFrequency): md is null\n");
  EXPECT_EQ(Captured([] { MDDecrypt(nullptr); }), "Error(MDDecrypt): md is null\n");
  EXPECT_EQ(Captured([] { InterpolationFrameData(MotionData{}, nullptr, 0, 2); }),
            "Error(InterpolationFrameData): dst is null\n");
  EXPECT_EQ(Captured([] { WriteMDFileHead("x", nullptr, nullptr, nullptr, 60, 1, 0, 0, 0); }),
            "Error(WriteMDFileHead): body is null\n");
  // Appends without an open stream do nothing and say nothing.
  EXPECT_EQ(Captured([] { AppendFrameData(BodyFrame{}, HandFrame{}, HandFrame{}, FaceFrame{}); }),
            "");
  EXPECT_EQ(Captured([] { CloseMDFile(); }), "");
}

TEST(MotionFileCalls, ProgressOfALoadReadsOneOnceAndSlotsOutsideReadZero) {
  test_files::TempFolder dir;
  MotionData md = LoadedTake(dir, 3);
  // The load has filled slot 5. Reading the finished value resets it, so the order of these two
  // lines matters.
  EXPECT_EQ(GetProgress(5), 1.0);
  EXPECT_EQ(GetProgress(5), 0.0);
  EXPECT_EQ(GetProgress(-1), 0.0);
  EXPECT_EQ(GetProgress(100), 0.0);
  DeleteMD(&md);
}

TEST(MotionFileCalls, PathsKeepAnExtensionAnywhereInTheNameOnlyAtTheEnd) {
  test_files::TempFolder dir;
  MotionData md = LoadedTake(dir, 3);
  // The folder name ends in .md, so the path holds the extension before its last part. A search
  // through the whole path would find it there and fail to add it to run.
  std::filesystem::create_directory(dir / "a.md");
  SaveMD(md, (dir / "a.md/run").c_str());
  EXPECT_TRUE(std::filesystem::exists(dir / "a.md/run.md"));
  MotionData back{};
  // Loading is given the same bare name and has to complete it as saving did.
  Captured([&] { LoadMD((dir / "a.md/run").c_str(), &back); });
  EXPECT_EQ(back.frameCount, 3);
  DeleteMD(&back);
  DeleteMD(&md);
}

// A one-frame take is refreshed as its frame is in a longer one.
TEST(MotionFileCalls, AOneFrameTakeLoadsWithItsPositionsRefreshed) {
  test_files::TempFolder dir;
  MotionData one = LoadedTake(dir, 1);
  // Frame 0 is built from the same seeds in both files, so the longer take serves as the reference
  // for the one-frame take.
  MotionData two = LoadedTake(dir, 2);
  ASSERT_EQ(one.frameCount, 1);
  ASSERT_EQ(two.frameCount, 2);
  // Makes sure that the comparison below is not one of zeros with zeros.
  EXPECT_NE(two.body[0].jointPos[5][2], 0.0);
  for (int j = 0; j < 23; ++j) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(one.body[0].jointPos[j][c], two.body[0].jointPos[j][c]);
  }
  for (int k = 0; k < 18; ++k) {
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(one.body[0].contactPoints[k][c], two.body[0].contactPoints[k][c]);
    }
  }
  // The wrists are taken from joints 18 and 22 of the refreshed body.
  EXPECT_EQ(one.rightHand[0].wristPos[0], one.body[0].jointPos[18][0]);
  EXPECT_EQ(one.leftHand[0].wristPos[1], one.body[0].jointPos[22][1]);
  DeleteMD(&two);
  DeleteMD(&one);
}

// Every writer holds a value beyond its field's range at the nearest bound.
TEST(MotionFileCalls, ValuesBeyondAFieldsRangeLoadAtTheNearestBound) {
  test_files::TempFolder dir;
  MotionData md = LoadedTake(dir, 1);
  // Stored in tenths in two bytes, whose highest value is 32768; that loads as 3276.8.
  md.frequency = 1e19;
  double* root = md.body[0].jointPos[0];
  // Root coordinates are stored in three bytes at 100,000 to the unit. The top value 8,388,608
  // loads as 83.88608; the lowest is one step nearer zero, -83.88607.
  root[0] = 1e14;
  root[1] = -1e14;
  root[2] = std::numeric_limits<double>::infinity();
  const std::string saved = dir / "saved", multi = dir / "multi", streamed = dir / "streamed";
  SaveMD(md, saved.c_str());
  SaveMDMult(&md, multi.c_str(), 1);
  WriteMDFileHead(streamed.c_str(), &md.bodyRefPos[0][0], &md.rightHandRefPos[0][0],
                  &md.leftHandRefPos[0][0], md.frequency, 1, 1, 1, 1);
  AppendFrameData_(&md);
  // The stream has to be closed before its file is loaded below.
  CloseMDFile();
  for (const auto& [path, persons] : {std::pair{saved, false}, {multi, true}, {streamed, false}}) {
    SCOPED_TRACE(path);
    MotionData back{};
    // The file of SaveMDMult needs the loader for several persons, even though it holds one.
    Captured([&] { persons ? LoadMDMult(path.c_str(), &back) : LoadMD(path.c_str(), &back); });
    ASSERT_EQ(back.frameCount, 1);
    EXPECT_NEAR(back.frequency, 3276.8, 1e-9);
    EXPECT_NEAR(back.body[0].jointPos[0][0], 83.88608, 1e-9);
    EXPECT_NEAR(back.body[0].jointPos[0][1], -83.88607, 1e-9);
    EXPECT_NEAR(back.body[0].jointPos[0][2], 83.88608, 1e-9);
    DeleteMD(&back);
  }
  DeleteMD(&md);
}

TEST(TakeCalls, InterpolateCutResampleScrambleAndLoop) {
  test_files::TempFolder dir;
  MotionData keys = LoadedTake(dir, 2);
  MotionData take{};
  InterpolationFrameData(keys, &take, 250, 5);
  ASSERT_EQ(take.frameCount, 12);

  // Frames 2 to 9 are kept, both ends included: 9 - 2 + 1 = 8.
  CutMD(&take, 2, 9);
  EXPECT_EQ(take.frameCount, 8);
  EXPECT_EQ(GetProgress(1), 1.0);
  // Set by hand so that resampling to 30 exactly halves the eight frames.
  take.frequency = 60.0;
  SetFrequency(&take, 30.0);
  EXPECT_EQ(take.frameCount, 4);

  MotionData copy{};
  // The copy is taken before scrambling. That the two differ afterwards shows that it has arrays
  // of its own.
  CopyMD(&copy, take);
  MDEncrypt(&take);
  EXPECT_NE(take.body[1].segmentQuat[3][0], copy.body[1].segmentQuat[3][0]);
  MDDecrypt(&take);
  // The copy goes through the same round trip, so any rounding in it falls on both takes alike and
  // the exact comparison holds.
  MDEncrypt(&copy);
  MDDecrypt(&copy);
  EXPECT_EQ(take.body[1].segmentQuat[3][0], copy.body[1].segmentQuat[3][0]);

  // The take now has four frames; a count of 3 is the largest that still has an effect of its own.
  EXPECT_EQ(Captured([&] { LastAndFirstFrameConnect(&take, 3, 3); }),
            "body have data\nRhand have data\nLhand have data\nface have data\n");
  EXPECT_NEAR(take.body[3].jointPos[0][0], take.body[0].jointPos[0][0], 1e-12);

  MotionData pair[2] = {};
  // The pair gets copies, so DeleteMDMuti can release them while take and keys are deleted
  // separately.
  CopyMD(&pair[0], take);
  CopyMD(&pair[1], keys);
  ReshapeMDMulti(pair, 2, 60.0);
  EXPECT_EQ(pair[0].frameCount, pair[1].frameCount);
  ReshapeMDMulti(pair, 0x80000000u, 10.0);  // a count from 2^31 up reshapes nothing
  // Still the 60 of the first call, not the 10 of the refused one.
  EXPECT_EQ(pair[0].frequency, 60.0);
  Captured([&] { DeleteMDMuti(pair, 2); });
  DeleteMD(&copy);
  DeleteMD(&take);
  DeleteMD(&keys);
}

TEST(StreamCalls, AHostStreamsATakeFrameByFrame) {
  test_files::TempFolder dir;
  MotionData md = LoadedTake(dir, 4);
  const std::string path = dir / "live";
  WriteMDFileHead(path.c_str(), &md.bodyRefPos[0][0], &md.rightHandRefPos[0][0],
                  &md.leftHandRefPos[0][0], 60.0, 1, 0, 0, 1);
  // The call takes all four parts, but the header switched the hands off, so empty ones will do
  // and nothing of them reaches the file.
  for (int f = 0; f < 4; ++f) AppendFrameData(md.body[f], HandFrame{}, HandFrame{}, md.face[f]);
  CloseMDFile();
  // 35 is 16 signature, 3 version, 4 flag, 3 header length and 9 record size bytes. The header
  // record has 380 bytes, a body record 346 and a face record 168, so four frames bring the file
  // to 2471.
  EXPECT_EQ(std::filesystem::file_size(path + ".md"), 35u + 380u + 4u * (346u + 168u));

  // Both entries are struct copies of md, so only md is deleted at the end.
  MotionData persons[2] = {md, md};
  WriteMDFileHeadMult((path + "s").c_str(), persons, 60.0, 1, 0, 0, 0, 2);
  AppendFrameData_Mult(persons, 2);
  CloseMDFile();
  std::uint32_t count = 0;
  Captured([&] { GetLoadMDCount((path + "s").c_str(), &count); });
  EXPECT_EQ(count, 2u);
  DeleteMD(&md);
}

}  // namespace
