// Files named in Chinese, through the shared library as a host calls it. The
// host passes UTF-8; on Windows the library opens motion-data, CSV, BVH and
// settings files in the ANSI code page, so these tests run where that is code
// page 936. The test itself looks at the folder through the wide-character
// functions there, so a file written under a garbled name cannot pass.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "export/bvh_replay.h"
#include "export/walk_take.h"
#include "kinovar/kinovar.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace KSVodoRoviv {
namespace {

namespace fs = std::filesystem;

using testing::WalkOptions;
using testing::WalkTake;

// On a grid of whole milliseconds, so that a loaded take is the saved one:
// loading puts a take on the time grid of its frequency.
WalkOptions Walk() {
  WalkOptions options;
  options.frequency = 100.0;
  return options;
}

// Stored words hold a quaternion component to 1e-4 and the root to 1e-5 m.
constexpr double kQuatTolerance = 1e-4;
constexpr double kRootTolerance = 2e-5;

// Narrow literals here are UTF-8, the compiler's execution character set.
fs::path PathOf(const std::string& utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The names in a folder as UTF-8, however the system stores them.
std::set<std::string> NamesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    names.insert(Utf8(entry.path().filename()));
  }
  return names;
}

void ExpectSameTake(const MotionData& got, const MotionData& want, const char* what) {
  SCOPED_TRACE(what);
  ASSERT_EQ(got.frameCount, want.frameCount);
  ASSERT_NE(got.body, nullptr);
  EXPECT_NEAR(got.frequency, want.frequency, 0.1);
  for (int f = 0; f < want.frameCount; ++f) {
    for (int s = 0; s < KINOVAR_BODY_JOINTS; ++s) {
      for (int c = 0; c < 4; ++c) {
        ASSERT_NEAR(got.body[f].segmentQuat[s][c], want.body[f].segmentQuat[s][c], kQuatTolerance)
            << "frame " << f << " segment " << s;
      }
    }
    for (int c = 0; c < 3; ++c) {
      ASSERT_NEAR(got.body[f].jointPos[0][c], want.body[f].jointPos[0][c], kRootTolerance)
          << "frame " << f;
    }
  }
}

