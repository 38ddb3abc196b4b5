// The seven CSV and BVH calls as a host sees them, through the shared library.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "export/bvh_replay.h"
#include "export/temp_folder.h"
#include "export/walk_take.h"
#include "kinovar/kinovar.h"

namespace KSVodoRoviv {
namespace {

using testing::ReadFile;
using testing::TempFolder;
using testing::WalkOptions;
using testing::WalkTake;

ExportProgress Csv() {
  ExportProgress p{-1, -1.0f};
  GetExportProgressCSV(&p);
  return p;
}

ExportProgress Bvh() {
  ExportProgress p{-1, -1.0f};
  GetExportProgressBVH(&p);
  return p;
}

// Runs first in this executable: nothing has been exported yet.
TEST(Exports, ProgressBeforeAnyExportIsIdle) {
  EXPECT_EQ(Csv().stage, 0);
  EXPECT_EQ(Csv().fraction, 0.0f);
  EXPECT_EQ(Bvh().stage, 0);
  EXPECT_EQ(Bvh().fraction, 0.0f);
  GetExportProgressCSV(nullptr);
  GetExportProgressBVH(nullptr);
  CancelExportBVH();  // changes nothing the next export sees
}

TEST(Exports, WriteFilesAndReportTheFinish) {
  const WalkTake walk;
  const TempFolder folder;
  int parts[4] = {1, 1, 1, 1};
  int quantities[5] = {1, 1, 1, 1, 1};
  ExportCSV(folder.File("take").c_str(), walk.md(), parts, quantities);
  EXPECT_EQ(Csv().stage, 4);
  EXPECT_EQ(Csv().fraction, 1.0f);
  EXPECT_TRUE(folder.Exists("take.csv"));
  ExportCSVTitle(folder.File("titles").c_str(), walk.md());
  EXPECT_EQ(Csv().stage, 4);
  EXPECT_TRUE(folder.Exists("titles.csv"));

  ExportBVH(folder.File("take").c_str(), walk.md(), 1, 4);
  for (int poll = 0; poll < 2; ++poll) {
    EXPECT_EQ(Bvh().stage, 4);
    EXPECT_EQ(Bvh().fraction, 1.0f);
  }
  testing::BvhReplay replay;
  ASSERT_TRUE(replay.Parse(ReadFile(folder.File("take.bvh")))) << replay.error();
  EXPECT_EQ(replay.lineCount(), walk.md().frameCount + 1);
}

TEST(Exports, BadArgumentsFailWithoutTouchingAnything) {
  const WalkTake walk;
  const TempFolder folder;
  int parts[4] = {1, 1, 1, 1};
  int quantities[5] = {1, 1, 1, 1, 1};
  ExportCSV(nullptr, walk.md(), parts, quantities);
  EXPECT_EQ(Csv().stage, 3);
  EXPECT_EQ(Csv().fraction, 1.0f);
  ExportCSV(folder.File("a").c_str(), walk.md(), nullptr, quantities);
  EXPECT_EQ(Csv().stage, 3);
  ExportCSV(folder.File("a").c_str(), walk.md(), parts, nullptr);
  EXPECT_FALSE(folder.Exists("a.csv"));
  ExportCSVTitle(nullptr, walk.md());
  EXPECT_EQ(Csv().stage, 3);
  ExportBVH(nullptr, walk.md(), 0, 0);
  EXPECT_EQ(Bvh().stage, 3);
  EXPECT_EQ(Bvh().fraction, 1.0f);
  MotionData still = walk.md();
  still.frequency = 0.0;
  ::testing::internal::CaptureStdout();
  ExportBVH(folder.File("still").c_str(), still, 0, 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Error(ExportBVH): the take's frequency is not a positive number\n");
  EXPECT_EQ(Bvh().stage, 3);
  EXPECT_FALSE(folder.Exists("still.bvh"));
}

#ifndef _WIN32
TEST(Exports, FullDiskIsReported) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const WalkTake walk;
  const TempFolder folder;
  std::filesystem::create_symlink("/dev/full", folder.File("full.csv"));
  int parts[4] = {1, 1, 1, 1};
  int quantities[5] = {1, 1, 1, 1, 1};
  ::testing::internal::CaptureStdout();
  ExportCSV(folder.File("full.csv").c_str(), walk.md(), parts, quantities);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Error(ExportCSV): the file could not be written completely\n");
  EXPECT_EQ(Csv().stage, 3);
  EXPECT_EQ(Csv().fraction, 1.0f);
}
#endif

// Paths are UTF-8 from the host; the file gets the same name.
TEST(Exports, Utf8Paths) {
  WalkOptions options;
  options.frames = 3;
  const WalkTake walk(options);
  const TempFolder folder;
  // "café" exists in every Windows code page the hosts run with (1252, 936);
  // the CJK name only where the system's narrow paths are UTF-8.
  std::vector<std::string> names = {"caf\xC3\xA9"};
#ifndef _WIN32
  names.push_back("\xE5\x8A\xA8\xE4\xBD\x9C");
#endif
  for (const std::string& name : names) {
    ExportBVH(folder.File(name).c_str(), walk.md(), 0, 0);
    EXPECT_EQ(Bvh().stage, 4);
    const std::string utf8 = folder.File(name) + ".bvh";
    const std::u8string file(utf8.begin(), utf8.end());
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(file)));
  }
}

