// The pipelines on a real optical capture of jumps and turns, labelled the way a caller
// would: a foot is in contact when it is low and slow, and the root drifts sideways.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "kinovar/kinovar.h"
#include "math/forward_kinematics.h"
#include "motiondata/records.h"
#include "reconstruction/foot_contacts.h"
#include "reconstruction/support_codes.h"
#include "reconstruction/synthetic_take.h"
#include "support/capture.h"

namespace KSVodoRoviv::reconstruction {
namespace {

constexpr double kContactHeight = 0.06;  // metres above the lowest point of the take
constexpr double kContactSpeed = 0.5;    // m/s, horizontal
constexpr double kDriftSpeed = 0.3;      // m/s, added to the root along x
constexpr double kJumpRise = 0.1;        // metres the root rises in a jump

double LowestOfFoot(const BodyFrame& f, const Foot& foot) {
  return LowestZ(f.contactPoints, foot.contacts);
}

// Horizontal speed from the frames on either side of i: 1 cm between frames 9 and 11 at 100 Hz is
// 0.01 * 100 / 2 = 0.5 m/s. At the ends the window shrinks to one step, and frames 0 and 1 both
// use 1 to 2. The take needs at least three frames, so that a and b differ.
double AnkleSpeed(const MotionData& md, int i, const Foot& foot) {
  const int a = std::max(i - 1, 1);  // frame 0 is the reference pose, not part of the motion
  const int b = std::min(std::max(i + 1, a + 1), md.frameCount - 1);
  const double* p = md.body[a].jointPos[Index(foot.ankle)];
  const double* q = md.body[b].jointPos[Index(foot.ankle)];
  return std::hypot(q[0] - p[0], q[1] - p[1]) * md.frequency / (b - a);
}

// Labels from the clean capture, then drift on the root.
void LabelAndDrift(MotionData& md) {
  const int n = md.frameCount;
  // The floor is the lowest contact point of either foot over the motion, so the capture need not
  // have its ground at z = 0. Frame 0 is left out because it is the reference pose.
  double floor = 1e9;
  for (int i = 1; i < n; ++i) {
    for (const Foot& foot : kFeet) floor = std::min(floor, LowestOfFoot(md.body[i], foot));
  }
  std::vector<uint8_t> held(n, 0), left(n), right(n), none(n, 0);
  for (int i = 0; i < n; ++i) {
    for (const Foot& foot : kFeet) {
      // Both tests are needed: a foot swinging low over the floor fails on speed, and one held
      // still in the air fails on height.
      const bool contact = LowestOfFoot(md.body[i], foot) < floor + kContactHeight &&
                           AnkleSpeed(md, i, foot) < kContactSpeed;
      (&foot == &kFeet[0] ? right : left)[i] = contact;
      (&foot == &kFeet[0] ? md.body[i].rightFootContact : md.body[i].leftFootContact) = contact;
    }
  }
  // The labels must be set before the drift is added, because 0.3 m/s on every ankle would push
  // slow contacts over the 0.5 m/s limit.
  ApplyZuptFlags(md, 0, {held.data(), left.data(), right.data(), none.data(), none.data()}, n);
  // The shift grows with time: at 100 Hz it is 3 mm per frame, or 0.6 m by frame 200. Only the
  // root is moved here; the refresh below carries the shift to the rest of the body.
  for (int i = 0; i < n; ++i) md.body[i].jointPos[0][0] += kDriftSpeed * i / md.frequency;
  UpdateKinematics(&md, 0, n - 1);
}

struct Figures {
  double supportSpeed = 0.0;     // mean horizontal speed of the supporting ankle, m/s
  double contactSpeed = 0.0;     // mean horizontal speed of every ankle labelled in contact, m/s
  double travel = 0.0;           // horizontal root path length, m
  std::vector<double> jumpRise;  // per flight: highest root minus the root at take-off, m
};

// The labels are passed in separately so that the takes before and after a pipeline are judged on
// the same frames, whatever codes the pipeline leaves behind. The contact flags, in contrast, are
// read from the take itself.
Figures Measure(const MotionData& md, const std::vector<uint32_t>& labels) {
  Figures figures;
  double sum = 0.0;
  int count = 0;
  // From 2 to the last frame but one, both neighbours exist and neither is the reference pose, so
  // every speed spans two full frames.
  for (int i = 2; i + 1 < md.frameCount; ++i) {
    const Foot* support = SupportingFoot(labels[i]);
    // Frames without a supporting foot, such as those in flight, count neither in the sum nor in
    // the mean.
    if (support == nullptr) continue;
    sum += AnkleSpeed(md, i, *support);
    ++count;
  }
  figures.supportSpeed = count ? sum / count : 0.0;
  double contactSum = 0.0;
  int contacts = 0;
  for (int i = 2; i + 1 < md.frameCount; ++i) {
    // Right before left, to match the order of kFeet, which the inner loop indexes with the same
    // number.
    const double flags[2] = {md.body[i].rightFootContact, md.body[i].leftFootContact};
    for (int side = 0; side < 2; ++side) {
      if (flags[side] != 1.0) continue;
      contactSum += AnkleSpeed(md, i, kFeet[side]);
      ++contacts;
    }
    const double* a = md.body[i - 1].jointPos[0];
    const double* b = md.body[i].jointPos[0];
    figures.travel += std::hypot(b[0] - a[0], b[1] - a[1]);
  }
  figures.contactSpeed = contacts ? contactSum / contacts : 0.0;
  for (int i = 1; i < md.frameCount; ++i) {
    // Each take-off label adds one entry, even for a flight with no rise, so the number of entries
    // depends on the labels alone.
    if (labels[i] != SupportState::TakeOff) continue;
    const double start = md.body[i - 1].jointPos[0][2];
    // Starting from the take-off height keeps the rise from going negative. With a take-off at 50
    // and flight up to 69, the base is the root at frame 49 and the peak is sought in 50 to 69.
    double top = start;
    for (int j = i; j < md.frameCount && IsAirborne(labels[j]); ++j) {
      top = std::max(top, md.body[j].jointPos[0][2]);
    }
    figures.jumpRise.push_back(top - start);
  }
  return figures;
}

class RealCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip ends SetUp here, and GoogleTest then does not run the test body, so the tests can
    // rely on a loaded and labelled take.
    if (!testdata::LoadCapture(testdata::RealCapturePath(), take_.get())) {
      GTEST_SKIP() << "the real capture is not installed";
    }
    LabelAndDrift(take_.get());
    // Saved before any pipeline runs, as the common yardstick for every measurement.
    for (int i = 0; i < take_->frameCount; ++i) labels_.push_back(take_->body[i].supportCode);
  }

