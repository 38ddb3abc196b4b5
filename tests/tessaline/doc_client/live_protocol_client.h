#pragma once

// A client of the live protocol written from its documentation alone: it
// frames, scrambles and checks packets and decodes every reply and frame layout.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace doc_client {

inline constexpr std::array<uint8_t, 4> kDefaultPeerKey = {0x4B, 0x53, 0x56, 0x52};

struct Packet {
  uint8_t sequence = 0;
  uint8_t subCode = 0;
  uint8_t command = 0;
  std::vector<uint8_t> payload;  // descrambled where the kind is scrambled
};

// A framed packet with the payload scrambled (as every client packet is).
std::vector<uint8_t> MakeClientPacket(uint8_t subCode, uint8_t command,
                                      std::vector<uint8_t> payload, uint8_t sequence = 0);
std::vector<uint8_t> MakeConnect(uint8_t layout,
                                 const std::array<uint8_t, 4>& key = kDefaultPeerKey);
std::vector<uint8_t> MakeSkeletonRequest(uint8_t subCode,
                                         const std::array<uint8_t, 4>& key = kDefaultPeerKey);
std::vector<uint8_t> MakeDisconnect(bool wantAcknowledgement);

// Checks markers, length and checksum; descrambles when asked. Nullopt when
// the datagram is not a well-formed packet.
std::optional<Packet> ParsePacket(const std::vector<uint8_t>& datagram, bool scrambled);
// Whether a server packet of this command and sub-code has a scrambled payload.
bool IsScrambledKind(uint8_t command, uint8_t subCode);
bool PeerCheckHolds(const std::vector<uint8_t>& payload,
                    const std::array<uint8_t, 4>& key = kDefaultPeerKey);

struct SkeletonReply {
  std::array<std::array<int16_t, 3>, 63> nodesMillimetres{};  // body 23, right 20, left 20
  uint8_t broadcastMode = 0;
  bool peerCheckHolds = false;
};
std::optional<SkeletonReply> DecodeSkeletonReply(const Packet& packet);

// A mode-0 frame in any of its three layouts.
struct LiveFrame {
  uint8_t layout = 0;  // 1, 3 or 4
  uint8_t frameIndexLow = 0;
  uint8_t battery = 0;
  uint8_t frequencyLow = 0;
  std::array<std::array<int16_t, 3>, 23> bodyMillimetres{};   // layout 1 and 3: node 0 only
  std::array<std::array<int16_t, 3>, 20> rightMillimetres{};  // layout 4 only
  std::array<std::array<int16_t, 3>, 20> leftMillimetres{};
  std::array<uint8_t, 23> bodyWords{};
  std::array<std::array<int16_t, 4>, 23> bodyQuaternions{};  // units of 1e-4
  std::array<uint8_t, 20> rightWords{};
  std::array<std::array<int16_t, 4>, 20> rightQuaternions{};
  std::array<uint8_t, 20> leftWords{};
  std::array<std::array<int16_t, 4>, 20> leftQuaternions{};
  uint32_t rawMask = 0;
  std::vector<std::array<int16_t, 9>> rawValues;
  uint8_t auxLow = 0;
  uint8_t faceFlag0 = 0;
  uint8_t faceFlag1 = 0;
  std::array<uint8_t, 78> faceValues{};
  std::array<int16_t, 8> handExtra{};  // units of 1e-3
};
std::optional<LiveFrame> DecodeLiveFrame(const Packet& packet);

// A mode-1 packet: the index block and its model frames.
struct ModelFrameOnWire {
  uint8_t headByte = 0;
  int16_t modelId = 0;
  int32_t frameIndex = 0;
  int16_t headerWord3 = 0;
  int32_t headerWord4 = 0;
  std::array<uint8_t, 4> sections{};
  // Body section
  std::array<int32_t, 69> bodyPositions{};  // 23 x 3, units of 1e-5 m
  std::array<int16_t, 92> bodyQuaternions{};
  std::array<uint8_t, 23> bodyWords{};
  // Hands
  std::array<std::array<int32_t, 60>, 2> handPositions{};
  std::array<std::array<int16_t, 80>, 2> handQuaternions{};
  // Face
  std::array<int16_t, 78> faceValues{};  // units of 1e-2
  int encodedLength = 0;
};
struct ModelPacket {
  int16_t modelIdCount = 0;
  std::array<int16_t, 20> modelIds{};
  std::vector<ModelFrameOnWire> frames;
  int dataLength = 0;
};
std::optional<ModelPacket> DecodeModelPacket(const Packet& packet);

}  // namespace doc_client
