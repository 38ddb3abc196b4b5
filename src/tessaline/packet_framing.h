#pragma once

#include <cstdint>

// The frame of every live datagram:
//   0 start 0xFA | 1 sequence | 2-3 L = T - 6, big-endian | 4 format 4 |
//   5 sub-code | 6 command | payload (T - 9 bytes) | end 0xFB | byte-sum checksum
namespace KSVodoRoviv::packet {

inline constexpr uint8_t kStartMarker = 0xFA;
inline constexpr uint8_t kEndMarker = 0xFB;
inline constexpr uint8_t kFormat = 4;
inline constexpr int kHeaderBytes = 7;         // payload starts here
inline constexpr int kFrameBytes = 9;          // header, end marker and checksum
inline constexpr int kLengthBias = 6;          // T - L
inline constexpr int kMaxPacketBytes = 25600;  // send and receive buffers
inline constexpr int kMaxPayloadBytes = kMaxPacketBytes - kFrameBytes;
inline constexpr int kPeerCheckBytes = 8;  // the last payload bytes of connect and skeleton packets
inline constexpr int kMinPeerCheckedPacket = kFrameBytes + kPeerCheckBytes;

enum Command : uint8_t {
  kSkeleton = 0xA0,    // request (client) and reply (server)
  kDisconnect = 0xA1,  // both ways
  kLiveData = 0xA2,    // connect (client) and frames (server)
};

enum SubCode : uint8_t {
  kAskAcknowledge = 11,  // disconnect that wants its packet back
  kAcknowledged = 12,
};

uint8_t PacketChecksum(const uint8_t* bytes, int count);

// XORs payload byte i (packet index 7 .. T - 3) with ((a i + b) i + c) i + P,
// 8-bit, P = T - 9. Its own inverse.
void ScramblePacket(uint8_t* packet, int total);

// Eight bytes: four random R, then C[i] = ((K[i] + R[i]) mod 256) xor R[i].
void FillPeerCheck(uint8_t* block);
bool VerifyPeerCheck(const uint8_t* packet, int total);

// Start marker, sequence, length, format, sub-code and command of a packet of
// `total` bytes.
void WriteHeader(uint8_t* packet, uint8_t sequence, int total, uint8_t subCode, uint8_t command);
// End marker, then (for a scrambled kind) the scramble, then the checksum over
// the bytes as they go on the wire.
void FinishPacket(uint8_t* packet, int total, bool scrambled);

// Tests the frame of a datagram of n bytes in place, descrambles its payload
// and replaces its checksum by the sum of the descrambled bytes. Returns the
// packet's total T, or 0 when the datagram is not a packet. The checksum that
// arrived is not compared: peers send what they send.
int AcceptDatagram(uint8_t* bytes, int n);

}  // namespace KSVodoRoviv::packet
