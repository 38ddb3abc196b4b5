// The pose-edit calls of the shared library.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "kinovar/kinovar.h"
#include "math/body_model_state.h"
#include "math/console_capture.h"
#include "poseedit/edit_takes.h"

namespace KSVodoRoviv::poseedit {
namespace {

using KSVodoRoviv::testing::CapturedLines;
using testing::EditTake;
using testing::Q;
using testing::SameFrames;
using testing::Snapshot;

using Lines = std::vector<std::string>;

// Each case leaves out one pointer and passes good values for the rest, so the line has to name
// the missing one.
TEST(PoseEditExports, MissingArgumentsAreReportedAndChangeNothing) {
  EditTake take(20);
  REQUIRE_TAKE(take);
  const Snapshot entry(take.md());
  MotionData destination{};
  double move[3] = {0.1, 0.0, 0.0}, turn[3] = {0.0, 10.0, 0.0};
  int keys[5] = {-1, -1, 3, -1, -1};
  MotionData* md = &take.md();
  const struct {
    // One signature for all cases, though each lambda uses only some of the parameters. The
    // lambdas capture nothing, which lets them convert to plain function pointers.
    void (*call)(MotionData*, MotionData*, double*, double*, int*);
    const char* line;
  } cases[] = {
      {[](MotionData*, MotionData*, double* m, double* t, int*) {
         SingleframePose(nullptr, 0, 1, 0, m, t, 0);
       },
       "Error(SingleframePose): md is null"},
      {[](MotionData* s, MotionData*, double*, double* t, int*) {
         SingleframePose(s, 0, 1, 0, nullptr, t, 0);
       },
       "Error(SingleframePose): move is null"},
      {[](MotionData* s, MotionData*, double* m, double*, int*) {
         SingleframePose(s, 0, 1, 0, m, nullptr, 0);
       },
       "Error(SingleframePose): turn is null"},
      {[](MotionData*, MotionData* d, double* m, double* t, int*) {
         SingleframeKeyPose(nullptr, d, 0, 1, 0, m, t);
       },
       "Error(SingleframeKeyPose): src is null"},
      {[](MotionData* s, MotionData*, double* m, double* t, int*) {
         SingleframeKeyPose(s, nullptr, 0, 1, 0, m, t);
       },
       "Error(SingleframeKeyPose): dst is null"},
      {[](MotionData* s, MotionData* d, double* m, double* t, int*) {
         MultiframeKeyPose(s, d, 0, nullptr, 0, m, t, 0, 1);
       },
       "Error(MultiframeKeyPose): keys is null"},
      {[](MotionData* s, MotionData*, double* m, double* t, int* k) {
         MultiframeKeyPose(s, nullptr, 0, k, 0, m, t, 0, 1);
       },
       "Error(MultiframeKeyPose): dst is null"},
  };
  for (const auto& c : cases) {
    // The whole output is compared, so a second line would fail as well as a wrong one.
    EXPECT_EQ(CapturedLines([&] { c.call(md, &destination, move, turn, keys); }), Lines{c.line});
  }
  EXPECT_TRUE(SameFrames(take.md(), entry.md()));
  // A refused call may not allocate: the destination is still as it was zeroed.
  EXPECT_EQ(destination.body, nullptr);
}

TEST(PoseEditExports, NumbersThatAreNotFiniteAreRefused) {
  EditTake take(20);
  REQUIRE_TAKE(take);
  const Snapshot entry(take.md());
  // One value is enough to refuse the call, wherever it stands: here the second of the move, below
  // the third of the turn.
  double move[3] = {0.0, std::numeric_limits<double>::quiet_NaN(), 0.0};
  double turn[3] = {0.0, 0.0, std::numeric_limits<double>::infinity()};
  double zero[3] = {0.0, 0.0, 0.0};
  int keys[5] = {-1, -1, 3, -1, -1};
  MotionData destination{};
  EXPECT_EQ(CapturedLines([&] { SingleframePose(&take.md(), 0, 2, 0, move, zero, 1); }),
            Lines{"Error(SingleframePose): move is not finite"});
  EXPECT_EQ(
      CapturedLines([&] { SingleframeKeyPose(&take.md(), &destination, 0, 2, 0, zero, turn); }),
      Lines{"Error(SingleframeKeyPose): turn is not finite"});
  // Both arrays are bad in this call; the move is checked first and only that is reported.
  EXPECT_EQ(CapturedLines(
                [&] { MultiframeKeyPose(&take.md(), &destination, 1, keys, 0, move, turn, 0, 1); }),
            Lines{"Error(MultiframeKeyPose): move is not finite"});
  EXPECT_TRUE(SameFrames(take.md(), entry.md()));
  EXPECT_EQ(destination.body, nullptr);
}

// Turns and moves of any finite size: the turns are whole rotations, a root that
// would leave the range of doubles is refused with the records as they were.
TEST(PoseEditExports, EditsOfAnyFiniteSizeStayFinite) {
  // Finite, but twice this value is beyond the largest double, about 1.8e308, and becomes
  // infinite.
  constexpr double kHuge = 1e308;
  // The arrays have default values, so each case names only its two records and starts with fresh
  // arguments.
  struct Args {
    MotionData* md;
    MotionData* dst;
    double none[3] = {0.0, 0.0, 0.0};
    double turn[3] = {kHuge, -kHuge, 0.5 * kHuge};
    double move[3] = {0.0, kHuge, 0.0};
    int holdFrom3[5] = {-1, -1, 3, 6, -1};  // frame 3's root is at the top of the doubles
    int holdFrom4[5] = {-1, -1, 4, 6, -1};
    int blend[5] = {1, -1, 4, -1, 8};
  };
  const struct {
    const char* name;
    void (*call)(Args&);
    bool refused;
  } cases[] = {
      {"SingleframePose",
       [](Args& a) {
         // Mode 0 first, then mode 1 started afresh, then mode 1 going on from the angles the
         // second call left.
         SingleframePose(a.md, 0, 3, 16, a.none, a.turn, 0);
         SingleframePose(a.md, 1, 3, 9, a.none, a.turn, 1);
         // The angles kept between calls add up past the doubles.
         SingleframePose(a.md, 1, 3, 9, a.none, a.turn, 0);
       },
       false},
      {"SingleframeKeyPose",
       [](Args& a) { SingleframeKeyPose(a.md, a.dst, 1, 3, 9, a.none, a.turn); }, false},
      {"MultiframeKeyPose",
       [](Args& a) {
         // The same turn through a hold and then through merged blends. The second call writes
         // into the destination the first one filled.
         MultiframeKeyPose(a.md, a.dst, 1, a.holdFrom3, 16, a.none, a.turn, 0, 1);
         MultiframeKeyPose(a.md, a.dst, 1, a.blend, 16, a.none, a.turn, 0, 1);
       },
       false},
      {"MultiframeKeyPose",  // a hold that moves no root carries nothing
       [](Args& a) { MultiframeKeyPose(a.md, a.dst, 2, a.holdFrom4, 0, a.move, a.none, 0, 1); },
       false},
      {"SingleframePose", [](Args& a) { SingleframePose(a.md, 0, 3, 0, a.move, a.none, 0); }, true},
      {"SingleframeKeyPose",
       [](Args& a) { SingleframeKeyPose(a.md, a.dst, 1, 3, 0, a.move, a.none); }, true},
      {"MultiframeKeyPose",
       [](Args& a) { MultiframeKeyPose(a.md, a.dst, 0, a.holdFrom3, 0, a.move, a.none, 0, 0); },
       true},
      {"MultiframeKeyPose",  // the move carried on past the hold
       [](Args& a) { MultiframeKeyPose(a.md, a.dst, 0, a.holdFrom4, 0, a.move, a.none, 0, 1); },
       true},
  };
  for (const auto& c : cases) {
    EditTake take(20);
    REQUIRE_TAKE(take);
    // Only frame 3 and those from 7 on are at 1e308, so the same move there overflows, while
    // frames 4 to 6 go from 0 to 1e308 and stay finite. A hold over 4..6 therefore fits, and only
    // carrying its move on to frame 7 must be refused.
    for (int f = 0; f < 20; ++f) take.body(f).jointPos[0][1] = f == 3 || f >= 7 ? kHuge : 0.0;
    // Makes the refusal check stricter: a call that normalised its source before refusing would no
    // longer match the snapshot.
    take.Scale(2.0);
    const Snapshot entry(take.md());
    MotionData destination{};
    Args args{&take.md(), &destination};
    const Lines lines = CapturedLines([&] { c.call(args); });
    if (c.refused) {
      EXPECT_EQ(lines, Lines{"Error(" + std::string(c.name) +
                             "): the move carries the root beyond the range of doubles"});
      EXPECT_TRUE(SameFrames(take.md(), entry.md())) << c.name;
      EXPECT_EQ(destination.body, nullptr) << c.name;
    } else {
      EXPECT_TRUE(lines.empty()) << c.name;
      EXPECT_TRUE(testing::AllFinite(take.md())) << c.name;
      // The SingleframePose cases have no destination, so it stays null there.
      EXPECT_TRUE(destination.body == nullptr || testing::AllFinite(destination)) << c.name;
    }
    // Also reached after a refusal, when the destination is still empty.
    DeleteMD(&destination);
  }
}

// The angles of SingleframePose in mode 1 live in the library between calls.
TEST(PoseEditExports, SingleframePoseKeepsItsAnglesBetweenCalls) {
  EditTake take(20);
  REQUIRE_TAKE(take);
  double seed[3], q[4];
  // The angles are read from the quaternion at unit length, before the first call changes frame 4.
  StoreQuat(Normalized(Q(take.body(4).segmentQuat[9])), q);
  BodyModelState::QuaternionToEulerDegrees(q, seed, "ZYX");
  double none[3] = {0.0, 0.0, 0.0}, ten[3] = {0.0, 10.0, 0.0}, five[3] = {0.0, 5.0, 0.0};
  const Lines quiet = CapturedLines([&] {
    // The final 1 starts the angles from frame 4's own orientation, so nothing left by an earlier
    // test counts. The next call passes 0 and goes on from there, which makes the order of the two
    // essential.
    SingleframePose(&take.md(), 1, 4, 9, none, ten, 1);
    SingleframePose(&take.md(), 1, 11, 9, none, five, 0);  // another frame goes on from it
  });
  EXPECT_TRUE(quiet.empty());
  // 10 degrees from the first call and 5 from the second. Frame 11 receives these angles whole,
  // and its own earlier orientation plays no part.
  const double expected[3] = {seed[0], seed[1] + 15.0, seed[2]};
  BodyModelState::EulerDegreesToQuaternion(expected, q, "ZYX");
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(take.body(11).segmentQuat[9][c], q[c], 1e-12);
}

TEST(PoseEditExports, KeyPoseCallsFillTheDestination) {
  EditTake take(40);
  REQUIRE_TAKE(take);
  double move[3] = {0.0, 0.0, 0.0}, turn[3] = {0.0, 15.0, 0.0};
  int keys[5] = {5, 10, 15, 20, 25};
  MotionData a{}, b{}, c{};
  SingleframeKeyPose(&take.md(), &a, 1, 7, 16, move, turn);
  EXPECT_EQ(a.frameCount, 40);
  // Each call gets its own copy of the take, since a call normalises its source and the two must
  // start alike.
  Snapshot first(take.md()), second(take.md());
  MultiframeKeyPose(&first.md(), &b, 1, keys, 16, move, turn, 0, 1);
  MultiframeKeyPose(&second.md(), &c, 1, keys, 16, move, turn, 7, 1);  // the option does nothing
  EXPECT_NE(b.body, nullptr);
  EXPECT_TRUE(SameFrames(b, c));
  // Two destinations that were merely plain copies would also be equal, so the result must differ
  // from the source.
  EXPECT_FALSE(SameFrames(b, take.md()));
  DeleteMD(&a);
  DeleteMD(&b);
  DeleteMD(&c);
}

}  // namespace
}  // namespace KSVodoRoviv::poseedit
