/*
 * Builds packets with the library's encoders and compares them with what the documented client
 * reads back, so both sides must agree on lengths, offsets, scaling and scrambling. One sample
 * frame carries a few marked values at chosen places, among them some too large for their field.
 * The model frame tests use no decoder and look into the output buffer at computed offsets.
 */
#include "tessaline/broadcast_packets.h"

#include <gtest/gtest.h>

#include <vector>

#include "doc_client/live_protocol_client.h"
#include "tessaline/model_frame_encoding.h"

namespace KSVodoRoviv::packet {
namespace {

BroadcastFrame SampleFrame() {
  BroadcastFrame f;
  f.frameIndex = 0x105;
  f.frequency = 240;
  f.auxWord = 0x77;
  f.bodyPositions[0][0] = 40.0;  // past 16 bits: wraps
  f.bodyPositions[0][1] = -0.25;
  f.bodyPositions[3][2] = 0.5;
  f.bodyQuaternions[0][0] = 1.0;
  f.bodyQuaternions[1][1] = -0.5;
  // Widened from float this lies just below 0.7071, so a scale of 10,000 gives 7070.99..., which
  // must be cut to 7070 and not rounded to 7071.
  f.bodyQuaternions[2][2] = static_cast<double>(0.7071f);
  f.rightQuaternions[19][3] = 0.25;
  f.leftPositions[4][0] = 0.125;
  f.bodyNodeWords[22] = 0x1FF;
  f.faceFlag1 = 1;
  f.faceWeights[0] = 300;
  f.handExtra[1].vector[2] = -0.002;
  return f;
}

// ParsePacket compares the length field with the datagram size, so just the bytes written are
// copied, not the whole buffer.
std::vector<uint8_t> Wire(const uint8_t* packet, int total) { return {packet, packet + total}; }

TEST(BroadcastPackets, ModeZeroLayoutsDecodeWithTheDocumentedClient) {
  const BroadcastFrame frame = SampleFrame();
  uint8_t buffer[2000];
  struct Layout {
    int (*build)(const BroadcastFrame&, uint8_t, uint8_t*);
    int total;
    uint8_t subCode;
  };
  for (const Layout layout : {Layout{BuildModel3Packet, 683, 3}, Layout{BuildModel4Packet, 1055, 4},
                              Layout{BuildModel1Packet, 686, 1}}) {
    const int total = layout.build(frame, 42, buffer);
    ASSERT_EQ(total, layout.total);
    // Of these three layouts only sub code 1 is scrambled.
    const auto packet = doc_client::ParsePacket(Wire(buffer, total),
                                                doc_client::IsScrambledKind(0xA2, layout.subCode));
    ASSERT_TRUE(packet) << total;
    EXPECT_EQ(packet->sequence, 42);
    const auto f = doc_client::DecodeLiveFrame(*packet);
    ASSERT_TRUE(f) << total;
    EXPECT_EQ(f->layout, layout.subCode);
    EXPECT_EQ(f->frameIndexLow, 5);
    EXPECT_EQ(f->battery, 100);
    EXPECT_EQ(f->frequencyLow, 240);
    // 40.0 becomes 40000, which does not fit a signed 16-bit field and reads back as -25536.
    EXPECT_EQ(f->bodyMillimetres[0][0], static_cast<int16_t>(40000 - 65536));
    EXPECT_EQ(f->bodyMillimetres[0][1], -250);
    EXPECT_EQ(f->bodyQuaternions[0][0], 10000);
    EXPECT_EQ(f->bodyQuaternions[1][1], -5000);
    EXPECT_EQ(f->bodyQuaternions[2][2], 7070);
    EXPECT_EQ(f->rightQuaternions[19][3], 2500);
    EXPECT_EQ(f->bodyWords[22], 0xFF);
    EXPECT_EQ(f->auxLow, 0x77);
    EXPECT_EQ(f->faceFlag1, 1);
    // 300 keeps its low byte: 300 - 256 = 44.
    EXPECT_EQ(f->faceValues[0], 44);
    // Each hand has four values, the vector being the last three, so vector[2] of hand 1 is at 4 +
    // 3 = 7.
    EXPECT_EQ(f->handExtra[7], -2);
    // The other two layouts carry a position for the first body node alone.
    if (layout.subCode == 4) {
      EXPECT_EQ(f->bodyMillimetres[3][2], 500);
      EXPECT_EQ(f->leftMillimetres[4][0], 125);
    }
  }
  // Raw 16-bit values on the wire: 1.0 is 0x27 0x10 and -0.5 is 0xEC 0x78.
  BuildModel3Packet(frame, 0, buffer);
  // Payload offset 33 follows 4 head bytes, 6 bytes of position and 23 body words, which makes it
  // the first quaternion. This layout is not scrambled, so the bytes can be read directly.
  EXPECT_EQ(buffer[7 + 33], 0x27);
  EXPECT_EQ(buffer[7 + 34], 0x10);
}

TEST(BroadcastPackets, RawSensorValuesGrowTheModelOneLayout) {
  BroadcastFrame frame = SampleFrame();
  frame.rawFlags[2] = 1;
  frame.rawFlags[5] = 1;
  frame.rawFlags[6] = 3;  // only exactly 1 counts
  // The factor 0.002392578125 is one unit of the wire value, so 100 is expected back.
  frame.rawValues[5][0] = 0.002392578125 * 100;
  uint8_t buffer[2000];
  const int total = BuildModel1Packet(frame, 0, buffer);
  // Two flagged nodes add nine 16-bit values each: 2 * 9 * 2 = 36 bytes.
  ASSERT_EQ(total, 686 + 36);
  const auto packet = doc_client::ParsePacket(Wire(buffer, total), true);
  ASSERT_TRUE(packet);
  const auto f = doc_client::DecodeLiveFrame(*packet);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->rawMask, (1u << 2) | (1u << 5));
  ASSERT_EQ(f->rawValues.size(), 2u);
  // Values are packed in node order without gaps, so node 5 comes second, after node 2.
  EXPECT_EQ(f->rawValues[1][0], 100);
}

TEST(BroadcastPackets, SkeletonReplyAndDisconnectRequest) {
  SkeletonTables skeleton;
  skeleton.body[0][0] = 40.0;
  skeleton.right[1][2] = -0.1234;
  skeleton.left[19][1] = 1.5;
  uint8_t buffer[kSkeletonReplyBytes];
  ASSERT_EQ(BuildSkeletonReply(9, 1, skeleton, buffer), kSkeletonReplyBytes);
  const auto packet = doc_client::ParsePacket(Wire(buffer, kSkeletonReplyBytes), true);
  ASSERT_TRUE(packet);
  EXPECT_EQ(packet->subCode, 9);
  const auto reply = doc_client::DecodeSkeletonReply(*packet);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->nodesMillimetres[0][0], static_cast<int16_t>(40000 - 65536));
  // The tables follow each other as 23 body, 20 right and 20 left nodes: right[1] is row 24 and
  // left[19] is row 62. -123.4 is cut toward zero.
  EXPECT_EQ(reply->nodesMillimetres[24][2], -123);
  EXPECT_EQ(reply->nodesMillimetres[62][1], 1500);
  EXPECT_EQ(reply->broadcastMode, 1);
  EXPECT_TRUE(reply->peerCheckHolds);

