#include <gtest/gtest.h>

#include <cmath>

#include "export/fbx/used_nodes.h"
#include "export_fbx/import_rig_fixture.h"
#include "fbxio/transform.h"

namespace KSVodoRoviv {
namespace {

using testing::AddNode;
using testing::NodeNamed;

constexpr double kTolerance = 1e-9;

void ExpectPosition(const double got[3], const Vec3& want) {
  EXPECT_NEAR(got[0], want.x, kTolerance);
  EXPECT_NEAR(got[1], want.y, kTolerance);
  EXPECT_NEAR(got[2], want.z, kTolerance);
}

// q and -q are the same turn.
void ExpectSameTurn(const double xyzw[4], const Quat& want) {
  const Quat got = LoadXyzw(xyzw);
  EXPECT_NEAR(std::abs(Dot(got, want)), 1.0, 1e-9);
}

Quat EulerXyzDegrees(const Vec3& degrees) {
  return QuatFromRotationMatrix(fbx::EulerDegreesToMatrix(degrees, 0));
}

TEST(UsedNodes, FillFollowsSlotOrderAndMarksTheNodesFound) {
  testing::RigScene rig = testing::MakeRigScene({.spineCount = 3, .fingers = false});
  UsedNodeContext c;
  GetUsedNodes(c, rig.scene, rig.model);
  ASSERT_TRUE(c.nodesReady);
  const int spine2 = Index(Joint::Spine2), spine3 = Index(Joint::Spine3);
  EXPECT_EQ(c.usedNodes[spine3], c.usedNodes[spine2]);
  EXPECT_TRUE(c.ownNode[spine2]);
  EXPECT_FALSE(c.ownNode[spine3]);
  ExpectPosition(c.iniGlobalPosi[spine3], LoadVec3(c.iniGlobalPosi[spine2]));
  // Without fingers every finger slot takes the hand's node, which only slot 0 found.
  for (const HandSide side : {HandSide::Right, HandSide::Left}) {
    const int first = HandFirstSlot(side);
    const int wrist = Index(side == HandSide::Right ? Joint::RightHand : Joint::LeftHand);
    EXPECT_TRUE(c.ownNode[first]);
    for (int j = 0; j < kHandJointCount; ++j) {
      EXPECT_EQ(c.usedNodes[first + j], c.usedNodes[wrist]);
      EXPECT_EQ(c.ownNode[first + j], j == 0);
      ExpectPosition(c.iniGlobalPosi[first + j], LoadVec3(c.iniGlobalPosi[wrist]));
    }
  }
  // The right hand lies at -x: 100 + 3 * 10 + 10 up, 5 + 12 + 26 + 24 out.
  ExpectPosition(c.iniGlobalPosi[Index(Joint::RightHand)], {-67.0, 140.0, 0.0});
}

TEST(UsedNodes, AxesOfTheStandingAndTheLyingModel) {
  testing::RigScene standing = testing::MakeRigScene();
  UsedNodeContext c;
  GetUsedNodes(c, standing.scene, standing.model);
  EXPECT_EQ(ReaderAxisCodes(c), (AxisCodes{-1, 3, 2}));

  // The same model turned to lie z up, facing -y: a quarter turn about x.
  testing::RigScene lying = testing::MakeRigScene();
  fbx::SetVectorProperty(*lying.model, "Lcl Rotation", {90.0, 0.0, 0.0}, "Lcl Rotation", "", "A");
  GetUsedNodes(c, lying.scene, lying.model);
  EXPECT_EQ(ReaderAxisCodes(c), (AxisCodes{-1, -2, 3}));
}

// The toe tells forward. A rig without toes (its toe nodes named so that the
// matching does not take them) has its toe slot filled from the foot, and no
// forward of its own: the codes then turn the take, as up x side gives it. A
// toe that points backwards is a real, if mirrored, forward and is kept.
TEST(UsedNodes, ForwardWithoutAToeMakesTheCodesATurn) {
  enum class Toe { Forward, Backward, Missing };
  struct Case {
    const char* name;
    bool lying;  // turned to lie z up, facing -y
    Toe toe;
    AxisCodes want;
  };
  const Case cases[] = {
      {"standing", false, Toe::Forward, {-1, 3, 2}},
      {"standing, no toes", false, Toe::Missing, {-1, 3, 2}},
      {"standing, toes backwards", false, Toe::Backward, {-1, -3, 2}},
      {"lying", true, Toe::Forward, {-1, -2, 3}},
      {"lying, no toes", true, Toe::Missing, {-1, -2, 3}},
      {"lying, toes backwards", true, Toe::Backward, {-1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::RigScene rig = testing::MakeRigScene();
    if (c.lying) {
      fbx::SetVectorProperty(*rig.model, "Lcl Rotation", {90.0, 0.0, 0.0}, "Lcl Rotation", "", "A");
    }
    for (const char* side : {"Right", "Left"}) {
      fbx::Object& toe = *NodeNamed(rig.scene, std::string(side) + "ToeBase");
      if (c.toe == Toe::Missing) toe.name = std::string(side) + "Ball";
      if (c.toe == Toe::Backward) {
        fbx::SetVectorProperty(toe, "Lcl Translation", {0.0, -6.0, -12.0}, "Lcl Translation", "",
                               "A");
      }
    }
    UsedNodeContext c0;
    GetUsedNodes(c0, rig.scene, rig.model);
    EXPECT_EQ(c0.ownNode[Index(Joint::RightToe)], c.toe != Toe::Missing);
    EXPECT_EQ(ReaderAxisCodes(c0), c.want);
    EXPECT_EQ(Handedness(c.want), c.toe == Toe::Backward ? -1.0 : 1.0);
  }
}

TEST(UsedNodes, EachDiscoveryStartsAfresh) {
  // A rig node turned and moved above the Hips.
  testing::RigScene first = testing::MakeRigScene();
  fbx::SetVectorProperty(*first.model, "Lcl Translation", {5.0, 6.0, 7.0}, "Lcl Translation", "",
                         "A");
  fbx::SetVectorProperty(*first.model, "Lcl Rotation", {0.0, 30.0, 0.0}, "Lcl Rotation", "", "A");
  UsedNodeContext c;
  GetUsedNodes(c, first.scene, first.model);
  ExpectPosition(c.rootParentPosi, {5.0, 6.0, 7.0});
  ExpectSameTurn(c.parentOffsetQuat[0], EulerXyzDegrees({0.0, 30.0, 0.0}));

  // A model whose initial positions all coincide, and one without Hips: no
  // pose, offset or axis of the first model survives.
  fbx::Scene flat;
  fbx::Object& hips = AddNode(flat, flat.RootNode(), "Hips", {});
  for (const char* name : {"RightUpLeg", "RightLeg", "RightFoot", "RightToe"}) {
    AddNode(flat, hips, name, {});
  }
  GetUsedNodes(c, flat, nullptr);
  ExpectPosition(c.rootParentPosi, {});
  ExpectSameTurn(c.parentOffsetQuat[0], kIdentityQuat);
  EXPECT_EQ(ReaderAxisCodes(c), kDefaultAxisCodes);
  EXPECT_EQ(c.axisCodes[0], kDefaultAxisCodes[0]);

  fbx::Scene empty;
  AddNode(empty, empty.RootNode(), "Armature", {}, false);
  GetUsedNodes(c, empty, nullptr);
  EXPECT_TRUE(c.nodesReady);
  EXPECT_EQ(c.usedNodes[0], nullptr);
  ExpectPosition(c.iniGlobalPosi[Index(Joint::Head)], {});
  double body[kBodyJointCount][3] = {{42.0}}, hands[2][kHandJointCount][3],
         quats[3][kHandJointCount + 3][4];
  EXPECT_FALSE(DumpInitialPose(c, body, hands[0], hands[1], quats[0], quats[1], quats[2]));
  EXPECT_EQ(body[0][0], 42.0);
}

TEST(UsedNodes, HandRootCarriesTheBodysWrist) {
  testing::RigScene rig = testing::MakeRigScene();
  UsedNodeContext c;
  GetUsedNodes(c, rig.scene, rig.model);
  const int wrist = Index(Joint::LeftHand);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(c.iniGlobalPosi[kLeftHandFirstSlot][i], c.iniGlobalPosi[wrist][i]);
  }
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(c.iniGlobalQuat[kLeftHandFirstSlot][i], c.iniGlobalQuat[wrist][i]);
    EXPECT_EQ(c.localJointQuat[kLeftHandFirstSlot][i], c.localJointQuat[wrist][i]);
  }
  EXPECT_EQ(c.usedNodes[kLeftHandFirstSlot + Index(HandJoint::ThumbFinger)],
            NodeNamed(rig.scene, "LeftHandThumb1"));
}

TEST(UsedNodes, LocalJointRotationHonoursTheNodesOwnOrder) {
  testing::RigScene rig = testing::MakeRigScene();
  fbx::Object& spine = *NodeNamed(rig.scene, "Spine");
  fbx::SetIntegerProperty(spine, "RotationActive", 1, "bool", "");
  fbx::SetIntegerProperty(spine, "RotationOrder", 5, "enum", "");  // ZYX
  fbx::SetVectorProperty(spine, "PreRotation", {20.0, 0.0, 0.0}, "Vector3D", "Vector", "");
  fbx::SetVectorProperty(spine, "Lcl Rotation", {30.0, 40.0, 50.0}, "Lcl Rotation", "", "A");
  UsedNodeContext c;
  GetUsedNodes(c, rig.scene, rig.model);
  const int slot = Index(Joint::Spine);
  EXPECT_EQ(c.rotationOrder[slot], 5);
  // What is left once the node's own turn is taken out is its pre-rotation.
  ExpectSameTurn(c.localJointQuat[slot], EulerXyzDegrees({20.0, 0.0, 0.0}));
  // Where the FBX parent is another slot's node, no offset is kept.
  ExpectSameTurn(c.parentOffsetQuat[Index(Joint::Spine1)], kIdentityQuat);

  // A node whose rotation is not active turns in X, Y, Z order, unrotated before.
  fbx::SetIntegerProperty(spine, "RotationActive", 0, "bool", "");
  GetUsedNodes(c, rig.scene, rig.model);
  EXPECT_EQ(c.rotationOrder[slot], 0);
  ExpectSameTurn(c.localJointQuat[slot], kIdentityQuat);

  // Nor does an active one whose rotation space serves its limits alone.
  fbx::SetIntegerProperty(spine, "RotationActive", 1, "bool", "");
  fbx::SetIntegerProperty(spine, "RotationSpaceForLimitOnly", 1, "bool", "");
  GetUsedNodes(c, rig.scene, rig.model);
  EXPECT_EQ(c.rotationOrder[slot], 0);
  ExpectSameTurn(c.localJointQuat[slot], kIdentityQuat);
}

// A mesh with blend-shape channels below the model's parent.
fbx::Object& AddFaceMesh(fbx::Scene& scene, fbx::Object& parent, std::string_view name,
                         std::initializer_list<const char*> channelNames) {
  fbx::Object& node = AddNode(scene, parent, name, {}, false);
  fbx::Object& geometry = scene.Create("Geometry", "Geometry", "Mesh", name);
  fbx::SetAttribute(scene, node, geometry);
  fbx::Object& shape = scene.Create("Deformer", "Deformer", "BlendShape", "Shapes");
  scene.Connect(shape.id, geometry.id);
  for (const char* channelName : channelNames) {
    fbx::Object& channel =
        scene.Create("Deformer", "SubDeformer", "BlendShapeChannel", channelName);
    scene.Connect(channel.id, shape.id);
  }
  return node;
}

TEST(UsedNodes, FaceChannelsAreLinkedByLooseNames) {
  testing::RigScene rig = testing::MakeRigScene();
  AddFaceMesh(rig.scene, rig.scene.RootNode(), "Face Head Mesh",
              {"Face.jawOpen", "jaw", "Face.eyeBlinkLeft"});
  AddFaceMesh(rig.scene, rig.scene.RootNode(), "Body", {"Body.jawOpen"});
  UsedNodeContext c;
  GetUsedNodes(c, rig.scene, rig.model);
  ASSERT_EQ(c.faceLinks.size(), 2u);
  ASSERT_EQ(c.faceLinks[0].links.size(), 2u);
  EXPECT_EQ(c.faceLinks[0].links[0].channel, 24);  // JawOpen
  EXPECT_EQ(c.faceLinks[0].links[0].channelIndex, 0);
  EXPECT_EQ(c.faceLinks[0].links[1].channel, 8);  // EyeBlinkLeft
  EXPECT_EQ(c.faceLinks[0].links[1].channelIndex, 2);

  // The mesh filter compares name endings without spaces or case.
  c.faceBlendShapeNodesName = {"  ", "headmesh"};
  GetUsedNodes(c, rig.scene, rig.model);
  ASSERT_EQ(c.faceLinks.size(), 1u);
  EXPECT_EQ(c.faceLinks[0].geometry,
            fbx::AttributeOf(rig.scene, *NodeNamed(rig.scene, "Face Head Mesh")));

  c.faceBlendShapeNodesName = {" "};
  GetUsedNodes(c, rig.scene, rig.model);
  EXPECT_TRUE(c.faceLinks.empty());
}

}  // namespace
}  // namespace KSVodoRoviv
