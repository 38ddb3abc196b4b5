// Axis mapping of the model export and the "Lcl Rotation" angles of a wanted
// local rotation, checked against the FBX layer's own evaluation.

#include "export/fbx/model_rotation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "fbxio/affine.h"
#include "fbxio/scene_nodes.h"
#include "fbxio/transform.h"

namespace KSVodoRoviv {
namespace {

Quat RandomUnitQuat(std::mt19937& rng) {
  std::normal_distribution<double> n(0.0, 1.0);
  return Normalized(Quat{n(rng), n(rng), n(rng), n(rng)});
}

void ExpectSameTurn(const Quat& a, const Quat& b, double tolerance = 1e-9) {
  EXPECT_NEAR(std::abs(Dot(Normalized(a), Normalized(b))), 1.0, tolerance);
}

void ExpectNear(const Vec3& a, const Vec3& b, double tolerance = 1e-9) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(ModelRotation, PositionsGoToModelAxesInCentimetresAndBack) {
  ExpectNear(RemapAxes(Vec3{1.0, 2.0, 3.0}, kDefaultAxisCodes), {-100.0, 300.0, 200.0});
  ExpectNear(RemapAxes(Vec3{1.0, 2.0, 3.0}, AxisCodes{{1, 2, 3}}), {100.0, 200.0, 300.0});
  const AxisCodes zUp{{-1, -2, 3}};
  ExpectNear(TakePositionOf(RemapAxes(Vec3{0.25, -1.5, 2.0}, zUp), zUp), {0.25, -1.5, 2.0});
}

TEST(ModelRotation, CodesThatDoNotNameThreeAxesFallBackToTheDefault) {
  const std::array<int, 3> unusable[] = {{0, 0, 0}, {1, 1, 2}, {-1, 3, -3}, {4, 1, 2}, {1, 2, 0}};
  for (const auto& codes : unusable) {
    EXPECT_EQ(UsableAxisCodes(codes).codes, kDefaultAxisCodes.codes);
  }
  const std::array<int, 3> usable{-2, 3, 1};
  EXPECT_EQ(UsableAxisCodes(usable).codes, usable);
}

// A remapped orientation turns a remapped vector as the original turns the
// original, in proper and in mirroring assignments alike.
TEST(ModelRotation, RemappedOrientationsTurnRemappedVectors) {
  const Quat q{0.5, 0.1, -0.7, 0.3};
  const Quat d = RemapAxes(q, kDefaultAxisCodes);
  EXPECT_DOUBLE_EQ(d.w, q.w);
  EXPECT_DOUBLE_EQ(d.x, -q.x);
  EXPECT_DOUBLE_EQ(d.y, q.z);
  EXPECT_DOUBLE_EQ(d.z, q.y);

  std::mt19937 rng(7);
  const AxisCodes codeSets[] = {
      kDefaultAxisCodes, {{1, 2, 3}}, {{-1, -2, 3}}, {{1, 3, 2}}, {{-2, 1, -3}}};
  for (const AxisCodes& axes : codeSets) {
    for (int i = 0; i < 20; ++i) {
      const Quat turn = RandomUnitQuat(rng);
      const Vec3 v{0.3 * i - 2.0, 1.0, 0.5 - 0.1 * i};
      const Vec3 turnedThenMapped = RemapAxes(Rotate(turn, v), axes);
      const Vec3 mappedThenTurned = Rotate(RemapAxes(turn, axes), RemapAxes(v, axes));
      ExpectNear(turnedThenMapped, mappedThenTurned, 1e-9);
    }
  }
}

// For every rotation order, with pre- and post-rotations, the angles found
// give the node the wanted local rotation when the FBX layer evaluates it.
TEST(ModelRotation, LclRotationGivesTheWantedLocalRotationInEveryOrder) {
  std::mt19937 rng(11);
  fbx::Scene scene;
  for (int order = 0; order <= static_cast<int>(fbx::FbxRotationOrder::SphericXYZ); ++order) {
    for (const bool active : {true, false}) {
      SCOPED_TRACE("order " + std::to_string(order) + (active ? " active" : " inactive"));
      fbx::Object& node = fbx::CreateNode(scene, "Joint");
      fbx::SetIntegerProperty(node, "RotationActive", active ? 1 : 0);
      fbx::SetIntegerProperty(node, "RotationOrder", order, "enum", "");
      fbx::SetVectorProperty(node, "PreRotation", {30.0, -45.0, 10.0});
      fbx::SetVectorProperty(node, "PostRotation", {-20.0, 5.0, 60.0});
      const NodeRotationParts parts = RotationPartsOf(node);
      for (int i = 0; i < 25; ++i) {
        const Quat wanted = RandomUnitQuat(rng);
        const Vec3 angles = LclRotationFor(wanted, parts);
        for (const double a : {angles.x, angles.y, angles.z}) {
          EXPECT_LE(std::abs(a), 180.0);
        }
        fbx::SetVectorProperty(node, "Lcl Rotation", angles, "Lcl Rotation", "", "A");
        const fbx::Affine local = fbx::LocalTransform(scene, node, fbx::AnimTime::Unanimated());
        ExpectSameTurn(fbx::RotationOf(local), wanted);
      }
    }
  }
}

TEST(ModelRotation, LocalRotationIsTheTurnFromTheParent) {
  std::mt19937 rng(3);
  for (int i = 0; i < 10; ++i) {
    const Quat parent = RandomUnitQuat(rng), global = RandomUnitQuat(rng);
    ExpectSameTurn(Multiply(parent, LocalRotationOf(parent, global)), global);
  }
  ExpectSameTurn(LocalRotationOf(kZeroQuat, Quat{0.0, 1.0, 0.0, 0.0}), Quat{0.0, 1.0, 0.0, 0.0});
  const Vec3 zero = LclRotationFor(kIdentityQuat, NodeRotationParts{});
  ExpectNear(zero, {0.0, 0.0, 0.0});
  // A quarter turn about the middle axis stays exactly at 90 degrees.
  const Vec3 quarter = LclRotationFor(AxisRotationY(kPi / 2), NodeRotationParts{});
  EXPECT_NEAR(quarter.y, 90.0, 1e-6);
}

}  // namespace
}  // namespace KSVodoRoviv