  uint8_t request[kDisconnectRequestBytes];
  ASSERT_EQ(BuildDisconnectRequest(request), 9);
  // The length field holds 3, the total of 9 less 6. The ninth byte is the checksum, which
  // ParsePacket verifies below.
  EXPECT_EQ(Wire(request, 8), (std::vector<uint8_t>{0xFA, 0, 0, 3, 4, 11, 0xA1, 0xFB}));
  EXPECT_TRUE(doc_client::ParsePacket(Wire(request, 9), false));
}

TEST(ModelFrameEncoding, SectionsWriteOnlyWhenFlagged) {
  ModelFrame frame;
  frame.modelId = 7;
  frame.frameIndex = 3;
  uint8_t out[kMaxEncodedModelFrameBytes];
  // With no section flagged just the header is written: 1 + 2 + 4 + 2 + 4 bytes and the four
  // flags.
  EXPECT_EQ(EncodeModelFrame(frame, out), 17);
  struct Case {
    int section;
    int length;
  };
  for (const Case c :
       {Case{0, 17 + 846}, Case{1, 17 + 682}, Case{2, 17 + 682}, Case{3, 17 + 174}}) {
    ModelFrame one = frame;
    one.sectionFlags[c.section] = 1;
    EXPECT_EQ(EncodeModelFrame(one, out), c.length) << c.section;
  }
  for (uint8_t& flag : frame.sectionFlags) flag = 1;
  EXPECT_EQ(EncodeModelFrame(frame, out), kMaxEncodedModelFrameBytes);
}

TEST(ModelFrameEncoding, ScaledFieldsAreClampedBigEndian) {
  ModelFrame frame;
  frame.sectionFlags[0] = 1;
  frame.sectionFlags[3] = 1;
  frame.bodyPositions[0][0] = 1.5;
  frame.bodyQuaternions[0][0] = static_cast<double>(0.7071f);
  frame.faceWeights[0] = 400;  // 40,000 in two bytes: clamped to 32,768
  uint8_t out[kMaxEncodedModelFrameBytes];
  EncodeModelFrame(frame, out);
  // Positions come after the 17-byte header, 3 leading bytes and 23 body words.
  const uint8_t* positions = out + 17 + 2 + 1 + 23;
  // 1.5 is stored as 150,000, or 0x000249F0, in four bytes, so these positions do not wrap at 16
  // bits.
  EXPECT_EQ(std::vector<uint8_t>(positions, positions + 4),
            (std::vector<uint8_t>{0x00, 0x02, 0x49, 0xF0}));
  // Two blocks of 23 * 3 four-byte values, 276 bytes each, come before the quaternions.
  const uint8_t* quaternions = positions + 276 * 2;
  EXPECT_EQ(quaternions[0] << 8 | quaternions[1], 7070);
  // The hand sections are not flagged and take no room, so the face section directly follows the
  // body's 846 bytes.
  const uint8_t* face = out + 17 + 846 + 2;
  EXPECT_EQ(face[0] << 8 | face[1], 32768);
}

}  // namespace
}  // namespace KSVodoRoviv::packet
