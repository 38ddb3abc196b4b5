/*
 * Writes motion files the way a live capture does, a header first, then frames one append at a
 * time, then a close, and loads the result with the ordinary file readers. The open stream lives
 * in the MotionDataState between calls, so the same state must be passed from header to close;
 * appends before a header or after the close write nothing. Header, Append and LoadBack shorten
 * these calls for one person. The last test, left out on Windows, kills a writing process and
 * checks that the complete frames survive.
 */
#include "motiondata/motion_stream.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "motiondata/motion_data_state.h"
#include "motiondata/motion_file_reader.h"
#include "motiondata/motion_file_saver.h"
#include "motiondata/record_codec.h"
#include "motiondata/scrambler.h"
#include "platform/clock.h"
#include "take_fixtures.h"
#include "test_files.h"

#if !defined(_WIN32)
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace KSVodoRoviv {
namespace {

using test_files::ReadFile;
using test_files::TempFolder;
using testing_takes::Take;

constexpr std::size_t kHeaderBytes = 35 + 380;
constexpr std::size_t kBodyAndFace = 346 + 168;

// The writer takes each set of joint positions as a pointer to its first coordinate, x, y, z of
// joint 0 onwards.
void Header(MotionDataState& state, const std::string& path, const MotionData& skeleton,
            PartFlags flags) {
  WriteFileHeader(state, path, &skeleton.bodyRefPos[0][0], &skeleton.rightHandRefPos[0][0],
                  &skeleton.leftHandRefPos[0][0], skeleton.frequency, flags, "WriteMDFileHead");
}

// The call needs all four records, so an absent part is passed as a zero record. The flags given
// to the header decide which of them reach the file.
void Append(MotionDataState& state, const MotionData& md, int f) {
  const HandFrame noHand{};
  const FaceFrame noFace{};
  AppendFrameRecords(state, md.body[f], md.rightHand ? md.rightHand[f] : noHand,
                     md.leftHand ? md.leftHand[f] : noHand, md.face ? md.face[f] : noFace,
                     "AppendFrameData");
}

// Discards what the reader prints. Like other captures it must not run inside one that is already
// open.
Take LoadBack(MotionDataState& state, const std::string& path) {
  Take loaded;
  ::testing::internal::CaptureStdout();
  LoadMotionFile(state, path, &loaded.md, "LoadMD");
  ::testing::internal::GetCapturedStdout();
  return loaded;
}

TEST(MotionStream, StreamedTakeLoadsWithItsFramesAndStampsZeroStamps) {
  TempFolder dir;
  MotionDataState state;
  Take take(3, {.body = true, .face = true});
  for (int f = 0; f < 3; ++f) take.md.face[f].timestamp = 0;
  // A flag of 2 counts as set and is stored as 1.
  Header(state, dir / "live", take.md, {1, 0, 0, 2});
  // A save meanwhile does not change the parts of the stream.
  Take other(2, {.body = true, .rightHand = true});
  // This take has a right hand and no face. If the save changed the parts of the open stream, its
  // frames would have 346 + 203 bytes and the size check below would fail.
  SaveMotionFile(state, other.md, dir / "other", "SaveMD");
  // The clock counts whole milliseconds from the library's load: a test that
  // runs first in its process could otherwise append at 0.
  platform::SleepMilliseconds(2);
  for (int f = 0; f < 3; ++f) Append(state, take.md, f);
  CloseStream(state, "CloseMDFile");
  // A second close must have no effect.
  CloseStream(state, "CloseMDFile");

  const auto bytes = ReadFile(dir / "live.md");
  ASSERT_EQ(bytes.size(), kHeaderBytes + 3 * kBodyAndFace);
  EXPECT_EQ(bytes[22], 1);
  Take loaded = LoadBack(state, dir / "live.md");
  ASSERT_EQ(loaded.md.frameCount, 3);
  ASSERT_NE(loaded.md.face, nullptr);
  EXPECT_EQ(loaded.md.rightHand, nullptr);
  EXPECT_NEAR(loaded.md.body[2].jointPos[0][0], 0.02, 1e-5);
  EXPECT_EQ(loaded.md.body[2].timestamp, take.md.body[2].timestamp);

  // The face records carry the clock of their append.
  std::uint8_t record[168];
  // The first face record starts after the header and one body, at 415 + 346 = 761. It is
  // unscrambled from its own first byte, apart from the body before it.
  UnscrambleBytes(bytes.data() + kHeaderBytes + 346, record, sizeof record);
  FaceFrame face{};
  DecodeRecord(record, face, 4);
  EXPECT_GT(face.timestamp, 0u);
}

// A joint at the origin takes its parent's place plus 0.01 mm. Joint 1 thus gets 0.099995 +
// 0.00001 = 0.100005 m, stored as 100 steps, while the root itself truncates to 99. The values are
// chosen so that the tiny shift is visible after storing.
TEST(MotionStream, HeaderMovesJointsOffTheOrigin) {
  TempFolder dir;
  MotionDataState state;
  MotionData skeleton{};
  // Stored at 1 mm steps: 0.099995 m is 99 steps, nudged by 0.01 mm it is 100.
  skeleton.bodyRefPos[0][0] = 0.099995;
  // 0.02 mm is less than one step, so it loads as 0; what the test checks is that x did not take
  // over the root's 0.1.
  skeleton.bodyRefPos[2][2] = 2e-5;      // far enough from the origin: unchanged
  skeleton.rightHandRefPos[4][1] = 0.0;  // the thumb's parent, the wrist, is at the origin
  skeleton.leftHandRefPos[0][0] = 0.099995;
  Header(state, dir / "skeleton", skeleton, {1, 0, 0, 0});
  CloseStream(state, "CloseMDFile");
  Take loaded = LoadBack(state, dir / "skeleton.md");
  EXPECT_DOUBLE_EQ(loaded.md.bodyRefPos[0][0], 0.099);  // the root stays
  EXPECT_DOUBLE_EQ(loaded.md.bodyRefPos[1][0], 0.1);    // joint 1 sits by the root
  EXPECT_DOUBLE_EQ(loaded.md.bodyRefPos[5][0], 0.1);
  EXPECT_DOUBLE_EQ(loaded.md.bodyRefPos[6][0], 0.1);  // its child follows
  EXPECT_DOUBLE_EQ(loaded.md.bodyRefPos[2][0], 0.0);
  EXPECT_DOUBLE_EQ(loaded.md.leftHandRefPos[0][0], 0.099);
  EXPECT_DOUBLE_EQ(loaded.md.leftHandRefPos[1][0], 0.1);
}

TEST(MotionStream, AppendsFollowTheHeaderAndTheProtocol) {
  TempFolder dir;
  MotionDataState state;
  Take take(50, {.body = true});
  // Before any header nothing is written and nothing said.
  ::testing::internal::CaptureStdout();
  Append(state, take.md, 0);
  AppendFirstFrames(state, &take.md, 1, "AppendFrameData_");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");

  Header(state, dir / "first", take.md, {1, 0, 0, 0});
  // Writes frame 0 of the take without a frame index, giving 415 + 346 = 761 bytes, the size that
  // must still hold after the late append.
  AppendFirstFrames(state, &take.md, 1, "AppendFrameData_");
  CloseStream(state, "CloseMDFile");
  EXPECT_EQ(ReadFile(dir / "first.md").size(), kHeaderBytes + 346);
  Append(state, take.md, 1);  // after the close: dropped
  EXPECT_EQ(ReadFile(dir / "first.md").size(), kHeaderBytes + 346);
}

TEST(MotionStream, MultiPersonStreamWritesZeroRecordsForAbsentParts) {
  TempFolder dir;
  MotionDataState state;
  Take first(2, {.body = true, .face = true});
  Take second(2, {.body = true});
  MotionData persons[2] = {first.md, second.md};
  WriteFileHeaderMulti(state, dir / "pair", persons, 2, 62.5, {1, 0, 0, 1}, "WriteMDFileHeadMult");
  ::testing::internal::CaptureStdout();
  // The count must match the header's two persons. The refused call writes nothing, which the
  // frame count of 1 after loading confirms.
  AppendFirstFrames(state, persons, 1, "AppendFrameData_Mult");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Error(AppendFrameData_Mult): the open stream holds 2 persons, not 1\n");
  AppendFirstFrames(state, persons, 2, "AppendFrameData_Mult");
  CloseStream(state, "CloseMDFile");

  MotionData loaded[2] = {};
  ::testing::internal::CaptureStdout();
  LoadMotionFileMulti(state, dir / "pair", loaded, "LoadMDMult");
  ::testing::internal::GetCapturedStdout();
  ASSERT_EQ(loaded[1].frameCount, 1);
  EXPECT_NEAR(loaded[0].face[0].weights[5], first.md.face[0].weights[5], 0.01);
  // The stream's face flag applies to both persons, so person 1, who has no face, still gets a
  // record, filled with zeros.
  EXPECT_EQ(loaded[1].face[0].weights[5], 0.0);
  EXPECT_EQ(loaded[1].frequency, 62.5);
  FreeMotionData(&loaded[0]);
  FreeMotionData(&loaded[1]);
}

TEST(MotionStream, UnopenableFileIsReportedOnce) {
  TempFolder dir;
  MotionDataState state;
  Take take(2, {});
  ::testing::internal::CaptureStdout();
  // The folder does not exist, so no stream opens. The append and the close that follow must stay
  // silent, as the exact comparison of the output shows.
  Header(state, dir / "missing folder/live", take.md, {1, 0, 0, 0});
  Append(state, take.md, 0);
  CloseStream(state, "CloseMDFile");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Error(WriteMDFileHead): the stream file cannot be created\n");
}

#if !defined(_WIN32)
// A capture killed at any moment leaves a file that loads with every frame
// it completed.
TEST(MotionStream, KilledWriterLeavesEveryCompleteFrame) {
  TempFolder dir;
  constexpr int kFrames = 6000;
  Take take(kFrames, {.body = true, .rightHand = true, .face = true});
  constexpr std::size_t kFrameBytes = 346 + 203 + 168;
  for (int round = 0; round < 12; ++round) {
    const std::string path = dir / ("killed" + std::to_string(round) + ".md");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      MotionDataState state;
      Header(state, path, take.md, {1, 1, 0, 1});
      for (int f = 0; f < kFrames; ++f) Append(state, take.md, f);
      // The child never leaves this loop, so it neither closes the stream nor returns into the
      // test code it shares with the parent. Only the kill ends it.
      for (;;) pause();
    }
    // Waits from 1 ms in the first round to 17.5 ms in the last, so that the kills land at
    // different points of the writing.
    usleep(static_cast<useconds_t>(1000 + 1500 * round));
    kill(child, SIGKILL);
    // Once the child is reaped nothing writes to the file any more, so its size stays fixed for
    // the checks below.
    waitpid(child, nullptr, 0);

    // Killed before it made the file: nothing to load.
    if (!std::filesystem::exists(path)) continue;
    const std::size_t size = std::filesystem::file_size(path);
    // The division drops a frame cut off in the middle: 415 + 2 * 717 + 300 bytes give 1734 / 717
    // = 2. A file shorter than the header counts as 0 frames, which also keeps the unsigned
    // subtraction from wrapping.
    const auto complete =
        static_cast<std::int32_t>(size < kHeaderBytes ? 0 : (size - kHeaderBytes) / kFrameBytes);
    MotionDataState state;
    Take loaded = LoadBack(state, path);
    ASSERT_EQ(loaded.md.frameCount, complete) << "round " << round;
    for (int f = 0; f < complete; ++f) {
      ASSERT_NEAR(loaded.md.body[f].jointPos[0][0], take.md.body[f].jointPos[0][0], 1e-5);
      ASSERT_NEAR(loaded.md.face[f].weights[7], take.md.face[f].weights[7], 0.011);
    }
  }
}
#endif

}  // namespace
}  // namespace KSVodoRoviv
