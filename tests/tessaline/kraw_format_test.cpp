#include "tessaline/kraw_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace KSVodoRoviv::kraw {
namespace {

TEST(KrawFormat, BodyRecordFields) {
  struct Case {
    double frequency;
    uint8_t expected;
  };
  for (const Case c : {Case{0, 60}, Case{256, 60}, Case{300, 44}, Case{120, 120}}) {
    BodyBlock block;
    block.frequency = c.frequency;
    uint8_t record[kBodyRecordSize];
    EncodeBodyRecord(block, record);
    EXPECT_EQ(record[2], c.expected) << c.frequency;
  }

  BodyBlock block;
  block.frameIndex = 0x1234;
  block.battery = 1.0;
  block.quaternions[0][1] = -0.70715;
  block.rootPosition[2] = -1.5;
  block.auxWord = 0xA1B2C3D4;
  block.rawValues[3][0] = 9.0;  // not flagged: not written
  uint8_t record[kBodyRecordSize];
  EncodeBodyRecord(block, record);
  EXPECT_EQ(record[0], 0x34);
  EXPECT_EQ(record[1], 100);
  EXPECT_EQ(record[28], 0x61);  // -7071
  EXPECT_EQ(record[29], 0xE4);
  for (int i = 210; i < 416; ++i) ASSERT_EQ(record[i], 0) << i;
  EXPECT_EQ(record[424], 0x24);  // -1500 = 0xFFFFFA24
  EXPECT_EQ(record[427], 0xFF);
  EXPECT_EQ(record[428], 0xD4);
  EXPECT_EQ(record[431], 0xA1);

  block.rawFlags[3] = 1;
  block.rawFlags[7] = 2;  // written as a flag, but its values only when exactly 1
  block.rawFlags[1] = 1;  // not a node that carries raw values
  EncodeBodyRecord(block, record);
  EXPECT_EQ(record[213], 1);
  EXPECT_EQ(record[217], 2);
  EXPECT_EQ(record[211], 0);
  EXPECT_EQ(record[236], 0x28);  // 9000 = 0x2328
  EXPECT_EQ(record[237], 0x23);
}

TEST(KrawFormat, HandAndExtraRecordFields) {
  HandBlock hand;
  hand.frequency = 60;
  hand.quaternions[19][3] = 1.0;
  hand.wristPosition[0] = 0.25;
  uint8_t handRecord[kHandRecordSize];
  EncodeHandRecord(hand, handRecord);
  EXPECT_EQ(handRecord[23], 0);
  EXPECT_EQ(handRecord[182], 0x10);  // 10000 = 0x2710
  EXPECT_EQ(handRecord[183], 0x27);
  EXPECT_EQ(handRecord[240], 250);

  ExtraBlock extra;
  extra.faceFlag0 = 7;
  extra.faceValues[0] = 300;
  extra.faceValues[77] = -1;
  extra.handExtra[7] = -0.5;
  uint8_t extraRecord[kExtraRecordSize];
  EncodeExtraRecord(extra, extraRecord);
  EXPECT_EQ(extraRecord[3], 1);
  EXPECT_EQ(extraRecord[4], 0);
  EXPECT_EQ(extraRecord[5], 44);
  EXPECT_EQ(extraRecord[82], 0xFF);
  EXPECT_EQ(extraRecord[98], 0x78);  // -5000 = 0xEC78
  EXPECT_EQ(extraRecord[99], 0xEC);
}

TEST(KrawFormat, ScrambleIsItsOwnInverseAndDiffersByKind) {
  std::vector<uint8_t> a(600, 0);
  ScrambleRecord(a.data(), a.size(), BlockKind::Body);
  std::vector<uint8_t> b(600, 0);
  ScrambleRecord(b.data(), b.size(), BlockKind::Hand);
  EXPECT_NE(a, b);
  EXPECT_EQ(a[0], static_cast<uint8_t>(0x47 * 0x6B));  // key byte 0 is addend * multiplier
  ScrambleRecord(a.data(), a.size(), BlockKind::Body);
  EXPECT_EQ(a, std::vector<uint8_t>(600, 0));
}

struct Tpose {
  double body[23][3] = {};
  double right[20][3] = {};
  double left[20][3] = {};
};

TEST(KrawFormat, HeaderCarriesTheSkeletonWithHandsMovedOntoTheBody) {
  Tpose t;
  for (int i = 0; i < 23; ++i) t.body[i][2] = 0.05 * i;
  t.body[18][0] = 0.7;                                          // RightHand
  for (int i = 0; i < 20; ++i) t.right[i][0] = 0.8 + 0.01 * i;  // wrist 0.1 m past the body's hand
  std::vector<uint8_t> header(kHeaderSize);
  ASSERT_TRUE(BuildHeader(t.body, t.right, t.left, header.data()));
  const std::string version(reinterpret_cast<const char*>(header.data()));
  EXPECT_EQ(version, "<VERSION><v1.0.0>");
  const std::string skeleton(reinterpret_cast<const char*>(header.data() + kSkeletonField));
  EXPECT_EQ(
      skeleton.rfind("<SKELETON><(TRANSLATION_XYZ_M)(QUATERNION_WXYZ)>\n<node name='Hips' ", 0),
      0u);
  size_t nodes = 0;
  for (size_t at = skeleton.find("<node "); at != std::string::npos;
       at = skeleton.find("<node ", at + 1))
    ++nodes;
  EXPECT_EQ(nodes, 61u);
  EXPECT_NE(
      skeleton.find(
          "\t\t\t\t\t\t\t\t\t<node name='RightThumbFinger' translation='(0.7100,0.0000,0.9000)' "
          "initialQuaternion='(1.0000,0.0000,0.0000,0.0000)'>\n"),
      std::string::npos);
  EXPECT_NE(skeleton.find("name='LeftPinkyFinger3'"), std::string::npos);
  EXPECT_LT(skeleton.size(), 9000u);
  auto tableValue = [&](int node, int c) {
    const uint8_t* p = header.data() + kTposeTableField + 12 * node + 4 * c;
    return static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
  };
  EXPECT_EQ(tableValue(18, 0), 700);
  EXPECT_EQ(tableValue(23, 0), 700);            // right wrist lands on the body's hand
  EXPECT_NEAR(tableValue(23 + 19, 0), 890, 1);  // and the fingers move with it
  EXPECT_EQ(tableValue(14, 2), 700);
}

TEST(KrawFormat, RefusesATposeWhoseTextCannotFit) {
  Tpose t;
  t.body[5][0] = 1e300;
  t.body[5][1] = 1e300;
  std::vector<uint8_t> header(kHeaderSize);
  EXPECT_FALSE(BuildHeader(t.body, t.right, t.left, header.data()));
}

}  // namespace
}  // namespace KSVodoRoviv::kraw
