#include "tessaline/packet_framing.h"

#include <gtest/gtest.h>

#include <vector>

#include "doc_client/live_protocol_client.h"

namespace KSVodoRoviv::packet {
namespace {

std::vector<uint8_t> Framed(int total, uint8_t command = kLiveData) {
  std::vector<uint8_t> p(static_cast<size_t>(total), 0x55);
  WriteHeader(p.data(), 9, total, 3, command);
  FinishPacket(p.data(), total, false);
  return p;
}

TEST(PacketFraming, ScrambleIsItsOwnInverseAndDependsOnTheLength) {
  std::vector<uint8_t> a = Framed(40);
  const std::vector<uint8_t> original = a;
  ScramblePacket(a.data(), 40);
  EXPECT_NE(a, original);
  EXPECT_EQ(std::vector<uint8_t>(a.begin(), a.begin() + 7),
            std::vector<uint8_t>(original.begin(), original.begin() + 7));
  EXPECT_EQ(a[38], original[38]);
  ScramblePacket(a.data(), 40);
  EXPECT_EQ(a, original);

  std::vector<uint8_t> b = Framed(41);
  ScramblePacket(b.data(), 41);
  std::vector<uint8_t> c = Framed(41);
  ScramblePacket(c.data(), 40);  // the wrong length's key
  EXPECT_NE(std::vector<uint8_t>(b.begin() + 7, b.begin() + 38),
            std::vector<uint8_t>(c.begin() + 7, c.begin() + 38));
}

TEST(PacketFraming, AcceptsWhatItsFrameSaysAndNothingElse) {
  struct Case {
    const char* what;
    std::vector<uint8_t> datagram;
    int expected;
  };
  std::vector<uint8_t> shorter = Framed(20);
  shorter.pop_back();
  std::vector<uint8_t> longer = Framed(20);
  longer.resize(30, 0xEE);
  std::vector<uint8_t> badChecksum = Framed(20);
  badChecksum.back() ^= 0xFF;
  std::vector<uint8_t> wrapped = Framed(20);
  wrapped[2] = 0xFF;
  wrapped[3] = 0xFC;  // T wraps to 2
  std::vector<uint8_t> badStart = Framed(20);
  badStart[0] = 0xFB;
  std::vector<uint8_t> badEnd = Framed(20);
  badEnd[18] = 0x00;
  std::vector<uint8_t> badFormat = Framed(20);
  badFormat[4] = 5;
  const std::vector<Case> cases = {
      {"exact", Framed(20), 20},
      {"shorter than declared", shorter, 0},
      {"longer than declared", longer, 20},
      {"wrong checksum", badChecksum, 20},
      {"length wraps", wrapped, 0},
      {"smallest packet", Framed(9), 9},
      {"start marker", badStart, 0},
      {"end marker", badEnd, 0},
      {"format byte", badFormat, 0},
      {"empty", {}, 0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = c.datagram;
    EXPECT_EQ(AcceptDatagram(bytes.data(), static_cast<int>(bytes.size())), c.expected) << c.what;
  }
}

TEST(PacketFraming, AcceptedPacketIsDescrambledWithItsChecksumRecomputed) {
  const std::vector<uint8_t> wire = doc_client::MakeClientPacket(7, kSkeleton, {1, 2, 3, 4, 5});
  std::vector<uint8_t> bytes = wire;
  ASSERT_EQ(AcceptDatagram(bytes.data(), static_cast<int>(bytes.size())), 14);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 7, bytes.begin() + 12),
            (std::vector<uint8_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(bytes[13], PacketChecksum(bytes.data(), 13));
}

TEST(PacketFraming, PeerCheckNeedsAFullBlockWithTheKey) {
  std::vector<uint8_t> connect = doc_client::MakeConnect(3);
  ASSERT_EQ(connect.size(), 17u);
  ASSERT_EQ(AcceptDatagram(connect.data(), 17), 17);
  EXPECT_TRUE(VerifyPeerCheck(connect.data(), 17));

  std::vector<uint8_t> wrongKey = doc_client::MakeConnect(3, {1, 2, 3, 4});
  ASSERT_EQ(AcceptDatagram(wrongKey.data(), 17), 17);
  EXPECT_FALSE(VerifyPeerCheck(wrongKey.data(), 17));

  std::vector<uint8_t> tooShort = doc_client::MakeClientPacket(3, kLiveData, {1, 2, 3, 4, 5, 6, 7});
  ASSERT_EQ(AcceptDatagram(tooShort.data(), 16), 16);
  EXPECT_FALSE(VerifyPeerCheck(tooShort.data(), 16));

  uint8_t first[19] = {};
  uint8_t second[19] = {};
  FillPeerCheck(first + 9);
  FillPeerCheck(second + 9);
  EXPECT_TRUE(VerifyPeerCheck(first, 19));
  EXPECT_TRUE(VerifyPeerCheck(second, 19));
  // Our own generator: two blocks in the same second still differ.
  EXPECT_NE(std::vector<uint8_t>(first + 9, first + 13),
            std::vector<uint8_t>(second + 9, second + 13));
}

}  // namespace
}  // namespace KSVodoRoviv::packet
