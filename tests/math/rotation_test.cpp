#include "math/rotation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "math/quat.h"

namespace KSVodoRoviv {
namespace {

// Half turns about each axis put the largest term of the matrix on each
// diagonal entry in turn; small turns take the trace; a random set mixes them.
std::vector<Quat> Turns() {
  const double h = std::sqrt(0.5);
  std::vector<Quat> turns = {
      {1, 0, 0, 0},  {0, 1, 0, 0},  {0, 0, 1, 0},  {0, 0, 0, 1},          {0, h, h, 0},
      {0, 0, -h, h}, {h, -h, 0, 0}, {-h, 0, 0, h}, {0.1, 0.7, -0.7, 0.1}, {0.02, -0.1, 0.3, 0.95}};
  std::mt19937 random(7);
  std::normal_distribution<double> component;
  for (int i = 0; i < 200; ++i) {
    turns.push_back({component(random), component(random), component(random), component(random)});
  }
  return turns;
}

TEST(QuatFromRotationMatrix, GivesTheUnitQuaternionOfTheRotationWithWNotNegative) {
  for (const Quat& turn : Turns()) {
    const Quat unit = Normalized(turn);
    const Quat q = QuatFromRotationMatrix(QuaternionMatrix(unit));
    SCOPED_TRACE(::testing::Message() << unit.w << " " << unit.x << " " << unit.y << " " << unit.z);
    EXPECT_GE(q.w, 0.0);
    EXPECT_NEAR(std::sqrt(NormSquared(q)), 1.0, 1e-14);
    // q and -q are one rotation; with w = 0 either may come back.
    EXPECT_NEAR(std::fabs(Dot(q, unit)), 1.0, 1e-12);
  }
}

TEST(QuatFromRotationMatrix, AMatrixWithoutANumberGivesTheIdentity) {
  Mat3 m = QuaternionMatrix({0.0, 0.0, 1.0, 0.0});
  m.m[1][2] = std::numeric_limits<double>::quiet_NaN();
  m.m[0][0] = std::numeric_limits<double>::quiet_NaN();
  const Quat q = QuatFromRotationMatrix(m);
  EXPECT_EQ(q.w, 1.0);
  EXPECT_EQ(q.x, 0.0);
  EXPECT_EQ(q.y, 0.0);
  EXPECT_EQ(q.z, 0.0);
}

// A quaternion so long that its squared norm overflows still has a turn, and
// both normalisations give it; a zero quaternion stays zero.
TEST(Normalization, AQuaternionWhoseSquareOverflowsKeepsItsTurn) {
  const double h = std::sqrt(0.5);
  const struct {
    Quat given, unit;
  } cases[] = {
      {{1e200, 0.0, 0.0, 1e200}, {h, 0.0, 0.0, h}},
      {{1e308, -1e308, 1e308, 1e308}, {0.5, -0.5, 0.5, 0.5}},
      {{0.0, -1.7e308, 0.0, 0.0}, {0.0, -1.0, 0.0, 0.0}},
      {{0.0, 0.0, 0.0, 0.0}, {0.0, 0.0, 0.0, 0.0}},
  };
  for (const auto& c : cases) {
    for (const Quat& q : {Normalized(c.given), NormalizedLastToFirst(c.given)}) {
      SCOPED_TRACE(::testing::Message() << c.given.w << " " << c.given.x);
      EXPECT_NEAR(q.w, c.unit.w, 1e-15);
      EXPECT_NEAR(q.x, c.unit.x, 1e-15);
      EXPECT_NEAR(q.y, c.unit.y, 1e-15);
      EXPECT_NEAR(q.z, c.unit.z, 1e-15);
    }
  }
}

}  // namespace
}  // namespace KSVodoRoviv
