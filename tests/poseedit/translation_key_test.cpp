/*
 * Tests moving one key frame of a root path and bending the frames around it so the path still
 * meets its ends. Each case lays a path along x, applies the move to a part given by first frame,
 * key frame and frame count, and compares every frame with the expected path or a Snapshot. The
 * positions must follow the moved roots, and frames outside the part must not change at all.
 */
#include "poseedit/translation_key.h"

#include <gtest/gtest.h>

#include <vector>

#include "math/skeleton_geometry.h"
#include "poseedit/edit_takes.h"

namespace KSVodoRoviv::poseedit {
namespace {

using testing::EditTake;
using testing::ExpectPositionsFollowPose;
using testing::SameFrame;
using testing::Snapshot;

constexpr int kFrames = 30;
constexpr int kFirst = 12;  // every path starts here

struct PathCase {
  const char* name;
  int key;  // frames after kFirst
  std::vector<double> x;
  double moveX;
  std::vector<double> expected;  // empty: the path stays as it was
};

// The distance from an end is scaled so that the key lands on its target. For the peak, 1 moves to
// 1.5, the factor is 1.5 and 0.2 becomes 0.3; for the key at the start, distances from the last
// frame double and 0.75 becomes 1.5. Level ends with the key at the start shift the whole path by
// the move, but with the key at the end nothing changes.
const PathCase kCases[] = {
    {"one frame", 0, {0.3}, 0.2, {0.5}},
    {"peak at the key",
     5,
     {0, 0.2, 0.4, 0.6, 0.8, 1, 0.8, 0.6, 0.4, 0.2, 0},
     0.5,
     {0, 0.3, 0.6, 0.9, 1.2, 1.5, 1.2, 0.9, 0.6, 0.3, 0}},
    {"valley at the key", 2, {1, 0.5, 0, 0.5, 1}, -1, {1, 0, -1, 0, 1}},
    {"target beyond an end", 5, {0, 0.2, 0.4, 0.6, 0.8, 1, 0.8, 0.6, 0.4, 0.2, 0}, -2, {}},
    {"no peak at the key", 2, {0, 0.1, 0.2, 0.3, 0.4}, 0.5, {}},
    {"key at the start, bent back", 0, {1, 0.75, 0.5, 0.25, 0}, 1, {2, 1.5, 1, 0.5, 0}},
    {"key at the start, level ends", 0, {0.4, 0.5, 0.6, 0.5, 0.4}, 0.3, {0.7, 0.8, 0.9, 0.8, 0.7}},
    {"key at the end", 4, {0, 0.25, 0.5, 0.75, 1}, 1, {0, 0.5, 1, 1.5, 2}},
    {"key at the end, level with the start", 4, {0.5, 0.7, 0.2, 0.1, 0.5}, 1, {}},
};

// Roots on the path in x, level in y and z; positions from the roots.
void LayPath(EditTake& take, const std::vector<double>& x) {
  for (int f = 0; f < kFrames; ++f) {
    double* root = take.body(f).jointPos[0];
    root[0] = f >= kFirst && f - kFirst < static_cast<int>(x.size()) ? x[f - kFirst] : 0.0;
    root[1] = 0.2;
    root[2] = 0.9;
  }
  take.Refresh();
}

TEST(ApplyTranslationKey, BendsTheRootPathOntoTheTarget) {
  EditTake take(kFrames);
  REQUIRE_TAKE(take);
  const SkeletonGeometry geometry(take.md().bodyRefPos);
  for (const PathCase& c : kCases) {
    LayPath(take, c.x);
    const Snapshot before(take.md());
    const int count = static_cast<int>(c.x.size());
    ApplyTranslationKey(take.md(), geometry, kFirst, kFirst + c.key, {c.moveX, 0.0, 0.0}, count);
    for (int f = 0; f < kFrames; ++f) {
      const int i = f - kFirst;
      // Frames outside the part, and whole cases without an expected path, must be identical to
      // the snapshot; a tolerance would hide small writes.
      if (i < 0 || i >= count || c.expected.empty()) {
        EXPECT_TRUE(SameFrame(take.md(), before.md(), f)) << c.name << " " << f;
        continue;
      }
      EXPECT_NEAR(take.body(f).jointPos[0][0], c.expected[i], 1e-12) << c.name << " " << f;
      EXPECT_EQ(take.body(f).jointPos[0][1], 0.2) << c.name;
      EXPECT_EQ(take.body(f).jointPos[0][2], 0.9) << c.name;
      ExpectPositionsFollowPose(take.md(), f);
    }
  }
}

TEST(ApplyTranslationKey, StepsTooSmallToDivideByLeaveTheAxis) {
  EditTake take(kFrames);
  REQUIRE_TAKE(take);
  const SkeletonGeometry geometry(take.md().bodyRefPos);
  // The key barely above the start: the factor would overflow.
  LayPath(take, {0.0, 1.0, -1.0, 5e-324});
  // Moving the key to 1 needs a factor of about 1 / 5e-324, which is infinite in a double, and
  // infinity times the start's zero distance is NaN. The axis must be left whole.
  const Snapshot before(take.md());
  ApplyTranslationKey(take.md(), geometry, kFirst, kFirst + 3, {1.0, 0.0, 0.0}, 4);
  EXPECT_TRUE(testing::SameFrames(take.md(), before.md()));
}

TEST(ApplyTranslationKey, PartsOutsideTheTakeOrZeroMovesChangeNothing) {
  EditTake take(kFrames);
  REQUIRE_TAKE(take);
  const SkeletonGeometry geometry(take.md().bodyRefPos);
  const Snapshot before(take.md());
  // The four calls share one take and one comparison. Here the part would cover frames 25 to 34 of
  // a take ending at 29; in the third call it covers 5 to 8 with the key at 12.
  ApplyTranslationKey(take.md(), geometry, 25, 27, {1.0, 0.0, 0.0}, 10);  // runs past the end
  ApplyTranslationKey(take.md(), geometry, -1, 2, {1.0, 0.0, 0.0}, 5);    // starts before it
  ApplyTranslationKey(take.md(), geometry, 5, 12, {1.0, 0.0, 0.0}, 4);    // key after the part
  ApplyTranslationKey(take.md(), geometry, 5, 6, {0.0, 0.0, 0.0}, 4);     // nothing to move
  EXPECT_TRUE(testing::SameFrames(take.md(), before.md()));
}

}  // namespace
}  // namespace KSVodoRoviv::poseedit