  // Writes one row per frame for plotting, but only when the environment variable names a folder.
  // Columns ending in 0 are from before the pipeline, those ending in 1 from after. The folder
  // must already exist, as the stream does not create it.
  void Trace(const char* name, const MotionData& before, const MotionData& after) {
    const char* folder = std::getenv("KINOSDK_REBUILD_TRACE");
    if (folder == nullptr) return;
    std::ofstream out(std::string(folder) + "/" + name + ".csv");
    out << "frame,label,root_x0,root_y0,root_z0,root_x1,root_y1,root_z1,"
           "right_h0,left_h0,right_h1,left_h1,right_v0,left_v0,right_v1,left_v1\n";
    for (int i = 1; i < before.frameCount; ++i) {
      const BodyFrame& a = before.body[i];
      const BodyFrame& b = after.body[i];
      out << i << ',' << labels_[i] << ',' << a.jointPos[0][0] << ',' << a.jointPos[0][1] << ','
          << a.jointPos[0][2] << ',' << b.jointPos[0][0] << ',' << b.jointPos[0][1] << ','
          << b.jointPos[0][2] << ',' << LowestOfFoot(a, kRightFoot) << ','
          << LowestOfFoot(a, kLeftFoot) << ',' << LowestOfFoot(b, kRightFoot) << ','
          << LowestOfFoot(b, kLeftFoot) << ',' << AnkleSpeed(before, i, kRightFoot) << ','
          << AnkleSpeed(before, i, kLeftFoot) << ',' << AnkleSpeed(after, i, kRightFoot) << ','
          << AnkleSpeed(after, i, kLeftFoot) << '\n';
    }
  }

