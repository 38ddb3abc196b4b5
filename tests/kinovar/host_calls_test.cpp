// Calls through the shared library, with the takes and files a host has, for
// the exports that the other library tests reach only with bad arguments or
// check only for finite results: the layers' own tests hold the details.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>

#include "export/temp_folder.h"
#include "export/walk_take.h"
#include "kinovar/kinovar.h"
#include "math/skeleton_tables.h"

namespace KSVodoRoviv {
namespace {

using testing::TempFolder;
using testing::WalkOptions;
using testing::WalkTake;

// A walk straight ahead whose feet swing freely.
WalkOptions StraightWalk() {
  WalkOptions options;
  // The tests below are written for 60 frames: retargeting cuts frames 10 to 29, a rebuild runs
  // from 2 to 50, and the negative-count test compares 60 frames of memory. A shorter walk would
  // send those comparisons past its end.
  options.frames = 60;
  options.frequency = 100.0;
  // A fixed heading is what lets the retargeting test expect the root's x to grow from its first
  // frame to its last.
  options.turnDegreesPerFrame = 0.0;
  options.startInReferencePose = false;
  return options;
}

// The caller's own copy of a take, released with it.
class OwnTake {
 public:
  // Starts as an all-zero record, which an extraction can fill and the destructor then releases.
  OwnTake() = default;
  // md_ is zeroed by its member initializer before this body runs, so CopyMD writes into an empty
  // record and not over stray pointers.
  explicit OwnTake(const MotionData& from) { CopyMD(&md_, from); }
  // The record holds raw pointers, so a member-wise copy would have two owners deleting the same
  // frames. A second take is made through the explicit constructor, as in OwnTake take(*labelled).
  OwnTake(const OwnTake&) = delete;
  OwnTake& operator=(const OwnTake&) = delete;
  // Runs on an early return from an ASSERT as well, and releases whatever the record points to by
  // then, even if a call has replaced its frames.
  ~OwnTake() { DeleteMD(&md_); }
  MotionData* operator->() { return &md_; }
  MotionData& operator*() { return md_; }
  const MotionData& operator*() const { return md_; }

