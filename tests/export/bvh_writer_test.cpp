#include "export/bvh_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>
#include <thread>

#include "export/bvh_replay.h"
#include "export/full_disk.h"
#include "export/temp_folder.h"
#include "export/walk_take.h"
#include "math/skeleton_names.h"

namespace KSVodoRoviv {
namespace {

using testing::BvhReplay;
using testing::ReadFile;
using testing::TempFolder;
using testing::WalkOptions;
using testing::WalkTake;

// Frame positions are printed in centimetres with two decimals, which is at most 0.00005 m off on
// an axis. A whole millimetre leaves room for rounded angles, whose errors add up along a chain of
// joints.
constexpr double kReplayTolerance = 0.001;  // metres

struct Written {
  ExportOutcome outcome;
  ExportProgress progress;
  std::string text;
};

// The progress is read after the export has returned, so it is the final one. `name` is looked up
// exactly as given, so it needs its extension here; when no such file exists the text stays empty,
// which is how a refused export shows up.
Written Write(const MotionData& take, int naming, int order, BvhExportState& state,
              const TempFolder& folder, const std::string& name = "take.bvh") {
  Written w;
  w.outcome = WriteBvhFile(folder.File(name), take, naming, order, state);
  w.progress = state.run.Peek();
  w.text = folder.Exists(name) ? ReadFile(folder.File(name)) : std::string();
  return w;
}

// The bone names of a naming, slot by slot, or "" where the tree has no joint.
std::string BodyName(BvhNaming naming, int joint) { return BvhBoneNames(naming)[joint]; }
// Turns the table's marker for a slot without a joint into "", so callers can skip the slot
// instead of looking up a name the file does not have.
std::string HandName(BvhNaming naming, HandSide side, int slot) {
  const std::string name = BvhBoneNames(naming)[BvhBoneIndex(side, slot)];
  return name == kBvhUnnamedBone ? std::string() : name;
}

void ExpectNear(const std::array<double, 3>& replayed, const double* expected,
                const std::string& what) {
  const double d =
      std::hypot(replayed[0] - expected[0], replayed[1] - expected[1], replayed[2] - expected[2]);
  EXPECT_LT(d, kReplayTolerance) << what;
}

// Every joint of the file lands where the take has it: the reference pose in
// the rest-pose line, the frames' positions in the lines after it.
void ExpectReplayMatches(const BvhReplay& replay, const WalkTake& walk, BvhNaming naming,
                         bool withHands) {
  const MotionData& md = walk.md();
  // ASSERT leaves this helper only, not the calling test. It keeps the loop below from indexing
  // frames the take does not have when the line count is wrong.
  ASSERT_EQ(replay.lineCount(), md.frameCount + 1);
  for (int line = 0; line < replay.lineCount(); ++line) {
    const auto positions = replay.Positions(line);
    const std::string where = " in line " + std::to_string(line);
    for (int j = 0; j < kBodyJointCount; ++j) {
      const double* expected = line == 0 ? md.bodyRefPos[j] : md.body[line - 1].jointPos[j];
      ExpectNear(positions.at(BodyName(naming, j)), expected, BodyName(naming, j) + where);
    }
    if (!withHands) continue;
    for (const HandSide side : {HandSide::Right, HandSide::Left}) {
      const int s = static_cast<int>(side);
      const auto frame =
          line == 0 ? decltype(walk.HandPositions(0, 0)){} : walk.HandPositions(s, line - 1);
      // Slot 0 is left out, so 19 of a hand's 20 slots are compared. In naming 1 some of these
      // have no name and are skipped as well.
      for (int k = 1; k < kHandJointCount; ++k) {
        const std::string name = HandName(naming, side, k);
        if (name.empty()) continue;
        const double* expected =
            line == 0 ? (side == HandSide::Right ? md.rightHandRefPos[k] : md.leftHandRefPos[k])
                      : frame[k].data();
        ExpectNear(positions.at(name), expected, name + where);
      }
    }
  }
}

struct ReplayCase {
  int naming;
  int order;
  bool hands;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ReplayCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ReplayCase& c, std::ostream* os) {
  *os << "naming " << c.naming << ", order " << c.order << (c.hands ? ", hands" : ", body");
}

class BvhReplayTest : public ::testing::TestWithParam<ReplayCase> {};

TEST_P(BvhReplayTest, ReplayGivesTheTakesJointPositions) {
  const ReplayCase c = GetParam();
  WalkOptions options;
  options.rightHand = options.leftHand = c.hands;
  const WalkTake walk(options);
  BvhExportState state;
  const TempFolder folder;
  const Written w = Write(walk.md(), c.naming, c.order, state, folder);
  ASSERT_EQ(w.outcome, ExportOutcome::Finished);
  // The final fraction is compared exactly: a finished export has to publish 1.0 itself, not a
  // value that comes close to it.
  EXPECT_EQ(w.progress.stage, 4);
  EXPECT_EQ(w.progress.fraction, 1.0f);

  BvhReplay replay;
  ASSERT_TRUE(replay.Parse(w.text)) << replay.error();
  EXPECT_EQ(replay.declaredFrames(), walk.md().frameCount + 1);
  EXPECT_NEAR(replay.frameTime(), 1.0 / 60.0, 1e-6);
  // The root has 6 channels and the other 22 body joints 3 each: 6 + 66 = 72. Two hands add 2 * 19
  // * 3 = 114, giving 186. Naming 1 leaves out 4 joints a hand, so 186 - 2 * 4 * 3 = 162.
  const int channels = !c.hands ? 72 : (c.naming == 1 ? 162 : 186);
  EXPECT_EQ(replay.channelCount(), channels);
  ExpectReplayMatches(replay, walk, BvhNamingFromCode(c.naming), c.hands);
}

// Two namings, six rotation orders, with and without hands: 24 cases. Orders 0 to 5 are the valid
// codes; others are covered by UnknownCodesFallBack.
std::vector<ReplayCase> AllReplayCases() {
  std::vector<ReplayCase> cases;
  for (int naming : {0, 1}) {
    for (int order = 0; order < 6; ++order) {
      for (bool hands : {false, true}) cases.push_back({naming, order, hands});
    }
  }
  return cases;
}

// GoogleTest accepts only letters, digits and underscores in these names, and they must differ
// within the suite. Naming 1, order 3 with hands becomes "naming1_order3_hands".
std::string CaseName(const ::testing::TestParamInfo<ReplayCase>& c) {
  return "naming" + std::to_string(c.param.naming) + "_order" + std::to_string(c.param.order) +
         (c.param.hands ? "_hands" : "_body");
}

INSTANTIATE_TEST_SUITE_P(SchemesOrdersHands, BvhReplayTest, ::testing::ValuesIn(AllReplayCases()),
                         CaseName);

// A hand without a track moves with the body's wrist rather than staying
// frozen in world space.
TEST(BvhWriter, HandWithoutTrackFollowsTheBodyWrist) {
  // One hand is tracked at a time, so both sides take the role of the untracked one.
  for (const bool rightTracked : {true, false}) {
    WalkOptions options;
    options.rightHand = rightTracked;
    options.leftHand = !rightTracked;
    const WalkTake walk(options);
    for (int naming : {0, 1}) {
      BvhExportState state;
      const TempFolder folder;
      const Written w = Write(walk.md(), naming, 3, state, folder);
      BvhReplay replay;
      ASSERT_TRUE(replay.Parse(w.text)) << replay.error();
      // The same counts as with two tracked hands: a missing track does not remove the hand's
      // joints from the hierarchy.
      EXPECT_EQ(replay.channelCount(), naming == 1 ? 162 : 186);
      ExpectReplayMatches(replay, walk, BvhNamingFromCode(naming), true);
    }
  }
}

TEST(BvhWriter, HierarchyTextAndMotionHeader) {
  WalkOptions options;
  options.frames = 1;
  options.frequency = 100.0;
  options.rightHand = options.leftHand = false;
  const WalkTake walk(options);
  BvhExportState state;
  const TempFolder folder;
  const Written w = Write(walk.md(), 0, 0, state, folder);
  // rfind with start position 0 can match at the very beginning only, so this is a "starts with"
  // check. The text is compared byte for byte, which includes the sign in "-0.0000", the tabs and
  // the channel order Z, Y, X of order code 0.
  EXPECT_EQ(
      w.text.rfind("HIERARCHY\nROOT Hips\n{\n\tOFFSET -0.0000 95.0000 0.0000\n"
                   "\tCHANNELS 6 Xposition Yposition Zposition Zrotation Yrotation Xrotation\n"
                   "\tJOINT RightUpperLeg\n\t{\n\t\tOFFSET 9.0000 -3.0000 0.0000\n"
                   "\t\tCHANNELS 3 Zrotation Yrotation Xrotation\n",
                   0),
      0u)
      << w.text.substr(0, 300);
  // The right toe's End Site reaches a fifth of the foot's length beyond the toe.
  EXPECT_NE(
      w.text.find("\t\t\t\t\tEnd Site\n\t\t\t\t\t{\n\t\t\t\t\t\tOFFSET -0.0000 0.0000 2.8000\n"
                  "\t\t\t\t\t}\n"),
      std::string::npos);
  const std::size_t motion = w.text.find("MOTION\n");
  ASSERT_NE(motion, std::string::npos);
  const std::string tail = w.text.substr(motion);
  // One frame plus the rest pose makes 2 lines, and 100 Hz gives a frame time of 0.010000 s.
  EXPECT_EQ(tail.rfind("MOTION\nFrames: 2\nFrame Time: 0.010000\n", 0), 0u);
  // Rest-pose line: the Hips reference in centimetres, then zero angles.
  const std::string rest = tail.substr(tail.find("0.010000\n") + 9);
  // Motion values carry two decimals where the OFFSET lines carry four, so the same hip height
  // reads 95.00 here and 95.0000 above.
  EXPECT_EQ(rest.rfind("-0.00 95.00 0.00 ", 0), 0u) << rest.substr(0, 40);
  BvhReplay replay;
  ASSERT_TRUE(replay.Parse(w.text)) << replay.error();
  EXPECT_EQ(replay.lineCount(), 2);
  EXPECT_EQ(replay.channelCount(), 72);
}

TEST(BvhWriter, RestPoseLineHasZeroAnglesInSystemNaming) {
  const WalkTake walk;
  for (int order = 0; order < 6; ++order) {
    BvhExportState state;
    const TempFolder folder;
    const Written w = Write(walk.md(), 0, order, state, folder);
    const std::size_t at = w.text.find("Frame Time: ");
    const std::size_t start = w.text.find('\n', at) + 1;
    // The stream holds the rest-pose line alone. Otherwise the reading loop below would run on
    // into the angles of the first frame.
    std::istringstream rest(w.text.substr(start, w.text.find('\n', start) - start));
    double v = 0.0;
    // The body is empty because the condition does the work: it reads past the root's three
    // positions, leaving the angles.
    for (int i = 0; i < 3 && rest >> v; ++i) {
    }
    int angles = 0;
    while (rest >> v) {
      // Compared as numbers, so an angle printed as a negative zero passes too.
      EXPECT_EQ(v, 0.0) << "order " << order << " value " << angles;
      ++angles;
    }
    EXPECT_EQ(angles, 186 - 3);
  }
}

TEST(BvhWriter, AlternateNamingNamesAndLeavesOutKnuckles) {
  const WalkTake walk;
  BvhExportState state;
  const TempFolder folder;
  const Written alternate = Write(walk.md(), 1, 3, state, folder, "alternate.bvh");
  EXPECT_EQ(alternate.text.find("NULL"), std::string::npos);
  EXPECT_NE(alternate.text.find("JOINT RightShoulder\n"), std::string::npos);
  // RightShoulder occurs in both namings and cannot tell them apart; RightCollar belongs to the
  // alternate one alone, as the system file below confirms.
  EXPECT_NE(alternate.text.find("JOINT RightCollar\n"), std::string::npos);
  BvhReplay replay;
  ASSERT_TRUE(replay.Parse(alternate.text));
  const auto& names = replay.jointNames();
  const auto at = [&](const std::string& n) {
    // An absent name yields names.size(), one past the last index, rather than an error.
    return std::find(names.begin(), names.end(), n) - names.begin();
  };
  // The wrist's five fingers, in order, each a chain below it.
  const auto wrist = at("RightWrist");
  EXPECT_EQ(at("RightFinger0"), wrist + 1);
  EXPECT_LT(at("RightFinger0"), at("RightFinger1"));
  EXPECT_LT(at("RightFinger1"), at("RightFinger2"));
  EXPECT_LT(at("RightFinger2"), at("RightFinger3"));
  EXPECT_LT(at("RightFinger3"), at("RightFinger4"));
  // Joints are listed depth first, so the whole right hand comes before the left arm begins.
  EXPECT_LT(at("RightFinger42"), at("LeftCollar"));

  const Written system = Write(walk.md(), 0, 3, state, folder, "system.bvh");
  EXPECT_NE(system.text.find("JOINT RightShoulder\n"), std::string::npos);
  EXPECT_EQ(system.text.find("JOINT RightCollar\n"), std::string::npos);
  EXPECT_NE(system.text.find("JOINT RightIndexFinger\n"), std::string::npos);
}

// Unknown naming codes act as the system naming; unknown orders keep the last one.
TEST(BvhWriter, UnknownCodesFallBack) {
  const WalkTake walk;
  const TempFolder folder;
  BvhExportState reference;
  const std::string system = Write(walk.md(), 0, 0, reference, folder, "a.bvh").text;
  // This state is shared on purpose: the three writes with order 0 leave 0 as the remembered
  // order, and the write with code 7 further down relies on it.
  BvhExportState fresh;
  for (int naming : {2, -1, 99}) {
    EXPECT_EQ(Write(walk.md(), naming, 0, fresh, folder, "b.bvh").text, system) << naming;
  }
  // Code 7 after code 0 keeps Z-Y-X; before any valid code the order is Y-X-Z.
  EXPECT_EQ(Write(walk.md(), 0, 7, fresh, folder, "c.bvh").text, system);
  BvhExportState unset;
  const std::string defaulted = Write(walk.md(), 0, -3, unset, folder, "d.bvh").text;
  EXPECT_NE(defaulted.find("CHANNELS 3 Yrotation Xrotation Zrotation\n"), std::string::npos);
  // Code 3 is Y-X-Z by name, so it must give the same bytes as the default.
  EXPECT_EQ(defaulted, Write(walk.md(), 0, 3, unset, folder, "e.bvh").text);
}

// The root turns 9 degrees a frame through +-180: its yaw keeps growing.
TEST(BvhWriter, AnglesStayContinuousThroughHalfTurns) {
  WalkOptions options;
  options.rightHand = options.leftHand = false;
  const WalkTake walk(options);
  BvhExportState state;
  const TempFolder folder;
  const Written w = Write(walk.md(), 0, 3, state, folder);  // Y (the file's up) first
  BvhReplay replay;
  ASSERT_TRUE(replay.Parse(w.text));
  std::istringstream in(w.text.substr(w.text.find("Frame Time: ")));
  std::string line;
  std::getline(in, line);
  // With the rest pose consumed here, i == 0 in the loop is the take's first frame.
  std::getline(in, line);  // rest pose
  double previous = 0.0;
  double first = 0.0;
  for (int i = 0; std::getline(in, line); ++i) {
    std::istringstream values(line);
    double x, y, z, yaw;
    values >> x >> y >> z >> yaw;
    if (i == 0) first = yaw;
    if (i > 0) {
      // An angle wrapped into +-180 would show up as a step of about -351 degrees instead of 9.
      EXPECT_NEAR(yaw - previous, 9.0, 2.0) << "frame " << i;
    }
    previous = yaw;
  }
  // The take has 48 frames, so 47 steps of 9 degrees come to about 423, more than a full turn.
  EXPECT_GT(previous - first, 360.0);
}

TEST(BvhWriter, ProgressRunsInWholeHundredths) {
  EXPECT_EQ(BvhProgressAfterFrame(0, 3), 0.0f);
  EXPECT_EQ(BvhProgressAfterFrame(1, 3), 0.33f);
  // Rounded down, not to nearest: 2 / 3 gives 0.66, not 0.67. Likewise 999 / 1000 stays at 0.99,
  // so 1.0 is left to mean that the export has ended.
  EXPECT_EQ(BvhProgressAfterFrame(2, 3), 0.66f);
  EXPECT_LT(BvhProgressAfterFrame(999, 1000), 1.0f);
}

TEST(BvhWriter, TakesThatCannotBeWrittenMakeNoFile) {
  const WalkTake walk;
  struct Case {
    const char* what;
    MotionData md;
    ExportOutcome outcome;
  };
  std::vector<Case> cases;
  // The changes go into copies, so the take itself stays intact for the cases after it.
  MotionData noBody = walk.md();
  noBody.body = nullptr;
  cases.push_back({"no body", noBody, ExportOutcome::NoFrames});
  MotionData noFrames = walk.md();
  noFrames.frameCount = 0;
  cases.push_back({"no frames", noFrames, ExportOutcome::NoFrames});
  // NaN needs a case of its own, since a test such as f <= 0 is false for it. Infinity is positive
  // but would make the frame time 0.
  for (double f : {0.0, -60.0, std::numeric_limits<double>::quiet_NaN(),
                   std::numeric_limits<double>::infinity()}) {
    MotionData bad = walk.md();
    bad.frequency = f;
    cases.push_back({"frequency", bad, ExportOutcome::BadArgument});
  }
  for (const Case& c : cases) {
    BvhExportState state;
    const TempFolder folder;
    const Written w = Write(c.md, 0, 0, state, folder);
    EXPECT_EQ(w.outcome, c.outcome) << c.what;
    EXPECT_EQ(w.progress.stage, 3) << c.what;
    EXPECT_EQ(w.progress.fraction, 1.0f) << c.what;
    EXPECT_FALSE(folder.Exists("take.bvh")) << c.what;
  }
}

TEST(BvhWriter, ExtensionIsAddedOnlyWhenMissing) {
  WalkOptions options;
  options.frames = 2;
  const WalkTake walk(options);
  BvhExportState state;
  const TempFolder folder;
  // The extension is recognised whatever its case, so the given name is kept; "bare" below gets
  // ".bvh" added.
  EXPECT_EQ(WriteBvhFile(folder.File("upper.BVH"), walk.md(), 0, 0, state),
            ExportOutcome::Finished);
  EXPECT_TRUE(folder.Exists("upper.BVH"));
  EXPECT_EQ(WriteBvhFile(folder.File("bare"), walk.md(), 0, 0, state), ExportOutcome::Finished);
  EXPECT_TRUE(folder.Exists("bare.bvh"));
  // Missing folders are not created. The state finished two exports just before, so the stage 3
  // checked next comes from this call.
  EXPECT_EQ(WriteBvhFile(folder.File("missing/dir/take"), walk.md(), 0, 0, state),
            ExportOutcome::OpenFailed);
  EXPECT_EQ(state.run.Peek().stage, 3);
  EXPECT_EQ(state.run.Peek().fraction, 1.0f);
}

#ifndef _WIN32
// A full disk ends the export as failed, not as finished.
TEST(BvhWriter, FailedWriteEndsAsFailed) {
  const WalkTake walk;
  BvhExportState state;
  const TempFolder folder;
  {
    // Opening succeeds and the failure comes while writing, hence WriteFailed and not OpenFailed.
    // The full disk is limited to this block.
    const testing::FullDisk full(1024);
    EXPECT_EQ(WriteBvhFile(folder.File("full.bvh"), walk.md(), 0, 0, state),
              ExportOutcome::WriteFailed);
  }
  EXPECT_EQ(state.run.Peek().stage, 3);
  EXPECT_EQ(state.run.Peek().fraction, 1.0f);
}
#endif

TEST(BvhWriter, ZeroQuaternionsGiveFiniteAngles) {
  WalkOptions options;
  options.frames = 3;
  WalkTake walk(options);
  // Normalising a zero quaternion divides 0 by 0. The bad frame sits between two good ones, so a
  // NaN carried on by the angle continuity would show in the last frame too.
  for (auto& q : walk.md().body[1].segmentQuat) q[0] = q[1] = q[2] = q[3] = 0.0;
  for (auto& q : walk.md().rightHand[1].jointQuat) q[0] = q[1] = q[2] = q[3] = 0.0;
  BvhExportState state;
  const TempFolder folder;
  const Written w = Write(walk.md(), 1, 1, state, folder);
  EXPECT_EQ(w.outcome, ExportOutcome::Finished);
  EXPECT_EQ(w.text.find("nan"), std::string::npos);
  EXPECT_EQ(w.text.find("inf"), std::string::npos);
}

// Cancelling from a second thread ends the export early but as a finished one.
TEST(BvhWriter, CancelFromAnotherThreadFinishesEarly) {
  WalkOptions options;
  // Long enough for the poller to step in. Progress moves in hundredths, so it first rises above 0
  // at frame 40 of 4000, when frame lines already exist.
  options.frames = 4000;
  const WalkTake walk(options);
  BvhExportState state;
  const TempFolder folder;
  std::atomic<bool> done{false};
  std::thread poller([&] {
    while (!done.load()) {
      const ExportProgress p = state.run.Peek();
      if (p.stage == 2 && p.fraction > 0.0f) {
        state.run.Cancel();
        break;
      }
    }
  });
  const ExportOutcome outcome = WriteBvhFile(folder.File("take"), walk.md(), 0, 0, state);
  // Set before join, so the poller also ends when the export was over before it saw any progress.
  done = true;
  poller.join();
  EXPECT_EQ(outcome, ExportOutcome::Cancelled);
  EXPECT_EQ(state.run.Peek().stage, 4);
  EXPECT_EQ(state.run.Peek().fraction, 1.0f);
  BvhReplay replay;
  ASSERT_TRUE(replay.Parse(ReadFile(folder.File("take.bvh"))));
  // The header announces the full count, 4000 + 1, and a cancel does not correct it; the lines
  // present are fewer.
  EXPECT_EQ(replay.declaredFrames(), 4001);
  EXPECT_GE(replay.lineCount(), 2);
  EXPECT_LT(replay.lineCount(), 4001);
}

}  // namespace
}  // namespace KSVodoRoviv
