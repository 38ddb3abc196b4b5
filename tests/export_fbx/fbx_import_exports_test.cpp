// The FBX import calls as a host sees them, through the shared library: a
// skeleton export read back, the calls' failures and their progress.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "export/progress_of.h"
#include "export/temp_folder.h"
#include "export/walk_take.h"
#include "export_fbx/import_rig_fixture.h"
#include "kinovar/kinovar.h"
#include "math/console_capture.h"
#include "math/skeleton_tables.h"
#include "motiondata/records.h"

namespace KSVodoRoviv {
namespace {

using testing::CapturedLines;
using testing::TempFolder;
using testing::WalkOptions;
using testing::WalkTake;

// Single-precision angles and centimetres in the file.
constexpr double kTurnTolerance = 2e-5;
constexpr double kMetreTolerance = 2e-5;

ExportProgress Progress() { return testing::ProgressOf(GetExtractProgressFBX); }

struct Info {
  char* stacks = nullptr;
  std::uint32_t stacksLength = 0;
  int stackCount = 0;
  char* models = nullptr;
  std::uint32_t modelsLength = 0;
  std::uint32_t modelCount = 0;

  bool Read(const std::string& path) {
    return GetMotionInfoFBX(path.c_str(), &stacks, &stacksLength, &stackCount, &models,
                            &modelsLength, &modelCount);
  }
};

class Records {
 public:
  explicit Records(std::size_t n) : records_(n) {}
  ~Records() {
    for (MotionData& r : records_) DeleteMD(&r);
  }
  MotionData* data() { return records_.data(); }
  MotionData& operator[](std::size_t i) { return records_[i]; }

