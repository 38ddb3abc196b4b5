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

constexpr AxisCodes kDefaultYUpCodes = kDefaultAxisCodes;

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
  ExpectNear(RemapAxes(Vec3{1.0, 2.0, 3.0}, kDefaultYUpCodes), {-100.0, 300.0, 200.0});
  ExpectNear(RemapAxes(Vec3{1.0, 2.0, 3.0}, AxisCodes{1, 2, 3}), {100.0, 200.0, 300.0});
  const AxisCodes zUp{-1, -2, 3};
  ExpectNear(TakePositionOf(RemapAxes(Vec3{0.25, -1.5, 2.0}, zUp), zUp), {0.25, -1.5, 2.0});
}

// A remapped orientation turns a remapped vector as the original turns the
// original, in proper and in mirroring assignments alike.
TEST(ModelRotation, RemappedOrientationsTurnRemappedVectors) {
  const Quat q{0.5, 0.1, -0.7, 0.3};
  const Quat d = RemapAxes(q, kDefaultYUpCodes);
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
// give the node the wanted local rotation when the FBX layer evaluates it;
// so they do where the rotation space serves the node's limits alone.
TEST(ModelRotation, LclRotationGivesTheWantedLocalRotationInEveryOrder) {
  constexpr int kXyz = static_cast<int>(fbx::FbxRotationOrder::XYZ);
  const Vec3 pre{30.0, -45.0, 10.0}, post{-20.0, 5.0, 60.0};
  std::mt19937 rng(11);
  fbx::Scene scene;
  for (int order = 0; order <= static_cast<int>(fbx::FbxRotationOrder::SphericXYZ); ++order) {
    for (const int limitsOnly : {0, 1}) {
      SCOPED_TRACE("order " + std::to_string(order) + ", for limits only " +
                   std::to_string(limitsOnly));
      fbx::Object& node = fbx::CreateNode(scene, "Joint");
      fbx::SetIntegerProperty(node, "RotationActive", 1);
      fbx::SetIntegerProperty(node, "RotationSpaceForLimitOnly", limitsOnly);
      fbx::SetIntegerProperty(node, "RotationOrder", order, "enum", "");
      fbx::SetVectorProperty(node, "PreRotation", pre);
      fbx::SetVectorProperty(node, "PostRotation", post);
      const NodeRotationParts parts = RotationPartsOf(node);
      const bool spheric = order == static_cast<int>(fbx::FbxRotationOrder::SphericXYZ);
      EXPECT_EQ(parts.fbxOrder, spheric || limitsOnly != 0 ? kXyz : order);
      for (int i = 0; i < 25; ++i) {
        const Quat wanted = RandomUnitQuat(rng);
        const Vec3 angles = LclRotationFor(wanted, parts);
        for (const double a : {angles.x, angles.y, angles.z}) EXPECT_LE(std::abs(a), 180.0);
        fbx::SetVectorProperty(node, "Lcl Rotation", angles, "Lcl Rotation", "", "A");
        const fbx::Affine local = fbx::LocalTransform(scene, node, fbx::AnimTime::Unanimated());
        ExpectSameTurn(fbx::RotationOf(local), wanted);
      }
    }
  }
}

TEST(ModelRotation, IdentityAndQuarterTurns) {
  ExpectNear(LclRotationFor(kIdentityQuat, NodeRotationParts{}), {0.0, 0.0, 0.0});
  ExpectNear(LclRotationFor(AxisRotationZ(kPi / 2), NodeRotationParts{}), {0.0, 0.0, 90.0});
  // A quarter turn about the middle axis stays exactly at 90 degrees.
  EXPECT_NEAR(LclRotationFor(AxisRotationY(kPi / 2), NodeRotationParts{}).y, 90.0, 1e-6);
}

}  // namespace
}  // namespace KSVodoRoviv
