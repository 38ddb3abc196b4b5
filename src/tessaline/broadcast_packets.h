#pragma once

#include <cstdint>

#include "tessaline/frame_records.h"

// The server's packets other than mode 1: the skeleton reply, the disconnect
// request and the three mode-0 layouts of a single-actor frame. Each builder
// writes a finished packet (scrambled where its kind is, checksum in place)
// and returns its total length.
namespace KSVodoRoviv::packet {

inline constexpr int kSkeletonReplyBytes = 396;
inline constexpr int kDisconnectRequestBytes = 9;
inline constexpr int kModel3Bytes = 683;
inline constexpr int kModel4Bytes = 1055;
inline constexpr int kModel1BaseBytes = 686;  // plus kRawNodeBytes per body node with raw values
inline constexpr int kRawNodeBytes = 2 * kRawValuesPerNode;  // nine 16-bit values

// The layouts of mode 0, chosen by the sub-code of the latest connect.
enum class FrameLayout : uint32_t { RootAndRaw = 1, Root = 3, AllPositions = 4 };

struct SkeletonTables {
  double body[kTessBodyNodes][3] = {};  // internal axes, metres
  double right[kTessHandNodes][3] = {};
  double left[kTessHandNodes][3] = {};
};

int BuildSkeletonReply(uint8_t subCode, int32_t broadcastMode, const SkeletonTables& skeleton,
                       uint8_t* packet);
int BuildDisconnectRequest(uint8_t* packet);
int BuildModel1Packet(const BroadcastFrame& frame, uint8_t sequence, uint8_t* packet);
int BuildModel3Packet(const BroadcastFrame& frame, uint8_t sequence, uint8_t* packet);
int BuildModel4Packet(const BroadcastFrame& frame, uint8_t sequence, uint8_t* packet);

}  // namespace KSVodoRoviv::packet