 private:
  std::vector<MotionData> records_;
};

// q and -q are the same turn.
void ExpectSameTurn(const double got[4], const double want[4], const std::string& where) {
  double dot = 0.0, norm = 0.0;
  for (int i = 0; i < 4; ++i) {
    dot += got[i] * want[i];
    norm += want[i] * want[i];
  }
  EXPECT_NEAR(std::abs(dot) / std::sqrt(norm), std::sqrt(norm) > 0.0 ? 1.0 : 0.0, kTurnTolerance)
      << where;
}

// Frame k of the take is frame k + 1 of what comes back: the file starts
// with the rest pose.
void ExpectTakeReturns(const MotionData& take, const MotionData& back) {
  ASSERT_EQ(back.frameCount, take.frameCount + 1);
  EXPECT_EQ(back.frequency, take.frequency);
  for (int s = 0; s < kBodyJointCount; ++s) {
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(back.bodyRefPos[s][i], take.bodyRefPos[s][i], kMetreTolerance) << s;
    }
  }
  for (int k = 0; k < take.frameCount; ++k) {
    const BodyFrame& want = take.body[k];
    const BodyFrame& got = back.body[k + 1];
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(got.jointPos[0][i], want.jointPos[0][i], kMetreTolerance);
    for (int s = 0; s < kBodyJointCount; ++s) {
      // The file's wrists turn with the hands' own orientations.
      const double* expected = want.segmentQuat[s];
      if (s == Index(Joint::RightHand)) expected = take.rightHand[k].jointQuat[0];
      if (s == Index(Joint::LeftHand)) expected = take.leftHand[k].jointQuat[0];
      ExpectSameTurn(got.segmentQuat[s], expected,
                     "frame " + std::to_string(k) + " slot " + std::to_string(s));
    }
    for (int j = 1; j < kHandJointCount; ++j) {
      ExpectSameTurn(back.rightHand[k + 1].jointQuat[j], take.rightHand[k].jointQuat[j],
                     "right hand " + std::to_string(j));
      ExpectSameTurn(back.leftHand[k + 1].jointQuat[j], take.leftHand[k].jointQuat[j],
                     "left hand " + std::to_string(j));
    }
  }
}

// The walk seen in a mirror across x. The walk puts its right side at -x
// while it faces +y; takes have their right side at +x, which the import
// finds again from the model's own limbs.
void MirrorAcrossX(MotionData& md) {
  const auto mirrorPoint = [](double p[3]) { p[0] = -p[0]; };
  const auto mirrorTurn = [](double q[4]) {
    q[2] = -q[2];
    q[3] = -q[3];
  };
  for (auto& p : md.bodyRefPos) mirrorPoint(p);
  for (auto& p : md.rightHandRefPos) mirrorPoint(p);
  for (auto& p : md.leftHandRefPos) mirrorPoint(p);
  for (int k = 0; k < md.frameCount; ++k) {
    for (auto& p : md.body[k].jointPos) mirrorPoint(p);
    for (auto& q : md.body[k].segmentQuat) mirrorTurn(q);
    for (HandFrame* hand : {&md.rightHand[k], &md.leftHand[k]}) {
      mirrorPoint(hand->wristPos);
      for (auto& q : hand->jointQuat) mirrorTurn(q);
    }
  }
}

// The walk in the axes our files bring it back in (see MirrorAcrossX).
class MirroredWalk : public WalkTake {
 public:
  explicit MirroredWalk(const WalkOptions& options) : WalkTake(options) { MirrorAcrossX(md()); }
};

// One person in a skeleton file, through the host's call.
int ExportSkeleton(const std::string& path, MotionData& take) {
  int persons = 1;
  return ExportFBXSkeleton(path.c_str(), &take, &persons, 0);
}

// Runs first in this executable: nothing has been imported yet.
TEST(FbxImportExports, ProgressBeforeAnyImportIsIdle) {
  EXPECT_EQ(Progress().stage, 0);
  EXPECT_EQ(Progress().fraction, 0.0f);
  GetExtractProgressFBX(nullptr);
  CancelExtractMotionFBX();  // changes nothing the next import sees
}

TEST(FbxImportExports, ASkeletonExportComesBackThroughBothExtractions) {
  MirroredWalk walk({.frames = 24, .frequency = 30.0});
  TempFolder folder;
  ASSERT_EQ(ExportSkeleton(folder.File("walk.fbx"), walk.md()), 0);

  Info info;
  ASSERT_TRUE(info.Read(folder.File("walk.fbx")));
  EXPECT_EQ(info.stackCount, 1);
  EXPECT_EQ(std::string(info.models, info.modelsLength), "KESTOR_Reference");
  Records listed(1);
  ASSERT_TRUE(ExtractMotionFBXToMD(listed.data()));
  EXPECT_EQ(Progress().stage, 0);  // this extraction reports nothing
  ExpectTakeReturns(walk.md(), listed[0]);

  int count = 0;
  ASSERT_EQ(GetModelCountFBX(&count, folder.File("walk").c_str()), 0);  // ".fbx" is added
  EXPECT_EQ(count, 1);
  Records counted(1);
  ASSERT_EQ(ExtractMotionFBXToMDMulti(counted.data(), nullptr), 0);
  const ExportProgress done = Progress();
  EXPECT_EQ(done.stage, 4);
  EXPECT_EQ(done.fraction, 1.0f);
  EXPECT_EQ(Progress().stage, 0);
  ExpectTakeReturns(walk.md(), counted[0]);
}

// A root that keeps rolling one way, 300 turns over the take, comes back
// frame by frame: the file's keys keep their precision however far the
// turns wind up.
TEST(FbxImportExports, ASpinningRootComesBack) {
  MirroredWalk walk({.frames = 900, .frequency = 30.0});
  for (int k = 0; k < walk.md().frameCount; ++k) {
    // The Hips roll on about their own x axis: q := q x (cos a, sin a, 0, 0).
    double* q = walk.md().body[k].segmentQuat[Index(Joint::Hips)];
    const double half = 119.7 * k * std::numbers::pi / 360.0;
    const double c = std::cos(half), s = std::sin(half);
    const double w = q[0], x = q[1], y = q[2], z = q[3];
    q[0] = w * c - x * s;
    q[1] = x * c + w * s;
    q[2] = y * c + z * s;
    q[3] = z * c - y * s;
  }
  TempFolder folder;
  ASSERT_EQ(ExportSkeleton(folder.File("spin.fbx"), walk.md()), 0);
  Info info;
  ASSERT_TRUE(info.Read(folder.File("spin.fbx")));
  Records records(1);
  ASSERT_TRUE(ExtractMotionFBXToMD(records.data()));
  ExpectTakeReturns(walk.md(), records[0]);
  // The angle between the Hips' turn and the take's, from the vector part of
  // got* x want, at most as large as float keys near half a turn give it.
  double worst = 0.0;
  for (int k = 0; k < walk.md().frameCount; ++k) {
    const double* a = records[0].body[k + 1].segmentQuat[Index(Joint::Hips)];
    const double* b = walk.md().body[k].segmentQuat[Index(Joint::Hips)];
    const double x = a[0] * b[1] - a[1] * b[0] - a[2] * b[3] + a[3] * b[2];
    const double y = a[0] * b[2] + a[1] * b[3] - a[2] * b[0] - a[3] * b[1];
    const double z = a[0] * b[3] - a[1] * b[2] + a[2] * b[1] - a[3] * b[0];
    worst = std::max(worst, 2.0 * std::sqrt(x * x + y * y + z * z));
  }
  EXPECT_LT(worst, 2e-5);  // radians
}

// A take keyed onto a model comes back from the file: each matched slot's
// turn and the Hips' place, frame by frame.
TEST(FbxImportExports, ATakeKeyedOntoAModelComesBack) {
  testing::RigScene rig = testing::MakeRigScene();
  TempFolder folder;
  std::string error;
  ASSERT_TRUE(rig.scene.Save(folder.File("model.fbx"), fbx::DocumentFormat::Binary, error));
  MirroredWalk walk({.frames = 12, .frequency = 30.0});
  ASSERT_TRUE(
      ExportFBXWithBS(folder.File("model").c_str(), &walk.md(), folder.File("keyed").c_str()));
  Info info;
  ASSERT_TRUE(info.Read(folder.File("keyed.fbx")));
  ASSERT_EQ(info.modelCount, 1u);
  Records records(1);
  ASSERT_TRUE(ExtractMotionFBXToMD(records.data()));
  // As in the skeleton files, the model's initial pose stands before the take.
  const MotionData& back = records[0];
  ASSERT_EQ(back.frameCount, walk.md().frameCount + 1);
  for (int k = 0; k < walk.md().frameCount; ++k) {
    const BodyFrame& want = walk.md().body[k];
    const BodyFrame& got = back.body[k + 1];
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(got.jointPos[0][i], want.jointPos[0][i], kMetreTolerance);
    // The model's spine has three joints: its fourth slot is not its own.
    for (int s = 0; s < kBodyJointCount; ++s) {
      if (s == Index(Joint::Spine3)) continue;
      const double* expected = want.segmentQuat[s];
      if (s == Index(Joint::RightHand)) expected = walk.md().rightHand[k].jointQuat[0];
      if (s == Index(Joint::LeftHand)) expected = walk.md().leftHand[k].jointQuat[0];
      ExpectSameTurn(got.segmentQuat[s], expected,
                     "frame " + std::to_string(k) + " slot " + std::to_string(s));
    }
  }
}

// An extraction on one thread; a second thread follows it, is refused while
// it runs and cancels it.
TEST(FbxImportExports, ASecondThreadFollowsRefusesAndCancels) {
  const WalkOptions options{.frames = 600};
  MirroredWalk walk(options);
  TempFolder folder;
  ASSERT_EQ(ExportSkeleton(folder.File("long.fbx"), walk.md()), 0);
  int count = 0;
  ASSERT_EQ(GetModelCountFBX(&count, folder.File("long.fbx").c_str()), 0);
  Records records(1);
  int busy = -1;
  std::atomic<bool> finished{false};
  std::thread follower([&] {
    for (;;) {
      // An extraction that ends before this thread sees it leaves nothing to follow.
      if (finished.load()) return;
      const ExportProgress p = Progress();
      if (p.stage == 2 && p.fraction > 0.02f) break;
      std::this_thread::yield();
    }
    int ignored = 0;
    busy = GetModelCountFBX(&ignored, folder.File("long.fbx").c_str());
    CancelExtractMotionFBX();
  });
  const int code = ExtractMotionFBXToMDMulti(records.data(), nullptr);
  finished.store(true);
  follower.join();
  if (busy == -1) GTEST_SKIP() << "the extraction ended before the second thread saw it run";
  EXPECT_EQ(busy, 1);
  EXPECT_EQ(code, 2);
  const ExportProgress p = Progress();
  EXPECT_EQ(p.stage, 3);
  EXPECT_LT(p.fraction, 0.99f);
  // The record holds the frames done so far, counts only those, and each is read whole.
  const MotionData& part = records[0];
  ASSERT_NE(part.body, nullptr);
  ASSERT_GT(part.frameCount, 0);
  EXPECT_LT(part.frameCount, options.frames + 1);
  const double* last = part.body[part.frameCount - 1].segmentQuat[Index(Joint::Head)];
  EXPECT_NEAR(last[0] * last[0] + last[1] * last[1] + last[2] * last[2] + last[3] * last[3], 1.0,
              1e-9);
  // The loaded file stays: the next extraction runs to its end.
  Records again(1);
  EXPECT_EQ(ExtractMotionFBXToMDMulti(again.data(), nullptr), 0);
  EXPECT_EQ(again[0].frameCount, options.frames + 1);
}

TEST(FbxImportExports, UnusableArgumentsFailAndSayWhy) {
  Info info;
  char* text = nullptr;
  std::uint32_t length = 0;
  int stacks = 0;
  std::uint32_t models = 0;
  const auto lines = CapturedLines([&] {
    EXPECT_FALSE(GetMotionInfoFBX(nullptr, &text, &length, &stacks, &text, &length, &models));
    EXPECT_FALSE(GetMotionInfoFBX("x.fbx", nullptr, &length, &stacks, &text, &length, &models));
    EXPECT_FALSE(ExtractMotionFBXToMD(nullptr));
    EXPECT_EQ(GetModelCountFBX(nullptr, "x.fbx"), 14);
    int count = 0;
    EXPECT_EQ(GetModelCountFBX(&count, nullptr), 14);
    EXPECT_EQ(ExtractMotionFBXToMDMulti(nullptr, nullptr), 41);
    SelectMotionFBX(nullptr, "Take 001");
  });
  const std::vector<std::string> expected = {"Error(GetMotionInfoFBX): path is null",
                                             "Error(GetMotionInfoFBX): an output is null",
                                             "Error(ExtractMotionFBXToMD): records are null",
                                             "Error(GetModelCountFBX): count is null",
                                             "Error(GetModelCountFBX): path is null",
                                             "Error(ExtractMotionFBXToMDMulti): records are null",
                                             "Error(SelectMotionFBX): a name is null"};
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(Progress().stage, 3);  // the refused extraction set the report flag
  EXPECT_EQ(Progress().stage, 3);
  EXPECT_EQ(text, nullptr);
}

TEST(FbxImportExports, AFileThatCannotBeReadLeavesNothingToExtract) {
  TempFolder folder;
  Info info;
  EXPECT_FALSE(info.Read(folder.File("missing.fbx")));
  Records records(1);
  EXPECT_FALSE(ExtractMotionFBXToMD(records.data()));
  EXPECT_EQ(records[0].body, nullptr);
  EXPECT_EQ(ExtractMotionFBXToMDMulti(records.data(), nullptr), 41);
  EXPECT_EQ(records[0].body, nullptr);
}

}  // namespace
}  // namespace KSVodoRoviv
