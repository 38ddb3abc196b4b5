/*
 * Checks how five optional frame numbers are planned into blend-in, hold and blend-out spans, and
 * what an edit over those spans does to a take. The plans are compared as text, while the edit
 * tests run EditMultiFrameKeyPose on generated takes and compare the result with a Snapshot. The
 * snapshot has to be taken before the call, because the call normalises its source in place.
 * Frames before the edited span must stay as they were; those after it either stay too or carry
 * the root's offset on, as the last argument says. A zeroed destination is filled by the call and
 * must be freed by the test.
 */
#include "poseedit/multi_frame_key_pose.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "math/skeleton_geometry.h"
#include "poseedit/edit_takes.h"
#include "poseedit/frame_pose.h"
#include "reconstruction/pipelines.h"

namespace KSVodoRoviv::poseedit {
namespace {

using testing::DegreesBetween;
using testing::EditTake;
using testing::ExpectPositionsFollowPose;
using testing::Q;
using testing::SameFrame;
using testing::SameFrames;
using testing::Snapshot;
using testing::TurnedByAngles;

// The entries are, in order, the start of the blend-in, the start of the hold, the key frame, the
// end of the hold and the end of the blend-out. -1 marks one that is not given; only the key frame
// is required, and the given ones may not decrease.
struct Keys {
  std::int32_t k[kKeyPoseEntryCount];
};

// Turns a plan into one line, so that a wrong plan shows whole in the failure message.
std::string Describe(const std::optional<KeyPosePlan>& plan) {
  if (!plan) return "none";
  std::string s;
  // The printed range includes its last frame: first 2, count 4 and key 5 give "in 2..5@5 ". The
  // trailing space separates it from the next part.
  const auto part = [&s](const char* name, const KeyPart& p) {
    s += std::string(name) + " " + std::to_string(p.first) + ".." +
         std::to_string(p.first + p.count - 1) + "@" + std::to_string(p.key) + " ";
  };
  if (plan->merged) part("merged", *plan->merged);
  if (plan->blendIn) part("in", *plan->blendIn);
  // A hold has no key to print. One with count 0 is still printed, with its end one below its
  // start, as in "hold 6..5".
  if (plan->hold) {
    s += "hold " + std::to_string(plan->hold->first) + ".." +
         std::to_string(plan->hold->first + plan->hold->count - 1) + " ";
  }
  if (plan->blendOut) part("out", *plan->blendOut);
  return s + "last " + std::to_string(plan->lastEdited);
}

// A blend owns the frame where it meets the hold, so {1, 3, 5, 7, 9} leaves 4..6 to the hold. With
// no hold between them the two blends become one merged part around the key, and a blend that
// would start or end on its own key is dropped in favour of a hold, as {5, -1, 5, -1, -1} shows.
TEST(PlanKeyPose, PartsForEveryCombinationOfEntries) {
  const struct {
    Keys keys;
    const char* parts;
  } cases[] = {
      {{-1, -1, 5, -1, -1}, "hold 5..5 last 5"},
      {{2, -1, 5, -1, -1}, "in 2..5@5 last 5"},
      {{5, -1, 5, -1, -1}, "hold 5..5 last 5"},
      {{-1, 3, 5, -1, -1}, "hold 3..5 last 5"},
      {{1, 3, 5, -1, -1}, "in 1..3@3 hold 4..5 last 5"},
      {{1, 5, 5, -1, -1}, "in 1..5@5 last 5"},
      {{3, 3, 5, -1, -1}, "hold 3..5 last 5"},
      {{-1, -1, 5, 8, -1}, "hold 5..8 last 8"},
      {{1, -1, 5, 8, -1}, "in 1..5@5 hold 6..8 last 8"},
      {{-1, 3, 5, 8, -1}, "hold 3..8 last 8"},
      {{-1, -1, 5, -1, 9}, "out 5..9@5 last 9"},
      {{-1, -1, 5, -1, 5}, "hold 5..5 last 5"},
      {{3, -1, 6, -1, 9}, "merged 3..9@6 last 9"},
      {{-1, 3, 5, -1, 9}, "hold 3..4 out 5..9@5 last 9"},
      {{-1, -1, 5, 7, 9}, "hold 5..6 out 7..9@7 last 9"},
      {{-1, -1, 5, 5, 9}, "out 5..9@5 last 9"},
      {{-1, -1, 5, 9, 9}, "hold 5..9 last 9"},
      {{1, 3, 5, 7, 9}, "in 1..3@3 hold 4..6 out 7..9@7 last 9"},
      {{1, 5, 5, 5, 9}, "merged 1..9@5 last 9"},
      {{5, 5, 5, 5, 5}, "hold 5..5 last 5"},
      {{2, 5, 6, 6, 9}, "in 2..5@5 hold 6..5 out 6..9@6 last 9"},
      {{-1, -1, 99, -1, -1}, "hold 99..99 last 99"},
      {{-1, -1, -1, -1, -1}, "none"},
      {{0, 1, -1, 3, 4}, "none"},
      {{10, 5, 20, -1, -1}, "none"},
      {{-1, 6, 5, -1, -1}, "none"},
      {{-1, -1, 100, -1, -1}, "none"},  // beyond the take's 100 frames
      {{-1, -1, 50, -1, 100}, "none"},
      {{-1, -1, 50, 2147483647, -1}, "none"},
  };
  for (const auto& c : cases) {
    // With 100 frames the last one accepted is 99. The row with 2147483647, the largest 32-bit
    // value, must be refused like any other frame beyond the end.
    EXPECT_EQ(Describe(PlanKeyPose(c.keys.k, 100)), c.parts)
        << c.keys.k[0] << " " << c.keys.k[1] << " " << c.keys.k[2] << " " << c.keys.k[3] << " "
        << c.keys.k[4];
  }
}

// Names the second argument of Snapshot: the copy is then normalised, as the edit leaves its
// source.
constexpr bool kNormalised = true;

// The largest difference between two takes' body and hand values.
double MaxDifference(const MotionData& a, const MotionData& b) {
  double largest = 0.0;
  // Reads the frame records as flat runs of doubles, count * sizeof(record) / 8 of them. Both
  // takes must have at least as many frames as the first.
  const auto compare = [&largest](const auto* x, const auto* y, int count) {
    const auto* p = reinterpret_cast<const double*>(x);
    const auto* q = reinterpret_cast<const double*>(y);
    const std::size_t n = count * sizeof(*x) / sizeof(double);
    for (std::size_t i = 0; i < n; ++i) largest = std::max(largest, std::abs(p[i] - q[i]));
  };
  compare(a.body, b.body, a.frameCount);
  compare(a.rightHand, b.rightHand, a.frameCount);
  compare(a.leftHand, b.leftHand, a.frameCount);
  return largest;
}

// Repeating a key pose from the same source gives the same result: the source
// keeps its motion, also when a hold follows a blend-in.
TEST(EditMultiFrameKeyPose, SourceKeepsItsMotion) {
  // One edit turns a joint in mode 1, the other moves the root in mode 0, so both kinds of blend
  // and hold are run.
  const PoseEdit edits[] = {{1, 9, {}, {0.0, 20.0, 5.0}}, {0, 0, {0.1, 0.0, 0.03}, {}}};
  for (const PoseEdit& edit : edits) {
    EditTake take(60);
    REQUIRE_TAKE(take);
    const Snapshot normalised(take.md(), kNormalised);
    // Planned as a blend-in over 10..15, a hold over 16..29 and a blend-out over 30..40.
    const Keys keys{{10, 15, 25, 30, 40}};
    MotionData first{}, second{};
    EditMultiFrameKeyPose(take.md(), first, edit, keys.k, true);
    EXPECT_TRUE(SameFrames(take.md(), normalised.md()));
    EditMultiFrameKeyPose(take.md(), second, edit, keys.k, true);
    // Both start from the same motion (the second from it normalised once more).
    EXPECT_LT(MaxDifference(first, second), 1e-12);
    // Without this, two calls that both did nothing would pass the comparison above.
    EXPECT_GT(MaxDifference(first, normalised.md()), 0.01);
    FreeMotionData(&first);
    FreeMotionData(&second);
  }
}

TEST(EditMultiFrameKeyPose, NoEditLeavesThePlainCopy) {
  const Keys cases[] = {
      {{5, 10, -1, 20, 25}},   // no key frame
      {{10, 5, 20, -1, -1}},   // out of order
      {{-1, -1, 40, -1, 60}},  // beyond the take
      {{-1, -1, 60, -1, -1}},
  };
  for (const Keys& keys : cases) {
    EditTake take(60);
    REQUIRE_TAKE(take);
    // Scaling takes the source away from its normalised form; otherwise the two expectations below
    // could not be told apart.
    take.Scale(2.0);
    const Snapshot entry(take.md());
    MotionData destination{};
    EditMultiFrameKeyPose(take.md(), destination, {1, 0, {0.1, 0.0, 0.0}, {0.0, 10.0, 0.0}}, keys.k,
                          true);
    // The destination holds the source as it was on entry, so the copy has to be made before the
    // source is normalised. The source is normalised even though no frame is edited.
    EXPECT_TRUE(SameFrames(destination, entry.md()));
    EXPECT_TRUE(SameFrames(take.md(), Snapshot(entry.md(), kNormalised).md()));
    FreeMotionData(&destination);
  }
}

TEST(EditMultiFrameKeyPose, SourceWithoutBody) {
  EditTake take(20);
  REQUIRE_TAKE(take);
  // A copy of the record, not of its arrays: it shares the hand tracks with the take, which still
  // owns them. Clearing body here leaves the take's own body in place, so the scaling below
  // reaches the hands of both.
  MotionData source = take.md();
  source.body = nullptr;
  take.Scale(2.0);
  const Snapshot entry(take.md());
  MotionData destination{};
  EditMultiFrameKeyPose(source, destination, {0, 0, {0.1, 0.0, 0.0}, {}},
                        Keys{{-1, -1, 3, -1, -1}}.k, true);
  EXPECT_EQ(destination.body, nullptr);
  EXPECT_TRUE(SameFrames(source, destination));
  EXPECT_TRUE(SameFrames(take.md(), entry.md()));  // nothing normalised
  FreeMotionData(&destination);
}

// Joint 0 is the root; axis 2 is its height.
double RootOf(const MotionData& md, int f, int axis) { return md.body[f].jointPos[0][axis]; }

TEST(EditMultiFrameKeyPose, HoldAloneCarriesTheWholeMove) {
  EditTake take(60);
  REQUIRE_TAKE(take);
  const Snapshot entry(take.md(), kNormalised);
  MotionData destination{};
  // Planned as a hold of frame 20 alone. The last argument carries the move on, so frames 21 to 59
  // shift by the same amount.
  EditMultiFrameKeyPose(take.md(), destination, {0, 0, {0.1, 0.0, 0.02}, {}},
                        Keys{{-1, -1, 20, -1, -1}}.k, true);
  for (int f = 0; f < 60; ++f) {
    if (f < 20) {
      EXPECT_TRUE(SameFrame(destination, entry.md(), f)) << f;
      continue;
    }
    EXPECT_NEAR(RootOf(destination, f, 0), RootOf(entry.md(), f, 0) + 0.1, 1e-12) << f;
    // Exact, since the move has no part along this axis and the carry may not disturb it even by
    // rounding.
    EXPECT_EQ(RootOf(destination, f, 1), RootOf(entry.md(), f, 1)) << f;
    EXPECT_NEAR(RootOf(destination, f, 2), RootOf(entry.md(), f, 2) + 0.02, 1e-12) << f;
    ExpectPositionsFollowPose(destination, f);  // carried frames do not contradict themselves
  }
  FreeMotionData(&destination);
}

// After a blend the offset reached at the last edited frame goes on; its height
// only when the edit moved the root.
TEST(EditMultiFrameKeyPose, BlendCarriesItsOffset) {
  const PoseEdit edits[] = {{1, 0, {0.0, 0.0, 0.05}, {}}, {1, 0, {}, {0.0, 0.0, 25.0}}};
  for (const PoseEdit& edit : edits) {
    EditTake take(60);
    REQUIRE_TAKE(take);
    // The slope tells an offset from a copied height: frame 20 lies at 0.92 and frame 30 at 0.93
    // before the edit, and that difference has to survive the carry.
    for (int f = 0; f < 60; ++f) take.body(f).jointPos[0][2] = 0.9 + 0.001 * f;  // rising
    take.Refresh();
    const Snapshot entry(take.md());
    MotionData destination{};
    EditMultiFrameKeyPose(take.md(), destination, edit, Keys{{10, -1, 20, -1, -1}}.k, true);
    const bool moves = edit.move.z != 0.0;
    double d[3];
    // Measured from the result rather than taken from the edit, because a turn of the root also
    // shifts it and the edit's numbers do not say by how much.
    for (int c = 0; c < 3; ++c) d[c] = RootOf(destination, 20, c) - RootOf(entry.md(), 20, c);
    // Keeps the loop below from passing with nothing to carry.
    EXPECT_GT(std::abs(d[0]) + std::abs(d[1]) + std::abs(d[2]), 1e-4);
    for (int f = 21; f < 60; ++f) {
      for (int c = 0; c < 3; ++c) {
        // The two horizontal axes go on in both cases. A turn alone may change the height at frame
        // 20, but the later frames keep their own.
        const double carried = c < 2 || moves ? d[c] : 0.0;
        EXPECT_NEAR(RootOf(destination, f, c), RootOf(entry.md(), f, c) + carried, 1e-12) << f;
      }
      ExpectPositionsFollowPose(destination, f);
    }
    FreeMotionData(&destination);
  }
}

Quat Arm(const MotionData& md, int f) { return Q(md.body[f].segmentQuat[16]); }

// The plan is a blend-in over 2..5, an empty hold and a blend-out over 6..9. Each blend has its
// own key, so frames 5 and 6 side by side must both show the full turn.
TEST(EditMultiFrameKeyPose, BlendsMeetAcrossAnEmptyHold) {
  EditTake take(40);
  REQUIRE_TAKE(take);
  const Snapshot entry(take.md());
  const double turn[3] = {0.0, 30.0, 0.0};
  MotionData destination{};
  EditMultiFrameKeyPose(take.md(), destination, {0, 16, {}, {0.0, 30.0, 0.0}},
                        Keys{{2, 5, 6, 6, 9}}.k, false);
  for (int f = 0; f < 40; ++f) {
    // With the last argument false nothing is carried, so the frames after 9 stay as well as those
    // before 2.
    if (f < 2 || f > 9) {
      EXPECT_TRUE(SameFrame(destination, entry.md(), f)) << f;
    }
  }
  for (const int key : {5, 6}) {
    EXPECT_LT(DegreesBetween(Arm(destination, key), TurnedByAngles(Arm(entry.md(), key), turn)),
              1e-9);
  }
  FreeMotionData(&destination);
}

// The largest relative difference of a bone's length from the reference pose's.
double LargestBoneStretch(const MotionData& md, int f) {
  // The result is relative: a bone of 0.30 that became 0.33 gives 0.1. Joint 0 has no parent and
  // is skipped.
  double largest = 0.0;
  for (int j = 1; j < kBodyJointCount; ++j) {
    const auto length = [j](const double(*p)[3]) {
      const double* a = p[j];
      const double* b = p[kBodyParents[j]];
      return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
    };
    const double reference = length(md.bodyRefPos);
    largest = std::max(largest, std::abs(length(md.body[f].jointPos) / reference - 1.0));
  }
  return largest;
}

// Blended turns are written at unit length: no bone stretches, whatever the joint and span.
TEST(EditMultiFrameKeyPose, BlendedTurnsKeepEveryBoneItsLength) {
  // The rows cover a blend-in alone, merged blends, a blend-out alone, all three parts together,
  // and a blend-in from the take's first frame.
  const struct {
    std::uint32_t joint;
    Keys keys;
    Vec3 turn;
  } cases[] = {
      {16, {{10, -1, 30, -1, -1}}, {40.0, -25.0, 60.0}},
      {9, {{5, -1, 20, -1, 45}}, {0.0, 70.0, -30.0}},
      {2, {{-1, -1, 12, -1, 50}}, {-80.0, 10.0, 0.0}},
      {13, {{3, 8, 15, 20, 33}}, {25.0, 25.0, 25.0}},
      {20, {{0, -1, 44, -1, -1}}, {120.0, 0.0, -45.0}},
  };
  for (const std::uint32_t mode : {0u, 1u}) {
    for (const auto& c : cases) {
      EditTake take(60);
      REQUIRE_TAKE(take);
      MotionData destination{};
      EditMultiFrameKeyPose(take.md(), destination, {mode, c.joint, {}, c.turn}, c.keys.k, false);
      for (int f = 0; f < 60; ++f) {
        EXPECT_NEAR(std::sqrt(NormSquared(Q(destination.body[f].segmentQuat[c.joint]))), 1.0, 1e-12)
            << mode << " joint " << c.joint << " frame " << f;
        // Runs over the whole take, so a frame outside the span that lost its bone lengths would
        // fail too.
        EXPECT_LT(LargestBoneStretch(destination, f), 1e-9)
            << mode << " joint " << c.joint << " frame " << f;
      }
      FreeMotionData(&destination);
    }
  }
}

// A joint that does not move still reaches the whole edit at the key, and
// blends towards it and back.
TEST(EditMultiFrameKeyPose, AKeyOnAStillJointReceivesTheWholeEdit) {
  const double turn[3] = {30.0, 0.0, 0.0};
  const struct {
    Keys keys;
    int first, last;
  } cases[] = {
      {{{0, -1, 5, -1, -1}}, 0, 5},  // blend-in, key at its last frame
      {{{2, -1, 5, -1, 9}}, 2, 9},   // one part, key inside
      {{{-1, -1, 5, -1, 9}}, 5, 9},  // blend-out, key at its first frame
  };
  for (const std::uint32_t mode : {0u, 1u}) {
    for (const auto& c : cases) {
      for (const double length : {1.0, 2.0}) {
        EditTake take(20);
        REQUIRE_TAKE(take);
        // With every frame alike, the key does not differ from the first frame. A blend that only
        // scaled the recorded steps by (target - first) / (key - first) would have no step to
        // scale and would divide by zero.
        for (int f = 1; f < 20; ++f) take.body(f) = take.body(0);  // a still take
        take.Scale(length);
        const Snapshot entry(take.md());
        MotionData destination{};
        EditMultiFrameKeyPose(take.md(), destination, {mode, 16, {}, {30.0, 0.0, 0.0}}, c.keys.k,
                              false);
        const Quat still = Arm(entry.md(), 0);
        // The angle between a frame's arm and the still pose: 0 where nothing was turned, the
        // whole turn at the key.
        const auto turned = [&](int f) { return DegreesBetween(Arm(destination, f), still); };
        SCOPED_TRACE(::testing::Message()
                     << "mode " << mode << " from " << c.first << " length " << length);
        EXPECT_LT(DegreesBetween(Arm(destination, 5), TurnedByAngles(still, turn)), 1e-9);
        // The turn grows towards the key and shrinks after it; the ends keep their own.
        for (int f = c.first; f < 5; ++f) EXPECT_LT(turned(f), turned(f + 1)) << f;
        for (int f = 5; f < c.last; ++f) EXPECT_GT(turned(f), turned(f + 1)) << f;
        for (int f = 0; f < 20; ++f) {
          // In the first and third rows the key is itself an end of the span. It is left out here
          // because it must hold the whole turn; in the second row both ends, 2 and 9, stay still.
          if ((f <= c.first || f >= c.last) && f != 5) {
            EXPECT_LT(turned(f), 1e-9) << f;
          }
        }
        FreeMotionData(&destination);
      }
    }
  }
}

TEST(EditMultiFrameKeyPose, BlendsMoveWhileTheHoldMovesAndTurns) {
  EditTake take(40);
  REQUIRE_TAKE(take);
  const Snapshot entry(take.md());
  const double turn[3] = {0.0, 20.0, 0.0};
  MotionData destination{};
  EditMultiFrameKeyPose(take.md(), destination, {0, 16, {0.05, 0.0, 0.0}, {0.0, 20.0, 0.0}},
                        Keys{{10, 15, 20, 25, 30}}.k, false);
  for (int f = 10; f <= 30; ++f) {
    // The blends own 10..15 and 25..30, which leaves 16..24 to the hold.
    const bool held = f > 15 && f < 25;
    if (held) {
      EXPECT_LT(DegreesBetween(Arm(destination, f), TurnedByAngles(Arm(entry.md(), f), turn)),
                1e-9);
      EXPECT_NEAR(RootOf(destination, f, 0), RootOf(entry.md(), f, 0) + 0.05, 1e-12);
    } else {
      for (int c = 0; c < 4; ++c) {
        // When an edit has a move, its blends only move. The arm keeps its quaternion exactly
        // there, and the turn shows in the hold alone.
        EXPECT_EQ(destination.body[f].segmentQuat[16][c], entry.md().body[f].segmentQuat[16][c]);
      }
    }
  }
  FreeMotionData(&destination);
}

TEST(EditMultiFrameKeyPose, HoldOfTheRootOverTheWholeTakeRebuildsItsPath) {
  // Starting at 0 the hold covers the whole take, and the root's path is rebuilt afterwards.
  // Starting at 1 it misses a single frame, and the rebuild must not happen.
  for (const int holdStart : {0, 1}) {
    EditTake take(60);
    REQUIRE_TAKE(take);
    for (int f = 0; f < 60; ++f) take.body(f).supportCode = f % 20 < 10 ? 3 : 4;
    const PoseEdit edit{1, 0, {}, {0.0, 0.0, 15.0}};
    // The expected take is built by calling the steps directly: normalise, apply the span, then
    // rebuild the path. The order matters, as the path is rebuilt from the edited frames.
    Snapshot expected(take.md(), kNormalised);
    const SkeletonGeometry geometry(expected.md().bodyRefPos);
    ApplyKeyPoseSpan(expected.md(), geometry, edit, holdStart, 60 - holdStart);
    if (holdStart == 0) reconstruction::DriveMotion(expected.md());
    MotionData destination{};
    EditMultiFrameKeyPose(take.md(), destination, edit, Keys{{-1, holdStart, 4, 59, -1}}.k, true);
    EXPECT_TRUE(SameFrames(destination, expected.md())) << holdStart;
    FreeMotionData(&destination);
  }
}

TEST(EditMultiFrameKeyPose, OneRecordAsSourceAndDestination) {
  EditTake take(50);
  REQUIRE_TAKE(take);
  take.Scale(2.0);
  const PoseEdit edit{1, 12, {}, {10.0, 0.0, 20.0}};
  const Keys keys{{5, 10, 15, 20, 30}};
  const Snapshot entry(take.md());
  // Edited from a separate copy into a separate destination, this gives the result the two shared
  // cases below must match.
  Snapshot apart(entry.md());
  MotionData destination{};
  EditMultiFrameKeyPose(apart.md(), destination, edit, keys.k, true);
  // Kept to show that the edit in place does not replace the take's arrays.
  const BodyFrame* arrays = take.md().body;
  EditMultiFrameKeyPose(take.md(), take.md(), edit, keys.k, true);
  EXPECT_EQ(take.md().body, arrays);  // edited in place
  EXPECT_TRUE(SameFrames(take.md(), destination));

  // A destination copied by value from the source: its arrays stay the source's.
  Snapshot source(entry.md());
  // Both records now point to the same arrays. The call has to give the alias arrays of its own,
  // or writing the result would overwrite the source and freeing the alias would free the source's
  // memory.
  MotionData alias = source.md();
  EditMultiFrameKeyPose(source.md(), alias, edit, keys.k, true);
  EXPECT_NE(alias.body, source.md().body);
  EXPECT_TRUE(SameFrames(alias, destination));
  FreeMotionData(&alias);
  FreeMotionData(&destination);
}

}  // namespace
}  // namespace KSVodoRoviv::poseedit
