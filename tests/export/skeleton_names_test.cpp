/*
 * Pins the body, hand, face and BVH name tables to fixed slots, so that a shifted or renamed entry
 * at one of them fails here. The slots picked are mostly borders: the wrist that body and hand
 * tables share, the start of a finger, the first and last entry. The BVH test also fixes how body
 * and finger slots are joined into one table.
 */
#include "math/skeleton_names.h"

#include <gtest/gtest.h>

namespace KSVodoRoviv {
namespace {

TEST(SkeletonNames, WristsShareTheirNames) {
  const BodyNameTable body = DefaultBodyJointNames();
  const HandNameTable right = DefaultHandJointNames(HandSide::Right);
  const HandNameTable left = DefaultHandJointNames(HandSide::Left);
  EXPECT_EQ(body[Index(Joint::RightHand)], "RightHand");
  EXPECT_EQ(right[0], body[Index(Joint::RightHand)]);
  EXPECT_EQ(left[0], body[Index(Joint::LeftHand)]);
  EXPECT_EQ(body[0], "Hips");
  EXPECT_EQ(body[15], "RightShoulder");
  // The thumb has three slots; slot 4 starts the index finger.
  EXPECT_EQ(right[3], "RightThumbFinger2");
  EXPECT_EQ(right[4], "RightIndexFinger");
  // Four fingers of four slots follow wrist and thumb: 4 + 4 * 4 = 20, so 19 is the last slot.
  EXPECT_EQ(left[19], "LeftPinkyFinger3");
}

TEST(SkeletonNames, FaceChannelsInWeightOrder) {
  const FaceNameTable face = DefaultFaceChannelNames();
  ASSERT_EQ(face.size(), 52u);
  EXPECT_EQ(face[0], "BrowDownLeft");
  EXPECT_EQ(face[24], "JawOpen");
  EXPECT_EQ(face[26], "MouthClose");
  EXPECT_EQ(face[51], "TongueOut");
  // Strictly ascending, so a name entered twice fails as well as one out of order.
  for (std::size_t i = 1; i < face.size(); ++i) EXPECT_LT(face[i - 1], face[i]);
}

TEST(SkeletonNames, CopiesAreEntryByEntry) {
  BodyNameTable table = DefaultBodyJointNames();
  table[3] = "Ankle";
  BodyNameTable& same = table;
  // A self-assignment through the reference; it must keep the edited entry.
  table = same;
  EXPECT_EQ(table[3], "Ankle");
  table = DefaultBodyJointNames();
  EXPECT_EQ(table[3], "RightFoot");
}

TEST(SkeletonNames, BvhNamings) {
  const BvhBoneNameTable system = BvhBoneNames(BvhNaming::System);
  const BvhBoneNameTable alternate = BvhBoneNames(BvhNaming::Alternate);
  EXPECT_EQ(system[15], "RightShoulder");
  EXPECT_EQ(alternate[15], "RightCollar");
  EXPECT_EQ(alternate[16], "RightShoulder");
  EXPECT_EQ(alternate[22], "LeftWrist");
  // The 23 body joints come first, then 19 fingers a side without the wrist: right slot k is at 22
  // + k, left slot k at 41 + k.
  EXPECT_EQ(system[BvhBoneIndex(HandSide::Right, 1)], "RightThumbFinger");
  EXPECT_EQ(system[23], "RightThumbFinger");
  EXPECT_EQ(system[42], "LeftThumbFinger");
  EXPECT_EQ(system[60], "LeftPinkyFinger3");
  EXPECT_EQ(alternate[24], "RightFinger01");
  // 26 - 22 and 45 - 41 are both hand slot 4, the knuckle of the index finger, which has no bone
  // in this naming.
  EXPECT_EQ(alternate[26], "NULL");
  EXPECT_EQ(alternate[27], "RightFinger1");
  EXPECT_EQ(alternate[45], "NULL");
  EXPECT_EQ(alternate[60], "LeftFinger42");
  for (int code : {-1, 0, 2, 7}) EXPECT_EQ(BvhNamingFromCode(code), BvhNaming::System) << code;
  EXPECT_EQ(BvhNamingFromCode(1), BvhNaming::Alternate);
}

}  // namespace
}  // namespace KSVodoRoviv
