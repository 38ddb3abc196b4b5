#include "support/capture.h"

#include <gtest/gtest.h>

#include <cmath>

#include "motiondata/records.h"

namespace KSVodoRoviv::testdata {
namespace {

TEST(Capture, BecomesAPlausibleTake) {
  const std::string path = RealCapturePath();
  if (path.empty()) GTEST_SKIP() << "the real capture (assimp-testmodels) is not installed";
  MotionData md{};
  ASSERT_TRUE(LoadCapture(path, md));
  EXPECT_EQ(md.frequency, 120.0);
  EXPECT_GT(md.frameCount, 2000);
  // The first frame is the reference pose itself.
  for (int j = 0; j < 23; ++j) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(md.body[0].jointPos[j][k], md.bodyRefPos[j][k], 1e-9);
  }
  // Standing height about 1.7 m above the feet, head up the z axis, feet near the floor.
  const double head = md.bodyRefPos[14][2];
  const double foot = std::min(md.bodyRefPos[3][2], md.bodyRefPos[7][2]);
  EXPECT_NEAR(head - foot, 1.5, 0.25);
  EXPECT_LT(std::abs(foot), 0.2);
  // Facing +y with z up, the character's right is +x.
  EXPECT_GT(md.bodyRefPos[1][0], md.bodyRefPos[5][0]);
  EXPECT_GT(md.bodyRefPos[16][0], md.bodyRefPos[20][0]);
  FreeMotionData(&md);
}

}  // namespace
}  // namespace KSVodoRoviv::testdata
