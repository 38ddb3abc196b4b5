#include "tessaline/packet_framing.h"

#include <atomic>
#include <chrono>
#include <random>

#ifndef TESSALINE_PEER_CHECK_CONSTANT
#define TESSALINE_PEER_CHECK_CONSTANT 0x4B, 0x53, 0x56, 0x52
#endif

namespace KSVodoRoviv::packet {

namespace {

// The scramble's coefficients, shared with every client.
constexpr uint8_t kCubic = 3;
constexpr uint8_t kSquare = 5;
constexpr uint8_t kLinear = 7;

// The peer-check key is a build setting; server and clients must agree on it.
constexpr uint8_t kPeerCheckConstant[4] = {TESSALINE_PEER_CHECK_CONSTANT};
static_assert(sizeof(kPeerCheckConstant) == 4);

uint8_t CheckByte(uint8_t key, uint8_t random) {
  return static_cast<uint8_t>((key + random) & 0xFF) ^ random;
}

// Our own generator, so that the host's rand() is never reseeded. Many threads
// draw from it; one atomic step per draw keeps them apart.
uint64_t NextRandom() {
  static std::atomic<uint64_t> state{
      std::random_device{}() ^
      static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())};
  uint64_t z =
      state.fetch_add(0x9E3779B97F4A7C15ull, std::memory_order_relaxed) + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

uint8_t PacketChecksum(const uint8_t* bytes, int count) {
  uint8_t sum = 0;
  for (int i = 0; i < count; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
  return sum;
}

void ScramblePacket(uint8_t* packet, int total) {
  const uint8_t payloadLength = static_cast<uint8_t>(total - kFrameBytes);
  for (int index = kHeaderBytes; index <= total - 3; ++index) {
    const uint8_t i = static_cast<uint8_t>(index);
    uint8_t key = static_cast<uint8_t>(kCubic * i + kSquare);
    key = static_cast<uint8_t>(key * i + kLinear);
    key = static_cast<uint8_t>(key * i + payloadLength);
    packet[index] ^= key;
  }
}

void FillPeerCheck(uint8_t* block) {
  const uint64_t random = NextRandom();
  for (int i = 0; i < 4; ++i) {
    const uint8_t r = static_cast<uint8_t>(random >> (8 * i));
    block[i] = r;
    block[4 + i] = CheckByte(kPeerCheckConstant[i], r);
  }
}

bool VerifyPeerCheck(const uint8_t* packet, int total) {
  if (total < kMinPeerCheckedPacket) return false;
  const uint8_t* block = packet + total - 2 - kPeerCheckBytes;
  for (int i = 0; i < 4; ++i) {
    if (block[4 + i] != CheckByte(kPeerCheckConstant[i], block[i])) return false;
  }
  return true;
}

void WriteHeader(uint8_t* packet, uint8_t sequence, int total, uint8_t subCode, uint8_t command) {
  const int length = total - kLengthBias;
  packet[0] = kStartMarker;
  packet[1] = sequence;
  packet[2] = static_cast<uint8_t>(length >> 8);
  packet[3] = static_cast<uint8_t>(length);
  packet[4] = kFormat;
  packet[5] = subCode;
  packet[6] = command;
}

void FinishPacket(uint8_t* packet, int total, bool scrambled) {
  packet[total - 2] = kEndMarker;
  if (scrambled) ScramblePacket(packet, total);
  packet[total - 1] = PacketChecksum(packet, total - 1);
}

int AcceptDatagram(uint8_t* bytes, int n) {
  if (n < kFrameBytes) return 0;
  const int total = ((bytes[2] * 256 + bytes[3]) + kLengthBias) % 65536;
  if (n < total || total < kFrameBytes) return 0;
  if (bytes[0] != kStartMarker || bytes[total - 2] != kEndMarker || bytes[4] != kFormat) return 0;
  ScramblePacket(bytes, total);
  bytes[total - 1] = PacketChecksum(bytes, total - 1);
  return total;
}

}  // namespace KSVodoRoviv::packet