  WorkingTake take_;
  std::vector<uint32_t> labels_;
};

TEST_F(RealCapture, RebuildPlantsTheSupportingFootAndKeepsTheJumps) {
  WorkingTake rebuilt;
  // The pipeline works in place, so it gets a copy and take_ stays available as the state before.
  ASSERT_TRUE(CopyMotionData(&rebuilt.get(), &take_.get()));
  DataRebuild(&rebuilt.get());
  Trace("rebuild", take_.get(), rebuilt.get());
  const Figures before = Measure(take_.get(), labels_);
  const Figures after = Measure(rebuilt.get(), labels_);
  std::printf("supporting ankle speed: %.4f m/s before, %.4f m/s after (ratio %.3f)\n",
              before.supportSpeed, after.supportSpeed, after.supportSpeed / before.supportSpeed);
  std::printf("ankles in contact: %.4f m/s before, %.4f m/s after (ratio %.3f)\n",
              before.contactSpeed, after.contactSpeed, after.contactSpeed / before.contactSpeed);
  std::printf("root path: %.2f m before, %.2f m after\n", before.travel, after.travel);
  // Stops the test on a mismatch, because the loop below uses one index for both lists.
  ASSERT_EQ(before.jumpRise.size(), after.jumpRise.size());
  int jumps = 0;
  for (size_t j = 0; j < before.jumpRise.size(); ++j) {
    std::printf("flight %zu: root rises %.3f m before, %.3f m after\n", j, before.jumpRise[j],
                after.jumpRise[j]);
    // A flight of the labels in which the root does not rise is a quick step, not a jump.
    if (before.jumpRise[j] < kJumpRise) continue;
    ++jumps;
    // A jump that rose 0.40 m must still rise more than 0.30 m, so planting the feet may not
    // flatten the flights.
    EXPECT_GT(after.jumpRise[j], 0.75 * before.jumpRise[j]) << "flight " << j;
  }
  // Guards the loop above: with no flight reaching kJumpRise, it would check nothing and still
  // pass.
  EXPECT_GE(jumps, 8);
  EXPECT_LE(after.supportSpeed, before.supportSpeed / 3.0);
  EXPECT_TRUE(testing::AllFinite(rebuilt.get()));
}

TEST_F(RealCapture, EveryPipelineRunsAndStaysFinite) {
  RebuildParam all{1, 1, 1, 1, 1, 1, 0, 0, {}};
  double larger[23][3];
  for (int j = 0; j < 23; ++j) {
    for (int c = 0; c < 3; ++c) larger[j][c] = 1.25 * take_->bodyRefPos[j][c];
  }
  // Each pipeline gets a fresh copy, so the runs do not affect each other and their order does not
  // matter. A failed copy ends only that run, since the assertion returns from the lambda.
  const auto run = [&](const char* name, auto call) {
    WorkingTake copy;
    ASSERT_TRUE(CopyMotionData(&copy.get(), &take_.get()));
    call(&copy.get());
    const Figures figures = Measure(copy.get(), labels_);
    std::printf("%s: supporting ankle %.4f m/s, ankles in contact %.4f m/s, root path %.2f m\n",
                name, figures.supportSpeed, figures.contactSpeed, figures.travel);
    EXPECT_EQ(copy->frameCount, take_->frameCount) << name;
    EXPECT_TRUE(testing::AllFinite(copy.get())) << name;
  };
  run("DataRebuildWithParam", [&](MotionData* md) { DataRebuildWithParam(md, all); });
  run("MotionFIKDrive", [&](MotionData* md) { MotionFIKDrive(md); });
  run("MotionDrive", [&](MotionData* md) { MotionDrive(md); });
  run("FootFallRebuild", [&](MotionData* md) { FootFallRebuild(md); });
  // Only the body target is enlarged. The hands are given the copy's own reference pose, so their
  // proportions stay the same.
  run("DataRedirect",
      [&](MotionData* md) { DataRedirect(md, larger, md->rightHandRefPos, md->leftHandRefPos); });
  run("AdjustArmsQuatForModel", [&](MotionData* md) { AdjustArmsQuatForModel(md, 0.3); });
}

}  // namespace
}  // namespace KSVodoRoviv::reconstruction
