/*
 * Checks the matching of skeleton nodes by name, from the text comparisons up to the search for
 * body and hand nodes. The searches run on complete rigs and on small trees with misleading names
 * or gaps. Their results are arrays with one entry per joint slot, in which a null pointer marks a
 * slot without a node.
 */
#include "export/fbx/node_matching.h"

#include <gtest/gtest.h>

#include <string>

#include "export_fbx/import_rig_fixture.h"
#include "math/skeleton_names.h"

namespace KSVodoRoviv {
namespace {

using testing::AddNode;
using testing::NodeNamed;

// Gives an empty slot a printable name, so a wrong match shows both names in the failure text.
std::string NameOf(const fbx::Object* node) { return node != nullptr ? node->name : "-"; }

TEST(NodeMatching, TextComparisons) {
  // Only blanks are removed, inner and doubled ones included; the tab stays.
  EXPECT_EQ(StripSpaces(" Face  Mesh\t1 "), "FaceMesh\t1");
  struct Case {
    const char* name;
    const char* pattern;
    int mode;
    bool matches;
  };
  // A pattern has to end the name, judged by its first occurrence: in MeshMesh it is found at 0
  // and ends at 4, not at 8. By the same rule an empty pattern matches only an empty name. The
  // loose mode also drops spaces, but lengths are compared before that, so 8 characters against 9
  // fail.
  const Case cases[] = {
      {"Face Mesh", "mesh", kMatchLooseLowerCase, true},
      {"MeshMesh", "Mesh", kMatchLooseLowerCase, false},  // first occurrence is not at the end
      {"Head Mesh", "HeadMesh", kMatchLooseLowerCase, true},
      {"HeadMesh", "Head Mesh", kMatchLooseLowerCase, false},  // shorter before normalising
      {"BodyMesh", "mesh", kMatchLowerCase, true},
      {"BodyMesh", "mesh", kMatchAsWritten, false},
      {"Body", "", kMatchLowerCase, false},
      {"", "", kMatchLowerCase, true},
      {"Me", "Mesh", kMatchAsWritten, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NameMatches(c.name, c.pattern, c.mode), c.matches) << c.name << " / " << c.pattern;
  }
  EXPECT_TRUE(NameContainsLoose("Face.Eye Blink Left", "EyeBlinkLeft"));
  EXPECT_FALSE(NameContainsLoose("EyeBlink", "EyeBlinkLeft"));
  // Unlike in NameMatches, an empty pattern is contained in a name that is not empty.
  EXPECT_TRUE(NameContainsLoose("anything", ""));
}

TEST(NodeMatching, CommonRigWithPrefixFillsEverySlotButTheFourthSpine) {
  // Three spine joints leave the fourth spine slot empty, and the toe ends must not displace the
  // toe bases.
  testing::RigScene rig =
      testing::MakeRigScene({.prefix = "mixamorig:", .spineCount = 3, .toeEnds = true});
  const BodyNodes body = FindBodyNodes(rig.scene, rig.model);
  // Listed in slot order, since the loop below uses the position as the slot number.
  const char* expected[kBodyJointCount] = {
      "Hips",      "RightUpLeg",   "RightLeg",    "RightFoot",     "RightToeBase", "LeftUpLeg",
      "LeftLeg",   "LeftFoot",     "LeftToeBase", "Spine",         "Spine1",       "Spine2",
      nullptr,     "Neck",         "Head",        "RightShoulder", "RightArm",     "RightForeArm",
      "RightHand", "LeftShoulder", "LeftArm",     "LeftForeArm",   "LeftHand"};
  for (int s = 0; s < kBodyJointCount; ++s) {
    const std::string want = expected[s] != nullptr ? "mixamorig:" + std::string(expected[s]) : "-";
    EXPECT_EQ(NameOf(body[s]), want) << kBodyJointNames[s];
  }
}

TEST(NodeMatching, SidesAndDroppedSubtrees) {
  fbx::Scene scene;
  fbx::Object& top = AddNode(scene, scene.RootNode(), "Armature", {}, false);
  fbx::Object& hips = AddNode(scene, top, "pelvis_hip", {});
  AddNode(scene, hips, "thigh.l", {});
  AddNode(scene, hips, "thigh.R", {});
  AddNode(scene, hips, "Rig R Calf", {});  // a lone letter marks no side
  fbx::Object& secondHip = AddNode(scene, hips, "RightHip", {});
  AddNode(scene, secondHip, "RightFoot", {});  // dropped with the second hip
  fbx::Object& toe = AddNode(scene, hips, "Left_Toe_End", {});
  AddNode(scene, toe, "LeftFoot", {});  // dropped with the toe end
  fbx::Object& arm = AddNode(scene, hips, "LeftForeArm", {});
  fbx::Object& hand = AddNode(scene, arm, "LeftHand", {});
  // This name contains LeftHand as well, but must not replace its parent in the hand slot.
  AddNode(scene, hand, "LeftHandIndex1", {});
  const BodyNodes body = FindBodyNodes(scene, &top);
  EXPECT_EQ(NameOf(body[Index(Joint::Hips)]), "pelvis_hip");
  EXPECT_EQ(NameOf(body[Index(Joint::LeftUpperLeg)]), "thigh.l");
  EXPECT_EQ(NameOf(body[Index(Joint::RightUpperLeg)]), "thigh.R");
  EXPECT_EQ(body[Index(Joint::RightLowerLeg)], nullptr);
  EXPECT_EQ(body[Index(Joint::RightFoot)], nullptr);
  EXPECT_EQ(body[Index(Joint::LeftFoot)], nullptr);
  EXPECT_EQ(body[Index(Joint::LeftToe)], nullptr);
  EXPECT_EQ(NameOf(body[Index(Joint::LeftLowerArm)]), "LeftForeArm");  // not an upper arm
  EXPECT_EQ(NameOf(body[Index(Joint::LeftHand)]), "LeftHand");
  // Without a node to start from, the result is all empty slots rather than a failure.
  EXPECT_EQ(FindBodyNodes(scene, nullptr), BodyNodes{});
}

TEST(NodeMatching, SpineChainFollowsOnlySpineChildren) {
  fbx::Scene scene;
  fbx::Object& hips = AddNode(scene, scene.RootNode(), "Hips", {});
  // Waist counts as a spine name, so it opens the chain and the numbered spines move up by one
  // slot.
  fbx::Object& waist = AddNode(scene, hips, "Waist", {});
  AddNode(scene, waist, "Neck", {});  // below the chain's first node: never searched
  fbx::Object& spine = AddNode(scene, waist, "Spine_01", {});
  fbx::Object& spine2 = AddNode(scene, spine, "Spine_02", {});
  // The head hangs below the last node of the chain, where the search goes on, and is found,
  // unlike the neck further up.
  AddNode(scene, spine2, "Head", {});
  const BodyNodes body = FindBodyNodes(scene, &hips);
  EXPECT_EQ(NameOf(body[Index(Joint::Spine)]), "Waist");
  EXPECT_EQ(NameOf(body[Index(Joint::Spine1)]), "Spine_01");
  EXPECT_EQ(NameOf(body[Index(Joint::Spine2)]), "Spine_02");
  EXPECT_EQ(body[Index(Joint::Spine3)], nullptr);
  EXPECT_EQ(body[Index(Joint::Neck)], nullptr);
  EXPECT_EQ(NameOf(body[Index(Joint::Head)]), "Head");
}

TEST(NodeMatching, HandTakesThreeThumbJointsAndFourPerFinger) {
  testing::RigScene rig = testing::MakeRigScene();
  fbx::Object* hand = NodeNamed(rig.scene, "RightHand");
  ASSERT_NE(hand, nullptr);
  const HandNodes slots = FindHandNodes(rig.scene, hand);
  EXPECT_EQ(slots[0], hand);
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(NameOf(slots[k]), "RightHandThumb" + std::to_string(k));
  }
  const char* fingers[] = {"Index", "Middle", "Ring", "Pinky"};
  for (int f = 0; f < 4; ++f) {
    for (int k = 0; k < 4; ++k) {
      // Relies on four consecutive slots per finger in the order of the list above. The third
      // pinky joint, with f = 3 and k = 2, lies 14 slots after the first index one.
      EXPECT_EQ(NameOf(slots[Index(HandJoint::IndexFinger) + 4 * f + k]),
                "RightHand" + std::string(fingers[f]) + std::to_string(k + 1));
    }
  }
  EXPECT_EQ(FindHandNodes(rig.scene, nullptr), HandNodes{});
}

TEST(NodeMatching, FingerChainEndsAtAMissingChild) {
  fbx::Scene scene;
  fbx::Object& hand = AddNode(scene, scene.RootNode(), "hand.L", {});
  // The palm bone takes the finger's first slot, so f_index.01.L lands in the second one although
  // its name says 01.
  fbx::Object& palm = AddNode(scene, hand, "palm.01.L", {});
  fbx::Object& f1 = AddNode(scene, palm, "f_index.01.L", {});
  AddNode(scene, f1, "f_index.end.L", {});  // an end marker is never taken
  const HandNodes slots = FindHandNodes(scene, &hand);
  EXPECT_EQ(NameOf(slots[Index(HandJoint::IndexFinger)]), "palm.01.L");
  EXPECT_EQ(NameOf(slots[Index(HandJoint::IndexFinger1)]), "f_index.01.L");
  // The only child left is the end marker, so the chain stops here and the remaining slot stays
  // empty.
  EXPECT_EQ(slots[Index(HandJoint::IndexFinger2)], nullptr);
  EXPECT_EQ(slots[Index(HandJoint::ThumbFinger)], nullptr);
}

}  // namespace
}  // namespace KSVodoRoviv