class ChinesePaths : public ::testing::Test {
 protected:
  void SetUp() override {
#if defined(_WIN32)
    // Anything else and the names below cannot be told to the narrow file functions.
    ASSERT_EQ(GetACP(), 936u) << "run this test in a Chinese locale";
#endif
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::temp_directory_path() / (std::string("kinovar_") + info->name());
    fs::remove_all(root_);
    folder_ = root_ / PathOf("动作捕捉");
    ASSERT_TRUE(fs::create_directories(folder_));
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  fs::path At(const std::string& name) const { return folder_ / PathOf(name); }
  // A file of the folder, as the UTF-8 path the library takes.
  std::string In(const std::string& name) const { return Utf8(At(name)); }

  fs::path root_;
  fs::path folder_;
};

TEST_F(ChinesePaths, TakesAreSavedStreamedAndLoadedBack) {
  const WalkTake walk(Walk());
  WalkOptions turning = Walk();
  turning.turnDegreesPerFrame = -4.0;
  const WalkTake other(turning);

  SaveMD(walk.md(), In("走路").c_str());
  MotionData saved{};
  LoadMD(In("走路").c_str(), &saved);
  ExpectSameTake(saved, walk.md(), "saved");
  DeleteMD(&saved);

  // Streamed as a live host writes it, one single-frame record at a time.
  MotionData ref = walk.md();
  WriteMDFileHead(In("实时").c_str(), &ref.bodyRefPos[0][0], &ref.rightHandRefPos[0][0],
                  &ref.leftHandRefPos[0][0], ref.frequency, 1, 1, 1, 1);
  for (int f = 0; f < ref.frameCount; ++f) {
    MotionData one = ref;
    one.frameCount = 1;
    one.body += f;
    one.rightHand += f;
    one.leftHand += f;
    one.face += f;
    AppendFrameData_(&one);
  }
  CloseMDFile();
  MotionData streamed{};
  LoadMD(In("实时.md").c_str(), &streamed);
  ExpectSameTake(streamed, walk.md(), "streamed");
  ASSERT_NE(streamed.face, nullptr);
  EXPECT_NEAR(streamed.face[7].weights[3], walk.md().face[7].weights[3], 0.01);
  DeleteMD(&streamed);

  MotionData pair[2] = {walk.md(), other.md()};
  SaveMDMult(pair, In("两人").c_str(), 2);
  std::uint32_t count = 0;
  GetLoadMDCount(In("两人.mdm").c_str(), &count);
  ASSERT_EQ(count, 2u);
  MotionData group[2] = {};
  LoadMDMult(In("两人.mdm").c_str(), group);
  ExpectSameTake(group[0], walk.md(), "first person");
  ExpectSameTake(group[1], other.md(), "second person");
  DeleteMDMuti(group, 2);

  EXPECT_EQ(NamesIn(folder_), (std::set<std::string>{"走路.md", "实时.md", "两人.mdm"}));
}

TEST_F(ChinesePaths, ExportsWriteEveryFormatUnderTheGivenNames) {
  WalkTake walk(Walk());
  const int frames = walk.md().frameCount;

  int parts[4] = {1, 1, 1, 1};
  int quantities[5] = {1, 1, 1, 1, 1};
  ExportCSV(In("走路").c_str(), walk.md(), parts, quantities);
  std::istringstream csv(ReadText(At("走路.csv")));
  int csvLines = 0;
  for (std::string line; std::getline(csv, line);) ++csvLines;
  EXPECT_EQ(csvLines, 1 + frames);  // the titles, then a line a frame
  ExportCSVTitle(In("标题").c_str(), walk.md());
  EXPECT_EQ(ReadText(At("标题.csv")).rfind("Hips position X(m),", 0), 0u);

  ExportBVH(In("走路").c_str(), walk.md(), 1, 4);
  testing::BvhReplay bvh;
  ASSERT_TRUE(bvh.Parse(ReadText(At("走路.bvh")))) << bvh.error();
  EXPECT_EQ(bvh.lineCount(), frames + 1);

  int persons = 1;
  ASSERT_EQ(ExportFBXSkeleton(In("走路.fbx").c_str(), &walk.md(), &persons, 0), 0);
  int models = 0;
  ASSERT_EQ(GetModelCountFBX(&models, In("走路").c_str()), 0);
  ASSERT_EQ(models, 1);
  MotionData extracted{};
  ASSERT_EQ(ExtractMotionFBXToMDMulti(&extracted, nullptr), 0);
  // The file's first key holds the reference pose; the take follows it.
  ASSERT_EQ(extracted.frameCount, frames + 1);
  for (int f = 0; f < frames; ++f) {
    EXPECT_NEAR(extracted.body[f + 1].jointPos[0][2], walk.md().body[f].jointPos[0][2],
                kRootTolerance);
  }
  DeleteMD(&extracted);
  // The skeleton file serves as a model too: its nodes are named for their slots.
  EXPECT_TRUE(ExportFBXWithBS(In("走路.fbx").c_str(), &walk.md(), In("角色").c_str()));

  std::ofstream(At("设置.json"), std::ios::binary) << R"({"FaceBlendShapeNodesName": ["Body"]})";
  EXPECT_TRUE(LoadWriteMotionSettingsJsonWithBS(In("设置").c_str()));

  EXPECT_EQ(NamesIn(folder_), (std::set<std::string>{"走路.csv", "标题.csv", "走路.bvh", "走路.fbx",
                                                     "角色.fbx", "设置.json"}));
}

// In code page 936 the last byte of 運 is the byte of a backslash: a name
// that ends in it is still a name, not a folder.
TEST_F(ChinesePaths, NamesEndingInALetterWhoseLastByteIsABackslashAreTaken) {
  WalkTake walk(Walk());
  int parts[4] = {1, 1, 1, 1};
  int quantities[5] = {1, 1, 1, 1, 1};
  SaveMD(walk.md(), In("命運").c_str());
  SaveMDMult(&walk.md(), In("命運").c_str(), 1);
  ExportCSV(In("命運").c_str(), walk.md(), parts, quantities);
  ExportBVH(In("命運").c_str(), walk.md(), 0, 0);
  MotionData loaded{};
  LoadMD(In("命運").c_str(), &loaded);
  ExpectSameTake(loaded, walk.md(), "loaded");
  DeleteMD(&loaded);
  std::ofstream(At("運.json"), std::ios::binary) << "{}";
  EXPECT_TRUE(LoadWriteMotionSettingsJsonWithBS(In("運").c_str()));

  EXPECT_EQ(NamesIn(folder_),
            (std::set<std::string>{"命運.md", "命運.mdm", "命運.csv", "命運.bvh", "運.json"}));
}

}  // namespace
}  // namespace KSVodoRoviv