 private:
  MotionData md_{};
};

// Right foot on the ground for the first half of the take, left for the second.
void LabelSupports(MotionData& md) {
  // Integer division: 60 frames give 30, so frames 0 to 29 get label 3 and frames 30 to 59 get
  // label 4. With 61 frames the odd one would go to the left foot. The drive test computes the
  // same half and must stay in step with it.
  const int half = md.frameCount / 2;
  for (int f = 0; f < md.frameCount; ++f) {
    const uint32_t foot = f < half ? 3 : 4;
    Zuptdata_SemiAuto(&md, f, foot, foot, 0);
  }
}

// How far a joint strays on the ground plane over frames [first, last].
double GroundTravel(const MotionData& md, Joint joint, int first, int last) {
  const int j = static_cast<int>(joint);
  double most = 0.0;
  for (int f = first; f <= last; ++f) {
    // Distance is measured from the first frame of the range and the height is left out: x values
    // of 0, 0.3 and 0.1 with a constant y give 0.3. std::fmax passes over a NaN operand, so a NaN
    // position adds no travel here; finding one is left to AllFinite.
    most = std::fmax(most, std::hypot(md.body[f].jointPos[j][0] - md.body[first].jointPos[j][0],
                                      md.body[f].jointPos[j][1] - md.body[first].jointPos[j][1]));
  }
  return most;
}

// Compares bytes, not rotations: q and -q count as different, and so do 0.0 and -0.0. A match
// therefore means that the stored components are exactly the old ones, with no tolerance for
// rounding.
bool SameTurn(const BodyFrame& a, const BodyFrame& b, int segment) {
  return std::memcmp(a.segmentQuat[segment], b.segmentQuat[segment], sizeof a.segmentQuat[0]) == 0;
}

// The orientations and joint positions of every frame are finite.
bool AllFinite(const MotionData& md) {
  // Taking the block by reference keeps its array type, so sizeof below spans the whole matrix and
  // not just a pointer. The blocks must be two-dimensional arrays of double.
  const auto finite = [](const auto& block) {
    const double* values = &block[0][0];
    for (std::size_t i = 0; i < sizeof block / sizeof(double); ++i) {
      if (!std::isfinite(values[i])) return false;
    }
    return true;
  };
  // A count of zero or less runs no round and returns true, so a caller that needs frames has to
  // check the count as well.
  for (int f = 0; f < md.frameCount; ++f) {
    if (!finite(md.body[f].segmentQuat) || !finite(md.body[f].jointPos) ||
        !finite(md.body[f].contactPoints)) {
      return false;
    }
  }
  return true;
}

// The fixed parts and every frame equal byte for byte.
bool SameTake(const MotionData& a, const MotionData& b) {
  // Two null arrays are equal and one null against one filled is not. The frames of both sides are
  // read for a's count, so the lambda may run only once the two counts are known to agree.
  const auto same = [n = a.frameCount](const auto* x, const auto* y) {
    return (x == nullptr) == (y == nullptr) &&
           (x == nullptr || std::memcmp(x, y, n * sizeof *x) == 0);
  };
  // The count comparison has to stay first: && stops there on a mismatch, before any array is read
  // past the shorter take.
  return a.frameCount == b.frameCount && a.frequency == b.frequency &&
         std::memcmp(a.bodyRefPos, b.bodyRefPos, sizeof a.bodyRefPos) == 0 &&
         std::memcmp(a.rightHandRefPos, b.rightHandRefPos, sizeof a.rightHandRefPos) == 0 &&
         same(a.body, b.body) && same(a.rightHand, b.rightHand) && same(a.face, b.face);
}

TEST(HostCalls, DrivingTheRootFromTheSupportLabelsPlantsTheSupportingFoot) {
  const WalkTake walk(StraightWalk());
  OwnTake labelled(walk.md());
  LabelSupports(*labelled);
  const int half = labelled->frameCount / 2;
  const int last = labelled->frameCount - 1;
  const double rightBefore = GroundTravel(*labelled, Joint::RightFoot, 0, half - 1);
  const double leftBefore = GroundTravel(*labelled, Joint::LeftFoot, half, last);
  // The limits below are relative, so the feet need a clear slide to start with; from a slide near
  // zero, a third of it would prove nothing.
  ASSERT_GT(rightBefore, 0.5);  // the walk's feet swing freely
  ASSERT_GT(leftBefore, 0.5);

  struct Drive {
    const char* name;
    void (*call)(MotionData*);
    // Set for the drives that may move the body but must leave each segment's quaternion byte for
    // byte. MotionFIKDrive is exempt from that check.
    bool keepsOrientations;
  };
  for (const Drive& drive :
       {Drive{"MotionDrive", MotionDrive, true}, Drive{"FootFallRebuild", FootFallRebuild, true},
        Drive{"MotionFIKDrive", MotionFIKDrive, false}}) {
    SCOPED_TRACE(drive.name);
    // Each drive works in place, so it gets its own copy; otherwise the second would start from
    // feet the first had already planted.
    OwnTake take(*labelled);
    drive.call(&*take);
    // Fatal on a mismatch because the checks below index frames up to last, which was computed
    // from the labelled take.
    ASSERT_EQ(take->frameCount, labelled->frameCount);
    EXPECT_TRUE(AllFinite(*take));
    // The supporting ankle strays about a fifth as far as before; unlabelled
    // it strays more than half as far.
    EXPECT_LT(GroundTravel(*take, Joint::RightFoot, 0, half - 1), rightBefore / 3);
    EXPECT_LT(GroundTravel(*take, Joint::LeftFoot, half, last), leftBefore / 3);
    if (drive.keepsOrientations) {
      for (int f = 0; f < take->frameCount; ++f) {
        for (int s = 0; s < KINOVAR_BODY_JOINTS; ++s) {
          ASSERT_TRUE(SameTurn(take->body[f], labelled->body[f], s)) << f << " " << s;
        }
      }
    }
  }
}

TEST(HostCalls, ArmAdjustmentTurnsTheArmsOnly) {
  const WalkTake walk(StraightWalk());
  // Joint values serve as segment indices here. A segment outside these six has to keep its
  // quaternion byte for byte.
  const auto isArm = [](int s) {
    for (const Joint arm : {Joint::RightUpperArm, Joint::RightLowerArm, Joint::RightHand,
                            Joint::LeftUpperArm, Joint::LeftLowerArm, Joint::LeftHand}) {
      if (s == static_cast<int>(arm)) return true;
    }
    return false;
  };
  // The zero angle is the control: it must leave even the arms bit for bit, while 0.3 must change
  // at least one arm segment in at least one frame.
  for (const double angle : {0.0, 0.3}) {
    SCOPED_TRACE(angle);
    OwnTake take(walk.md());
    AdjustArmsQuatForModel(&*take, angle);
    ASSERT_EQ(take->frameCount, walk.md().frameCount);
    EXPECT_TRUE(AllFinite(*take));
    bool armsTurned = false;
    for (int f = 0; f < take->frameCount; ++f) {
      for (int s = 0; s < KINOVAR_BODY_JOINTS; ++s) {
        const bool same = SameTurn(take->body[f], walk.md().body[f], s);
        if (isArm(s)) {
          armsTurned |= !same;
        } else {
          ASSERT_TRUE(same) << f << " " << s;
        }
      }
    }
    EXPECT_EQ(armsTurned, angle != 0.0);
  }
}

TEST(HostCalls, RetargetingARangeKeepsItOnTheNewSkeleton) {
  const WalkTake walk(StraightWalk());
  OwnTake take(walk.md());
  double body[23][3], right[20][3], left[20][3];
  for (int j = 0; j < 23; ++j) {
    // Scales the body's reference positions by 1.25, so each bone becomes a quarter longer, while
    // the hands below keep their size.
    for (int c = 0; c < 3; ++c) body[j][c] = 1.25 * walk.md().bodyRefPos[j][c];
  }
  std::memcpy(right, walk.md().rightHandRefPos, sizeof right);
  std::memcpy(left, walk.md().leftHandRefPos, sizeof left);
  RedirectParam param{};
  // Both ends are included: 29 - 10 + 1 = 20 frames, the count expected below.
  param.firstFrame = 10;
  param.lastFrame = 29;
  param.referenceRoot[0] = 2.0;
  param.referenceRoot[1] = 3.0;
  param.legSwitch = param.armSwitch = param.handSwitch = 1;
  DataRedirectWithParam(&*take, body, right, left, param);

  ASSERT_EQ(take->frameCount, 20);
  EXPECT_EQ(std::memcmp(take->bodyRefPos, body, sizeof body), 0);
  // The first frame kept, source frame 10, has to land on the requested root at x 2 and y 3. The
  // later frames must still advance from there, so pinning each frame to that point would fail the
  // check on frame 19.
  EXPECT_NEAR(take->body[0].jointPos[0][0], 2.0, 1e-9);
  EXPECT_NEAR(take->body[0].jointPos[0][1], 3.0, 1e-9);
  EXPECT_GT(take->body[19].jointPos[0][0], take->body[0].jointPos[0][0]);  // walking on
  EXPECT_TRUE(AllFinite(*take));
}

// Frame numbers, ranges and counts at the ends of their types address frames
// outside the take: each call keeps to the take, and nothing overflows on the
// way (the undefined-behaviour sanitizer sees every addition).
TEST(HostCalls, IndicesAtTheEndsOfTheirTypesStayInsideTheTake) {
  constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
  constexpr uint32_t kMaxU = std::numeric_limits<uint32_t>::max();
  const WalkTake walk(StraightWalk());
  uint8_t flags[5][3] = {{0, 0, 0}, {1, 1, 1}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}};
  double move[3] = {0.01, 0.0, 0.0}, turn[3] = {0.0, 10.0, 0.0};
  const auto rebuild = [](int first, int last) {
    RebuildParam p{1, 1, 1, 1, 1, 1, first, last, {}};
    return p;
  };
  const auto redirect = [](int first, int last) {
    RedirectParam p{};
    p.firstFrame = first;
    p.lastFrame = last;
    p.legSwitch = p.armSwitch = p.handSwitch = 1;
    return p;
  };
  // Wrapping each call in std::function lets exports with different signatures share one loop. The
  // rows go for sums that leave their type: kMaxU + 16 wraps to 15 in uint32_t, which would look
  // like a valid frame of a 60-frame take, and kMax + 1 does not fit in an int at all.
  const std::function<void(MotionData*)> calls[] = {
      [&](MotionData* md) { GetFlag_zupt(md, kMax, flags[0]); },
      [&](MotionData* md) { GetFlag_zupt(md, kMin, flags[0]); },
      [&](MotionData* md) {
        Zupt_SemiAuto(md, kMax - 1, flags[0], flags[1], flags[2], flags[3], flags[4], 3);
      },
      [&](MotionData* md) {
        Zupt_SemiAuto(md, kMin, flags[0], flags[1], flags[2], flags[3], flags[4], 3);
      },
      [&](MotionData* md) { Zuptdata_SemiAuto(md, kMax, 3, 3, 0); },
      [&](MotionData* md) { Zuptdata_SemiAuto(md, kMin, 3, 3, 0); },
      [&](MotionData* md) { CutMD(md, kMin, kMax); },
      [&](MotionData* md) { CutMD(md, kMax, kMin); },
      [&](MotionData* md) { InterpolationFrameData(*md, md, kMaxU, kMaxU - 1); },
      [&](MotionData* md) { InterpolationFrameData(*md, md, 0, kMaxU); },
      [&](MotionData* md) { LastAndFirstFrameConnect(md, kMax, kMin); },
      [&](MotionData* md) { LastAndFirstFrameConnect(md, kMin, kMax); },
      [&](MotionData* md) { DataRebuildWithParam(md, rebuild(kMax, kMax)); },
      [&](MotionData* md) { DataRebuildWithParam(md, rebuild(kMin, kMax)); },
      [&](MotionData* md) { DataRebuildWithParam(md, rebuild(kMax - 1, kMin)); },
      [&](MotionData* md) {
        // The record's own reference positions serve as the target, so source and destination
        // skeleton are the same memory.
        DataRedirectWithParam(md, md->bodyRefPos, md->rightHandRefPos, md->leftHandRefPos,
                              redirect(kMax, kMax));
      },
      [&](MotionData* md) {
        DataRedirectWithParam(md, md->bodyRefPos, md->rightHandRefPos, md->leftHandRefPos,
                              redirect(kMin, kMin));
      },
      [&](MotionData* md) { SingleframePose(md, 1, kMaxU, 16, move, turn, 1); },
      [&](MotionData* md) { SingleframePose(md, 1, 3, kMaxU, move, turn, 1); },
      [&](MotionData* md) { SingleframeKeyPose(md, md, 1, kMaxU, kMaxU, move, turn); },
      [&](MotionData* md) {
        int keys[5] = {kMax - 2, kMax - 1, kMax, kMax, kMax};
        MultiframeKeyPose(md, md, 1, keys, 16, move, turn, 0, 1);
      },
      [&](MotionData* md) {
        // Three keys inside the take followed by two far beyond it, so a check of the first key
        // alone is not enough.
        int keys[5] = {0, 1, 2, kMax, kMax};
        MultiframeKeyPose(md, md, 0, keys, 16, move, turn, 0, 1);
      },
      [&](MotionData* md) {
        // Unsorted, repeated and negative keys with a single usable one, 5, in the middle.
        int keys[5] = {kMin, kMin, 5, -1, kMin};
        MultiframeKeyPose(md, md, 1, keys, kMaxU, move, turn, 0, 1);
      },
  };
  int n = 0;
  for (const auto& call : calls) {
    SCOPED_TRACE(n++);
    OwnTake take(walk.md());
    ::testing::internal::CaptureStdout();
    call(&*take);
    ::testing::internal::GetCapturedStdout();
    ASSERT_NE(take->body, nullptr);
    // AllFinite accepts a take with no frames, so this lower bound is what gives the check after
    // it something to read.
    EXPECT_GE(take->frameCount, 1);
    EXPECT_TRUE(AllFinite(*take));  // every frame the record claims, read whole
  }
}

// Values so large that their squares overflow are finite all the same: an
// orientation whose component is 1e200, a reference position 1e200 m out. Each
// call that works in place either leaves a finite take or refuses with one line
// and leaves the take exactly as it was.
TEST(HostCalls, HugeValuesGiveAFiniteTakeOrLeaveItAsItWas) {
  const WalkTake walk(StraightWalk());
  // A plain struct copy: the reference arrays are its own, but its frame pointers are still those
  // of walk, so it must not be passed to DeleteMD.
  MotionData target = walk.md();  // its reference positions are the target skeletons
  double move[3] = {0.01, 0.0, 0.0}, turn[3] = {10.0, 20.0, 30.0};
  const struct {
    // Goes into the expected refusal text, so it must be spelled exactly as the library prints it.
    const char* name;
    std::function<void(MotionData*)> run;
  } calls[] = {
      {"DataRebuild", [](MotionData* md) { DataRebuild(md); }},
      {"DataRebuildWithParam",
       [](MotionData* md) {
         DataRebuildWithParam(md, RebuildParam{1, 1, 1, 1, 1, 1, 2, 50, {}});
       }},
      {"MotionDrive", [](MotionData* md) { MotionDrive(md); }},
      {"MotionFIKDrive", [](MotionData* md) { MotionFIKDrive(md); }},
      {"FootFallRebuild", [](MotionData* md) { FootFallRebuild(md); }},
      {"AdjustArmsQuatForModel", [](MotionData* md) { AdjustArmsQuatForModel(md, 0.3); }},
      {"LastAndFirstFrameConnect", [](MotionData* md) { LastAndFirstFrameConnect(md, 10, 10); }},
      {"DataRedirect",
       [&](MotionData* md) {
         DataRedirect(md, target.bodyRefPos, target.rightHandRefPos, target.leftHandRefPos);
       }},
      {"DataRedirectWithParam",
       [&](MotionData* md) {
         RedirectParam p{};
         p.lastFrame = -1;
         p.legSwitch = p.armSwitch = p.handSwitch = 1;
         DataRedirectWithParam(md, target.bodyRefPos, target.rightHandRefPos, target.leftHandRefPos,
                               p);
       }},
      {"SingleframePose", [&](MotionData* md) { SingleframePose(md, 1, 7, 9, move, turn, 1); }},
      {"SingleframeKeyPose",
       [&](MotionData* md) { SingleframeKeyPose(md, md, 0, 7, 16, move, turn); }},
      {"MultiframeKeyPose",
       [&](MotionData* md) {
         int keys[5] = {2, 5, 7, 10, 14};
         MultiframeKeyPose(md, md, 1, keys, 9, move, turn, 0, 1);
       }},
  };
  const struct {
    const char* name;
    void (*set)(MotionData&);
  } hugeValues[] = {
      {"orientation",
       [](MotionData& md) {
         // Squaring 1e200 gives 1e400, beyond the largest double of about 1.8e308, so a norm
         // computed from this finite component becomes infinite.
         for (int f = 0; f < md.frameCount; ++f) md.body[f].segmentQuat[3][1] = 1e200;
       }},
      {"reference position", [](MotionData& md) { md.bodyRefPos[4][0] = 1e200; }},
  };
  for (const auto& huge : hugeValues) {
    for (const auto& call : calls) {
      SCOPED_TRACE(::testing::Message() << call.name << ", a huge " << huge.name);
      OwnTake take(walk.md());
      huge.set(*take);
      // Taken after the huge value is set, because a refusal has to preserve that value too, not
      // restore the original walk.
      const OwnTake before(*take);
      ::testing::internal::CaptureStdout();
      call.run(&*take);
      const std::string out = ::testing::internal::GetCapturedStdout();
      const std::string refusal = std::string("Error(") + call.name +
                                  "): the result would not be finite; the take is unchanged\n";
      // Searches for the full line, newline included, and tolerates other output around it. With
      // the refusal the take must be untouched; without it the result must be finite.
      if (out.find(refusal) != std::string::npos) {
        EXPECT_TRUE(SameTake(*take, *before));
      } else {
        EXPECT_TRUE(AllFinite(*take)) << out;
      }
    }
  }
}

// A record whose frame count is negative, the lowest int included, has no
// frames: the whole-take calls change none and compute no frame before the first.
TEST(HostCalls, ANegativeFrameCountIsATakeWithoutFrames) {
  const WalkTake walk(StraightWalk());
  const std::function<void(MotionData*)> calls[] = {
      [](MotionData* md) { DataRebuild(md); },
      [](MotionData* md) {
        DataRebuildWithParam(md, RebuildParam{1, 1, 1, 1, 1, 1, 0, 0, {}});
      },
      [](MotionData* md) { MotionDrive(md); },
      [](MotionData* md) { MotionFIKDrive(md); },
      [](MotionData* md) { FootFallRebuild(md); },
      [](MotionData* md) { AdjustArmsQuatForModel(md, 0.3); },
      [](MotionData* md) {
        DataRedirect(md, md->bodyRefPos, md->rightHandRefPos, md->leftHandRefPos);
      },
  };
  int n = 0;
  for (const auto& call : calls) {
    // The lowest int is the harder case: subtracting one from it or negating it overflows, while
    // -1 catches code that merely tests for zero.
    for (const int count : {std::numeric_limits<int>::min(), -1}) {
      SCOPED_TRACE(::testing::Message() << n << " " << count);
      OwnTake take(walk.md());
      // Kept from before the call so that a reallocation shows, and so that the frames can still
      // be compared while the count is negative.
      BodyFrame* const frames = take->body;
      take->frameCount = count;
      ::testing::internal::CaptureStdout();
      call(&*take);
      ::testing::internal::GetCapturedStdout();
      EXPECT_EQ(take->frameCount, count);
      ASSERT_EQ(take->body, frames);
      // The 60 frames are still allocated behind the negative count, so a stray write to one of
      // them shows here. The length is written out because frameCount cannot supply it.
      EXPECT_EQ(std::memcmp(frames, walk.md().body, 60 * sizeof(BodyFrame)), 0);
    }
    ++n;
  }
}

ExportProgress ModelProgress() {
  // Starts from values that no check below expects, so a query that wrote nothing could not pass
  // for stage 0 or for a finished export.
  ExportProgress p{-1, -1.0f};
  GetExportProgressFBXWithBS(&p);
  return p;
}

// The skeleton file names its nodes for their slots, so it serves as a model too.
TEST(HostCalls, FilesOfTheSkeletonExportAreReadBackAndServeAsAModel) {
  WalkTake walk(StraightWalk());
  const TempFolder folder;
  int persons = 1;
  ASSERT_EQ(ExportFBXSkeleton(folder.File("walk.fbx").c_str(), &walk.md(), &persons, 0), 0);

  char* stacks = nullptr;
  char* models = nullptr;
  uint32_t stacksLength = 0, modelsLength = 0, modelCount = 0;
  int stackCount = 0;
  ASSERT_TRUE(GetMotionInfoFBX(folder.File("walk.fbx").c_str(), &stacks, &stacksLength, &stackCount,
                               &models, &modelsLength, &modelCount));
  ASSERT_EQ(stackCount, 1);
  // Built from the reported lengths, so the test does not depend on a terminating zero. With one
  // stack in the file, the whole text is that stack's name.
  const std::string stack(stacks, stacksLength), model(models, modelsLength);

  MotionData none{};
  // The selection is state held between calls: the file is opened by GetMotionInfoFBX, a stack is
  // selected, then extracted. An unknown stack must make the extraction fail, leave the record
  // empty, and not spoil the valid selection that follows.
  SelectMotionFBX("no such stack", model.c_str());
  EXPECT_FALSE(ExtractMotionFBXToMD(&none));
  EXPECT_EQ(none.body, nullptr);
  OwnTake back;
  SelectMotionFBX(stack.c_str(), model.c_str());
  ASSERT_TRUE(ExtractMotionFBXToMD(&*back));
  EXPECT_EQ(back->frameCount, walk.md().frameCount + 1);  // after the reference pose

  ASSERT_TRUE(
      ExportFBXWithBS(folder.File("walk.fbx").c_str(), &walk.md(), folder.File("keyed").c_str()));
  EXPECT_TRUE(folder.Exists("keyed.fbx"));
  // Kept in a local because reading the progress changes it: a second query for the fraction would
  // already see stage 0.
  const ExportProgress finished = ModelProgress();
  EXPECT_EQ(finished.stage, 4);
  EXPECT_EQ(finished.fraction, 1.0f);
  EXPECT_EQ(ModelProgress().stage, 0);  // the finish is reported once
}

}  // namespace
}  // namespace KSVodoRoviv
