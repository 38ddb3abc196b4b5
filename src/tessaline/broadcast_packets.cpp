#include "tessaline/broadcast_packets.h"

#include "tessaline/packet_framing.h"
#include "tessaline/wire_integers.h"

namespace KSVodoRoviv::packet {

namespace {

// Divisors of the 16-bit wire values: v / s truncated, low 16 bits, no clamping.
constexpr double kMetresPerUnit = 0.001;
constexpr double kQuaternionPerUnit = 0.0001;
constexpr double kAccelerationPerUnit = 0.002392578125;
constexpr double kAngularRatePerUnit = 0.0010652644360316951;
constexpr double kMagneticPerUnit = 0.0014990234375;
constexpr uint8_t kFrameHeadByte = 1;
constexpr uint8_t kBatteryByte = 100;

// Big-endian fields written one after the other.
class PayloadWriter {
 public:
  explicit PayloadWriter(uint8_t* at) : at_(at) {}
  void Byte(uint8_t v) { *at_++ = v; }
  void Low(uint32_t v) { Byte(wire::LowByte(v)); }
  void Scaled16(double v, double unit) {
    wire::PutTruncated16BE(at_, v / unit);
    at_ += 2;
  }
  template <int N, int M>
  void Scaled16(const double (&rows)[N][M], double unit) {
    for (int n = 0; n < N; ++n) {
      for (int m = 0; m < M; ++m) Scaled16(rows[n][m], unit);
    }
  }
  template <int N>
  void Low(const uint32_t (&words)[N]) {
    for (const uint32_t w : words) Low(w);
  }
  template <int N>
  void Low(const int32_t (&values)[N]) {
    for (const int32_t v : values) Low(static_cast<uint32_t>(v));
  }
  uint8_t* At() const { return at_; }

 private:
  uint8_t* at_;
};

void WriteFrameStart(PayloadWriter& w, const BroadcastFrame& f) {
  w.Byte(kFrameHeadByte);
  w.Low(f.frameIndex);
  w.Byte(kBatteryByte);
  w.Low(f.frequency);
}

void WriteHandExtra(PayloadWriter& w, const BroadcastFrame& f) {
  for (const HandExtra& group : f.handExtra) {
    w.Scaled16(group.value, kMetresPerUnit);
    for (const double c : group.vector) w.Scaled16(c, kMetresPerUnit);
  }
}

void WriteFace(PayloadWriter& w, const BroadcastFrame& f) {
  w.Low(f.auxWord);
  w.Byte(f.faceFlag0);
  w.Byte(f.faceFlag1);
  w.Low(f.faceWeights);
  w.Low(f.faceExtraValues);
}

// Payload bytes 0-576 of the model-1 and model-3 layouts.
void WriteRootLayoutNodes(PayloadWriter& w, const BroadcastFrame& f) {
  WriteFrameStart(w, f);
  for (const double c : f.bodyPositions[0]) w.Scaled16(c, kMetresPerUnit);
  w.Low(f.bodyNodeWords);
  w.Scaled16(f.bodyQuaternions, kQuaternionPerUnit);
  w.Low(f.rightNodeWords);
  w.Scaled16(f.rightQuaternions, kQuaternionPerUnit);
  w.Low(f.leftNodeWords);
  w.Scaled16(f.leftQuaternions, kQuaternionPerUnit);
}

int RawNodeCount(const BroadcastFrame& f) {
  int n = 0;
  for (const uint8_t flag : f.rawFlags) n += flag == 1 ? 1 : 0;
  return n;
}

int Finish(uint8_t* packet, uint8_t* end, bool scrambled) {
  const int total = static_cast<int>(end - packet) + 2;
  FinishPacket(packet, total, scrambled);
  return total;
}

}  // namespace

int BuildSkeletonReply(uint8_t subCode, int32_t broadcastMode, const SkeletonTables& skeleton,
                       uint8_t* packet) {
  WriteHeader(packet, 0, kSkeletonReplyBytes, subCode, kSkeleton);
  PayloadWriter w(packet + kHeaderBytes);
  w.Scaled16(skeleton.body, kMetresPerUnit);
  w.Scaled16(skeleton.right, kMetresPerUnit);
  w.Scaled16(skeleton.left, kMetresPerUnit);
  w.Byte(broadcastMode > 0 ? wire::LowByte(static_cast<uint32_t>(broadcastMode)) : 0);
  FillPeerCheck(w.At());
  return Finish(packet, w.At() + kPeerCheckBytes, true);
}

int BuildDisconnectRequest(uint8_t* packet) {
  WriteHeader(packet, 0, kDisconnectRequestBytes, kAskAcknowledge, kDisconnect);
  return Finish(packet, packet + kHeaderBytes, false);
}

int BuildModel3Packet(const BroadcastFrame& frame, uint8_t sequence, uint8_t* packet) {
  WriteHeader(packet, sequence, kModel3Bytes, static_cast<uint8_t>(FrameLayout::Root), kLiveData);
  PayloadWriter w(packet + kHeaderBytes);
  WriteRootLayoutNodes(w, frame);
  WriteFace(w, frame);
  WriteHandExtra(w, frame);
  return Finish(packet, w.At(), false);
}

int BuildModel1Packet(const BroadcastFrame& frame, uint8_t sequence, uint8_t* packet) {
  const int rawNodes = RawNodeCount(frame);
  const int total = kModel1BaseBytes + kRawNodeBytes * rawNodes;
  WriteHeader(packet, sequence, total, static_cast<uint8_t>(FrameLayout::RootAndRaw), kLiveData);
  PayloadWriter w(packet + kHeaderBytes);
  WriteRootLayoutNodes(w, frame);
  uint32_t mask = 0;
  for (int k = 0; k < kTessBodyNodes; ++k) mask |= frame.rawFlags[k] == 1 ? (1u << k) : 0u;
  w.Byte(static_cast<uint8_t>(mask >> 16));
  w.Byte(static_cast<uint8_t>(mask >> 8));
  w.Byte(static_cast<uint8_t>(mask));
  constexpr double kUnits[3] = {kAccelerationPerUnit, kAngularRatePerUnit, kMagneticPerUnit};
  for (int k = 0; k < kTessBodyNodes; ++k) {
    if (frame.rawFlags[k] != 1) continue;
    for (int v = 0; v < kRawValuesPerNode; ++v) w.Scaled16(frame.rawValues[k][v], kUnits[v / 3]);
  }
  WriteFace(w, frame);
  WriteHandExtra(w, frame);
  return Finish(packet, w.At(), true);
}

int BuildModel4Packet(const BroadcastFrame& frame, uint8_t sequence, uint8_t* packet) {
  WriteHeader(packet, sequence, kModel4Bytes, static_cast<uint8_t>(FrameLayout::AllPositions),
              kLiveData);
  PayloadWriter w(packet + kHeaderBytes);
  WriteFrameStart(w, frame);
  w.Scaled16(frame.bodyPositions, kMetresPerUnit);
  w.Low(frame.bodyNodeWords);
  w.Scaled16(frame.bodyQuaternions, kQuaternionPerUnit);
  w.Scaled16(frame.rightPositions, kMetresPerUnit);
  w.Low(frame.rightNodeWords);
  w.Scaled16(frame.rightQuaternions, kQuaternionPerUnit);
  w.Scaled16(frame.leftPositions, kMetresPerUnit);
  w.Low(frame.leftNodeWords);
  w.Scaled16(frame.leftQuaternions, kQuaternionPerUnit);
  WriteFace(w, frame);
  WriteHandExtra(w, frame);
  return Finish(packet, w.At(), false);
}

}  // namespace KSVodoRoviv::packet