// A second thread polls and cancels while the caller's thread exports.
TEST(Exports, PollAndCancelFromAnotherThread) {
  WalkOptions options;
  options.frames = 3000;
  const WalkTake walk(options);
  const TempFolder folder;
  int parts[4] = {1, 1, 1, 1};
  int quantities[5] = {1, 1, 1, 1, 1};
  for (const bool bvh : {false, true}) {
    std::atomic<bool> done{false};
    std::thread poller([&] {
      float last = 0.0f;
      while (!done.load()) {
        const ExportProgress p = bvh ? Bvh() : Csv();
        EXPECT_GE(p.fraction, p.stage == 2 ? last : 0.0f);
        if (p.stage == 2) last = p.fraction;
        if (p.stage == 2 && p.fraction >= 0.1f) {
          bvh ? CancelExportBVH() : CancelExportCSV();
          break;
        }
      }
    });
    if (bvh) {
      ExportBVH(folder.File("long").c_str(), walk.md(), 0, 3);
    } else {
      ExportCSV(folder.File("long").c_str(), walk.md(), parts, quantities);
    }
    done = true;
    poller.join();
    const ExportProgress p = bvh ? Bvh() : Csv();
    EXPECT_EQ(p.stage, 4);
    EXPECT_EQ(p.fraction, 1.0f);
  }
  testing::BvhReplay replay;
  ASSERT_TRUE(replay.Parse(ReadFile(folder.File("long.bvh"))));
  EXPECT_LT(replay.lineCount(), 3001);
  EXPECT_EQ(replay.declaredFrames(), 3001);
}

// Files for the outside readers (tests/readers): both namings, every order,
// with and without hands, written where the variable points.
TEST(ReaderSamples, WriteForOutsideReaders) {
  const char* folder = std::getenv("KINOSDK_READER_SAMPLES");
  if (folder == nullptr) GTEST_SKIP() << "KINOSDK_READER_SAMPLES is not set";
  for (const bool hands : {false, true}) {
    WalkOptions options;
    options.rightHand = options.leftHand = hands;
    const WalkTake walk(options);
    for (int naming = 0; naming < 2; ++naming) {
      for (int order = 0; order < 6; ++order) {
        const std::string name = std::string(folder) + "/walk_naming" + std::to_string(naming) +
                                 "_order" + std::to_string(order) + (hands ? "_hands" : "_body");
        ExportBVH(name.c_str(), walk.md(), naming, order);
        ASSERT_EQ(Bvh().stage, 4) << name;
      }
    }
  }
}

}  // namespace
}  // namespace KSVodoRoviv
