// The seven CSV and BVH calls as a host sees them, through the shared library.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <locale>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "export/bvh_replay.h"
#include "export/full_disk.h"
#include "export/progress_of.h"
#include "export/temp_folder.h"
#include "export/walk_take.h"
#include "kinovar/kinovar.h"
#include "math/skeleton_tables.h"

namespace KSVodoRoviv {
namespace {

using testing::ReadFile;
using testing::TempFolder;
using testing::WalkOptions;
using testing::WalkTake;

ExportProgress Csv() { return testing::ProgressOf(GetExportProgressCSV); }

ExportProgress Bvh() { return testing::ProgressOf(GetExportProgressBVH); }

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

// A file that cannot be made (its folder is missing) fails the export with a
// line, as every other writer says so.
TEST(Exports, AFileThatCannotBeCreatedIsReported) {
  const WalkTake walk;
  const TempFolder folder;
  int parts[4] = {1, 1, 1, 1};
  int quantities[5] = {1, 1, 1, 1, 1};
  const std::string path = folder.File("missing/take");
  const struct {
    const char* line;
    std::function<void()> run;
    ExportProgress (*progress)();
  } cases[] = {
      {"Error(ExportCSV): the file cannot be created\n",
       [&] { ExportCSV(path.c_str(), walk.md(), parts, quantities); }, Csv},
      {"Error(ExportCSVTitle): the file cannot be created\n",
       [&] { ExportCSVTitle(path.c_str(), walk.md()); }, Csv},
      {"Error(ExportBVH): the file cannot be created\n",
       [&] { ExportBVH(path.c_str(), walk.md(), 0, 0); }, Bvh},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ::testing::internal::CaptureStdout();
    c.run();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.line);
    EXPECT_EQ(c.progress().stage, 3);
    EXPECT_EQ(c.progress().fraction, 1.0f);
  }
  EXPECT_FALSE(folder.Exists("missing"));
}

#ifndef _WIN32
// A full disk fails the export and leaves the file that was there whole: the
// new one is written beside it and takes its place only when complete.
TEST(Exports, FullDiskIsReportedAndKeepsTheOldFile) {
  const WalkTake walk;
  const TempFolder folder;
  int parts[4] = {1, 1, 1, 1};
  int quantities[5] = {1, 1, 1, 1, 1};
  struct Case {
    const char* file;
    const char* line;
    void (*run)(const std::string& path, const MotionData& md, int* parts, int* quantities);
    ExportProgress (*progress)();
  };
  const Case cases[] = {
      {"full.csv", "Error(ExportCSV): the file could not be written completely\n",
       [](const std::string& path, const MotionData& md, int* p, int* q) {
         ExportCSV(path.c_str(), md, p, q);
       },
       Csv},
      {"full.bvh", "Error(ExportBVH): the file could not be written completely\n",
       [](const std::string& path, const MotionData& md, int*, int*) {
         ExportBVH(path.c_str(), md, 0, 0);
       },
       Bvh},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    testing::WriteFile(folder.File(c.file), "the take of yesterday");
    ::testing::internal::CaptureStdout();
    {
      const testing::FullDisk full(4096);
      c.run(folder.File(c.file), walk.md(), parts, quantities);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.line);
    EXPECT_EQ(c.progress().stage, 3);
    EXPECT_EQ(c.progress().fraction, 1.0f);
    EXPECT_EQ(ReadFile(folder.File(c.file)), "the take of yesterday");
    EXPECT_FALSE(folder.Exists(std::string(c.file) + ".saving"));
  }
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
  // The rows written before the cancel are in place, under the target's name.
  const std::string csv = ReadFile(folder.File("long.csv"));
  const auto rows = std::count(csv.begin(), csv.end(), '\n') - 1;
  EXPECT_GT(rows, 0);
  EXPECT_LT(rows, 3000);
  EXPECT_FALSE(folder.Exists("long.csv.saving"));
  EXPECT_FALSE(folder.Exists("long.bvh.saving"));
}

// The slots of the joints of a file in the order it lists them: body slots 0
// to 22, each wrist followed by its fingers (hand slots, offset by 100 for the
// right hand and 200 for the left), the knuckles left out in naming 1.
std::vector<int> SlotsInFileOrder(bool hands, int naming) {
  std::vector<int> slots;
  for (int j = 0; j < kBodyJointCount; ++j) {
    slots.push_back(j);
    const bool wrist = j == Index(Joint::RightHand) || j == Index(Joint::LeftHand);
    if (!hands || !wrist) continue;
    for (int k = 1; k < kHandJointCount; ++k) {
      const bool knuckle = k == Index(HandJoint::IndexFinger) ||
                           k == Index(HandJoint::MiddleFinger) ||
                           k == Index(HandJoint::RingFinger) || k == Index(HandJoint::PinkyFinger);
      if (naming == 1 && knuckle) continue;
      slots.push_back((j == Index(Joint::RightHand) ? 100 : 200) + k);
    }
  }
  return slots;
}

// Where the take has each joint of a file in each of its lines: the
// reference pose, then the frames; "line name x y z" in metres.
std::string JointPositions(const WalkTake& walk, const std::vector<std::string>& names,
                           const std::vector<int>& slots) {
  const MotionData& md = walk.md();
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out.precision(6);
  out << std::fixed;
  for (int line = 0; line <= md.frameCount; ++line) {
    for (std::size_t n = 0; n < slots.size(); ++n) {
      const int slot = slots[n];
      std::array<double, 3> p{};
      if (slot < 100) {
        const double* at = line == 0 ? md.bodyRefPos[slot] : md.body[line - 1].jointPos[slot];
        p = {at[0], at[1], at[2]};
      } else {
        const int side = slot / 100 - 1;
        const int k = slot % 100;
        const auto& reference = side == 0 ? md.rightHandRefPos : md.leftHandRefPos;
        p = line == 0 ? std::array<double, 3>{reference[k][0], reference[k][1], reference[k][2]}
                      : walk.HandPositions(side, line - 1)[k];
      }
      out << line << ' ' << names.at(n) << ' ' << p[0] << ' ' << p[1] << ' ' << p[2] << '\n';
    }
  }
  return out.str();
}

// Files for the outside readers (tests/readers): both namings, every order,
// without hands, with both and with one, written where the variable points,
// each with the joint positions that replaying it must give beside it
// (name.joints). Every file with hands has the full tree: its name ends in
// _hands.bvh.
TEST(ReaderSamples, WriteForOutsideReaders) {
  const char* folder = std::getenv("KINOSDK_READER_SAMPLES");
  if (folder == nullptr) GTEST_SKIP() << "KINOSDK_READER_SAMPLES is not set";
  struct Tracks {
    bool right;
    bool left;
    const char* suffix;
  };
  for (const Tracks tracks :
       {Tracks{false, false, "_body"}, Tracks{true, true, "_hands"},
        Tracks{true, false, "_right_hands"}, Tracks{false, true, "_left_hands"}}) {
    WalkOptions options;
    options.rightHand = tracks.right;
    options.leftHand = tracks.left;
    const bool hands = tracks.right || tracks.left;
    const WalkTake walk(options);
    for (int naming = 0; naming < 2; ++naming) {
      for (int order = 0; order < 6; ++order) {
        const std::string name = std::string(folder) + "/walk_naming" + std::to_string(naming) +
                                 "_order" + std::to_string(order) + tracks.suffix;
        ExportBVH(name.c_str(), walk.md(), naming, order);
        ASSERT_EQ(Bvh().stage, 4) << name;
        testing::BvhReplay replay;
        ASSERT_TRUE(replay.Parse(ReadFile(name + ".bvh"))) << replay.error();
        const std::vector<int> slots = SlotsInFileOrder(hands, naming);
        ASSERT_EQ(replay.jointNames().size(), slots.size()) << name;
        std::ofstream(name + ".joints", std::ios::binary)
            << JointPositions(walk, replay.jointNames(), slots);
      }
    }
  }
}

}  // namespace
}  // namespace KSVodoRoviv
