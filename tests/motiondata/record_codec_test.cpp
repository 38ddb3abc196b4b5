#include "motiondata/record_codec.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace KSVodoRoviv {
namespace {

using Buffer = std::array<std::uint8_t, kLongestRecordBytes>;

TEST(RecordSize, FollowsTheVersionTable) {
  const struct {
    int version, header, body, hand, face;
  } rows[] = {{-1, 380, 288, 181, 112}, {0, 569, 291, 181, 112}, {1, 380, 288, 181, 164},
              {2, 569, 345, 199, 164},  {3, 380, 346, 203, 168}, {4, 380, 346, 203, 168},
              {9, 380, 346, 203, 168}};
  for (const auto& r : rows) {
    EXPECT_EQ(RecordSize(RecordKind::Header, r.version), r.header) << r.version;
    EXPECT_EQ(RecordSize(RecordKind::Body, r.version), r.body) << r.version;
    EXPECT_EQ(RecordSize(RecordKind::Hand, r.version), r.hand) << r.version;
    EXPECT_EQ(RecordSize(RecordKind::Face, r.version), r.face) << r.version;
  }
}

TEST(EncodeRecord, Version4BodyFieldsSitAtTheirOffsets) {
  BodyFrame frame{};
  frame.segmentQuat[0][0] = 1.0;
  frame.segmentQuat[0][1] = -1.0;
  frame.segmentQuat[0][2] = -0.70710678;
  frame.jointPos[0][0] = -0.000001;
  frame.rightFootContact = -1.0;
  frame.leftFootContact = 0.6;
  frame.supportCode = 260;
  frame.extraFlags[0] = 5;
  frame.timestamp = 0x01020304;
  Buffer out{};
  ASSERT_EQ(EncodeRecord(frame, 4, out.data()), 346);
  EXPECT_EQ(out[0], 0x27);
  EXPECT_EQ(out[1], 0x10);
  EXPECT_EQ(out[2], 0xD8);
  EXPECT_EQ(out[3], 0xF0);
  EXPECT_EQ(out[4], 0xE4);  // -7071: truncated, not rounded
  EXPECT_EQ(out[5], 0x61);
  EXPECT_EQ(out[184] | out[185] | out[186], 0);  // the root's -0.000001 m is stored as 0
  EXPECT_EQ(out[277], 255);
  EXPECT_EQ(out[278], 0);
  EXPECT_EQ(out[285], 4);
  EXPECT_EQ(out[288], 5);
  EXPECT_EQ((std::array<int, 4>{out[342], out[343], out[344], out[345]}),
            (std::array<int, 4>{1, 2, 3, 4}));

  BodyFrame back{};
  ASSERT_EQ(DecodeRecord(out.data(), back, 4), 346);
  EXPECT_EQ(back.extraFlags[0], 1);  // any non-zero flag byte reads as 1
  EXPECT_EQ(back.supportCode, 4u);
  EXPECT_EQ(back.rightFootContact, 255.0);
  EXPECT_DOUBLE_EQ(back.segmentQuat[0][2], -0.7071);
}

TEST(EncodeRecord, LongFormWidensRootVelocity) {
  BodyFrame frame{};
  frame.rootVelocity[0] = 1.5;
  frame.supportCode = 9;
  Buffer out{};
  ASSERT_EQ(EncodeRecord(frame, 0, out.data()), 291);
  EXPECT_EQ((out[279] << 16) | (out[280] << 8) | out[281], 150000);
  EXPECT_EQ(out[288], 9);
}

TEST(EncodeRecord, HeaderPositionsAndFrequency) {
  MotionData md{};
  md.frequency = 59.94;
  md.bodyRefPos[0][0] = 40.0;
  Buffer out{};
  ASSERT_EQ(EncodeRecord(md, 4, out.data()), 380);
  EXPECT_EQ(out[378], 0x02);
  EXPECT_EQ(out[379], 0x57);
  MotionData back{};
  DecodeRecord(out.data(), back, 4);
  EXPECT_DOUBLE_EQ(back.frequency, 59.9);
  EXPECT_DOUBLE_EQ(back.bodyRefPos[0][0], 32.768);

  md.bodyRefPos[0][0] = 90.0;
  ASSERT_EQ(EncodeRecord(md, 2, out.data()), 569);
  DecodeRecord(out.data(), back, 2);
  EXPECT_DOUBLE_EQ(back.bodyRefPos[0][0], 83.88608);
}

TEST(EncodeRecord, StampsWithTheTopBitSetAreWrittenAsZeroInFiles) {
  FaceFrame face{};
  face.timestamp = 4294967295u;
  Buffer out{};
  EncodeRecord(face, 4, out.data());
  EXPECT_EQ(out[164] | out[165] | out[166] | out[167], 0);
  EncodeRecord(face, 4, out.data(), CodecMode::Exact);
  EXPECT_EQ(out[164] & out[165] & out[166] & out[167], 0xFF);
}

TEST(DecodeRecord, LeavesFieldsTheVersionLacks) {
  BodyFrame frame{};
  frame.extraFlags[2] = 7;
  frame.extraQuats[1][1] = 0.5;
  frame.timestamp = 42;
  const Buffer zeros{};
  EXPECT_EQ(DecodeRecord(zeros.data(), frame, 1), 288);
  EXPECT_EQ(frame.extraFlags[2], 7);
  EXPECT_EQ(frame.extraQuats[1][1], 0.5);
  EXPECT_EQ(frame.timestamp, 42u);

  FaceFrame face{};
  face.extraValues[25] = 3.0;
  EXPECT_EQ(DecodeRecord(zeros.data(), face, 0), 112);
  EXPECT_EQ(face.extraValues[25], 3.0);
}

// The file codec truncates, so a decoded value can lose a step when encoded
// again; the exact mode gives back the bytes the value came from.
TEST(EncodeRecord, ExactModeReEncodesDecodedValuesToTheirOwnBytes) {
  const auto word = [](const Buffer& b, int at) {
    return static_cast<std::int16_t>((b[at] << 8) | b[at + 1]);
  };
  // A face's extra quaternion is stored at 1e4 steps from byte 104.
  FaceFrame face{};
  face.extraQuat[0] = 3 / 10000.0;
  Buffer file{}, exact{};
  EncodeRecord(face, 4, file.data());
  EncodeRecord(face, 4, exact.data(), CodecMode::Exact);
  EXPECT_EQ(word(file, 104), 2);
  EXPECT_EQ(word(exact, 104), 3);

  // A version 2 hand's first stored vector is stored at 1e3 steps from byte 169.
  const struct { int stored, fileAgain; } cases[] = {{1001, 1000}, {-2046, -2045}};
  for (const auto& c : cases) {
    HandFrame hand{};
    hand.storedVectorA[0] = c.stored / 1000.0;
    EncodeRecord(hand, 2, file.data());
    EncodeRecord(hand, 2, exact.data(), CodecMode::Exact);
    EXPECT_EQ(word(file, 169), c.fileAgain);
    EXPECT_EQ(word(exact, 169), c.stored);
  }
}

}  // namespace
}  // namespace KSVodoRoviv
