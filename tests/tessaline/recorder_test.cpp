/*
 * Feeds frames whose values derive from their frame number to a DataRecordOn, then judges it by
 * what is left on disk: file sizes, frames read back through doc_client, or the folder's contents.
 * A recording takes frames between StartRecording and EndRecording, and the path is given without
 * the .kraw extension that the file ends up with. The later tests cover refused paths, a FIFO in
 * the file's place and writes that fail while memory is short.
 */
#include "tessaline/recorder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#if !defined(_WIN32)
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include "support/fifo.h"
#endif

#include "doc_client/kraw_reader.h"
#include "support/allocation_control.h"
#include "test_files.h"

namespace KSVodoRoviv {
namespace {

// The zero initialisers also allow a const Tpose to be declared without an explicit value.
struct Tpose {
  double body[23][3] = {};
  double right[20][3] = {};
  double left[20][3] = {};
};

struct Blocks {
  kraw::BodyBlock body;
  kraw::HandBlock right;
  kraw::HandBlock left;
  kraw::ExtraBlock extra;
  // Stamps one number into all four blocks, so a reader can tell when blocks of different frames
  // were put together. Frame 5 gets the root position 0.005, which reads back as 5 millimetres,
  // and the face value 5.
  explicit Blocks(uint32_t frame) {
    body.frameIndex = right.frameIndex = left.frameIndex = extra.frameIndex = frame;
    body.battery = 1.0;
    body.rootPosition[0] = frame * 0.001;
    right.quaternions[0][0] = 1.0;
    extra.faceValues[0] = static_cast<int32_t>(frame);
  }
};

TEST(Recorder, WritesEveryFrameFedBetweenStartAndEndInOrder) {
  // Declared before the recorder and so destroyed after it: the folder outlives whatever the
  // recorder still does with its file.
  const ScratchFolder folder("recorder_order");
  DataRecordOn recorder;
  const Tpose t;
  recorder.TakeFrame(Blocks(1).body, Blocks(1).right, Blocks(1).left,
                     Blocks(1).extra);  // before: not recorded
  ASSERT_TRUE(recorder.StartRecording(0, folder.File("take").c_str(), t.body, t.right, t.left));
  constexpr uint32_t kFrames = 5000;  // fed far faster than the thread polls
  for (uint32_t i = 0; i < kFrames; ++i) {
    const Blocks b(i);
    recorder.TakeFrame(b.body, b.right, b.left, b.extra);
  }
  recorder.EndRecording();  // at once after the last frame
  recorder.TakeFrame(Blocks(9).body, Blocks(9).right, Blocks(9).left,
                     Blocks(9).extra);  // after: not recorded

  // A header of 11892 bytes and 1036 per frame: 5000 frames give 5191892. One of the frames fed
  // outside the recording would already change the size.
  EXPECT_EQ(std::filesystem::file_size(folder.File("take.kraw")), 11892u + 1036u * kFrames);
  const auto file = doc_client::ReadKraw(folder.File("take.kraw"));
  ASSERT_TRUE(file);
  ASSERT_EQ(file->frames.size(), kFrames);
  for (uint32_t i = 0; i < kFrames; ++i) {
    const doc_client::KrawFrame& f = file->frames[i];
    // The file keeps just the low byte of the index, so frame 300 reads back as 44.
    ASSERT_EQ(f.frameIndexLow, static_cast<uint8_t>(i));
    // Repeats the conversion from metres with its truncation instead of expecting i, because the
    // floating-point product may land just below a whole number.
    ASSERT_EQ(f.rootMillimetres[0], static_cast<int32_t>(i * 0.001 * 1000)) << i;
    ASSERT_EQ(f.handFrameIndexLow[0], static_cast<uint8_t>(i));  // one frame's blocks, never mixed
    ASSERT_EQ(f.extraFrameIndexLow, static_cast<uint8_t>(i));
    ASSERT_EQ(f.faceValues[0], static_cast<uint8_t>(i));
  }
}

TEST(Recorder, FeedingAllocatesNothing) {
  const ScratchFolder folder("recorder_alloc");
  DataRecordOn recorder;
  const Tpose t;
  ASSERT_TRUE(recorder.StartRecording(0, folder.File("take").c_str(), t.body, t.right, t.left));
  const Blocks b(3);
  // The blocks are built before this reading and counting stops before the expectation, so neither
  // the fixture nor the test framework adds to the count.
  const int before = KSVodoRoviv::testing::AllocationCount();
  KSVodoRoviv::testing::CountAllocationsOnThisThread(true);
  for (int i = 0; i < 1000; ++i) recorder.TakeFrame(b.body, b.right, b.left, b.extra);
  KSVodoRoviv::testing::CountAllocationsOnThisThread(false);
  EXPECT_EQ(KSVodoRoviv::testing::AllocationCount(), before);
  recorder.EndRecording();
}

TEST(Recorder, CancelDeletesTheFileThatWasCreated) {
  const ScratchFolder folder("recorder_cancel");
  const Tpose t;
  {
    DataRecordOn recorder;
    recorder.CancelRecording();  // nothing recorded yet: nothing to delete
    ASSERT_TRUE(
        recorder.StartRecording(1, folder.File("caf\xC3\xA9").c_str(), t.body, t.right, t.left));
    recorder.EndRecording();
    // Looks for any entry instead of a file name, so the check does not depend on how the
    // non-ASCII name is stored. A default-constructed iterator is the end, so equality with it
    // means an empty folder.
    const auto created = std::filesystem::directory_iterator(folder.File(""));
    ASSERT_NE(created, std::filesystem::directory_iterator());
    recorder.CancelRecording();  // after the end: deletes the latest recording
    EXPECT_EQ(std::filesystem::directory_iterator(folder.File("")),
              std::filesystem::directory_iterator());
  }
}

TEST(Recorder, RefusesPathsItCannotUse) {
  const ScratchFolder folder("recorder_paths");
  const Tpose t;
  DataRecordOn recorder;
  EXPECT_FALSE(recorder.StartRecording(0, "", t.body, t.right, t.left));
  EXPECT_FALSE(recorder.StartRecording(0, nullptr, t.body, t.right, t.left));
  EXPECT_FALSE(
      recorder.StartRecording(0, folder.File("missing/take").c_str(), t.body, t.right, t.left));
  EXPECT_FALSE(recorder.IsRecording());

  // An empty path leaves a running recording alone.
  ASSERT_TRUE(recorder.StartRecording(0, folder.File("a").c_str(), t.body, t.right, t.left));
  EXPECT_FALSE(recorder.StartRecording(0, "", t.body, t.right, t.left));
  EXPECT_TRUE(recorder.IsRecording());
  // A second start ends the first recording and keeps its file.
  ASSERT_TRUE(recorder.StartRecording(0, folder.File("b").c_str(), t.body, t.right, t.left));
  const Blocks b(4);
  recorder.TakeFrame(b.body, b.right, b.left, b.extra);
  recorder.EndRecording();
  // No frame was fed before the second start, so the first file is a bare header; frame 4 went to
  // the second file alone.
  EXPECT_EQ(std::filesystem::file_size(folder.File("a.kraw")), 11892u);
  EXPECT_EQ(std::filesystem::file_size(folder.File("b.kraw")), 11892u + 1036u);
}

// A path under which no file can be written is refused before anything
// else, as an empty one is: a recording that runs goes on.
TEST(Recorder, RefusesAPathThatNamesNoFileOrAFolder) {
  const ScratchFolder folder("recorder_no_file");
  const Tpose t;
  DataRecordOn recorder;
  ASSERT_TRUE(recorder.StartRecording(0, folder.File("running").c_str(), t.body, t.right, t.left));
  // Occupies the name that the path "taken" leads to once the extension is added.
  std::filesystem::create_directory(folder.File("taken.kraw"));
  const std::string dir = folder.File("");
  // The extension is appended to the path as given, so a trailing "." turns into "..kraw" and
  // still counts as having no file name.
  const struct {
    std::string given, line;
  } cases[] = {
      {dir, "Error(StartRecord): the path \"" + dir + ".kraw\" has no file name\n"},
      {dir + ".", "Error(StartRecord): the path \"" + dir + "..kraw\" has no file name\n"},
      {dir + "..", "Error(StartRecord): the path \"" + dir + "...kraw\" has no file name\n"},
      {folder.File("taken"),
       "Error(StartRecord): \"" + folder.File("taken.kraw") + "\" is a folder, not a file\n"},
  };
  for (const auto& c : cases) {
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(recorder.StartRecording(0, c.given.c_str(), t.body, t.right, t.left));
    // Compares the whole output, so a second message or a missing newline fails too.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.line);
    EXPECT_TRUE(recorder.IsRecording());
  }
  recorder.EndRecording();
  // The names that the first three cases would have created.
  for (const char* name : {".kraw", "..kraw", "...kraw"}) {
    EXPECT_FALSE(std::filesystem::exists(folder.File(name))) << name;
  }
  EXPECT_TRUE(std::filesystem::is_directory(folder.File("taken.kraw")));
}

#if !defined(_WIN32)
TEST(Recorder, RefusesAFifoWithoutBlocking) {
  const ScratchFolder folder("recorder_fifo");
  const Tpose t;
  const std::string fifo = folder.File("take.kraw");
  // Opening a FIFO for writing normally waits for a reader, and there is none here, so a plain
  // open would hang.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  DataRecordOn recorder;
  // Starts as true so that the expectation below fails unless the call really returned false.
  bool started = true;
  ::testing::internal::CaptureStdout();
  const bool atOnce = testing::ReturnsAtOnce(
      [&] {
        started = recorder.StartRecording(0, folder.File("take").c_str(), t.body, t.right, t.left);
      },
      fifo);
  // Output capture and recording both end before the first assertion that can leave the test
  // early.
  const std::string output = ::testing::internal::GetCapturedStdout();
  recorder.EndRecording();
  ASSERT_TRUE(atOnce) << "blocked on the FIFO";
  EXPECT_FALSE(started);
  EXPECT_EQ(output, "Error(StartRecord): \"" + fifo + "\" is not a regular file\n");
}
#endif

#if !defined(_WIN32)
// A failed write is reported from the recording thread; even without memory
// for the report, the host process goes on.
TEST(RecorderDeathTest, AFailedWriteWithoutMemoryEndsNoProcess) {
  // This style runs the test binary anew for the child, so no threads of earlier tests are carried
  // into it by a fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const ScratchFolder folder("recorder_no_memory");
  const std::string path = folder.File("take");
  // The signal setting and the file size limit stay in the child. With SIGXFSZ ignored, a write
  // past the limit returns an error instead of killing the process. Exit code 2 marks a start that
  // failed, so it cannot pass for success.
  EXPECT_EXIT(
      {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = kraw::kHeaderSize + kraw::kGroupSize;  // room for one frame only
        setrlimit(RLIMIT_FSIZE, &limit);
        DataRecordOn recorder;
        const Tpose t;
        if (!recorder.StartRecording(0, path.c_str(), t.body, t.right, t.left)) std::_Exit(2);
        KSVodoRoviv::testing::ArmAllocationFailures(0, 1 << 30, 0, true);  // the recording thread's
        for (uint32_t i = 0; i < 5; ++i) {
          // Frame 0 still fits under the limit; frame 1 is the first whose write can fail.
          // Allocation failures are armed after the start, which therefore has its memory.
          const Blocks b(i);
          recorder.TakeFrame(b.body, b.right, b.left, b.extra);
        }
        recorder.EndRecording();
        KSVodoRoviv::testing::DisarmAllocationFailures();
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
}  // namespace KSVodoRoviv
