/*
 * Plays the client's side of the live protocol: it builds requests and takes the server's packets
 * apart. Outgoing data passes through MakeClientPacket, which adds the envelope, scrambles the
 * payload and then sums the result. Incoming data passes through ParsePacket, which checks the
 * envelope and sum, unscrambles if told to and hands the bare payload to one of the decoders. The
 * sum covers the scrambled bytes, which fixes the order in both directions. Anything that does not
 * match the expected layout gives an empty optional.
 */
#include "doc_client/live_protocol_client.h"

#include <random>

namespace doc_client {

namespace {

constexpr uint8_t kStart = 0xFA;
constexpr uint8_t kEnd = 0xFB;
constexpr uint8_t kFormat = 4;
constexpr uint8_t kSkeletonCommand = 0xA0;
constexpr uint8_t kDisconnectCommand = 0xA1;
constexpr uint8_t kDataCommand = 0xA2;

uint8_t Sum(const uint8_t* bytes, size_t n) {
  unsigned sum = 0;
  for (size_t i = 0; i < n; ++i) sum += bytes[i];
  // Keeps the low eight bits: 0xFA + 0xFB = 0x1F5 gives 0xF5.
  return static_cast<uint8_t>(sum);
}

// Payload byte at packet index i: xor ((3i + 5)i + 7)i + P, all mod 256, P the payload length.
void Scramble(std::vector<uint8_t>& packet) {
  // The packet must have its 9 envelope bytes, or this subtraction wraps around.
  const unsigned payloadLength = static_cast<unsigned>(packet.size() - 9);
  // Covers the payload alone; the seven head bytes, the end byte and the sum stay readable. Xor
  // with the same key undoes itself, so one function serves both directions. At index 7 with 8
  // payload bytes the key is ((3 * 7 + 5) * 7 + 7) * 7 + 8 = 1331, cut to 0x33.
  for (size_t i = 7; i + 2 < packet.size(); ++i) {
    const unsigned x = static_cast<unsigned>(i) & 0xFF;
    const unsigned key = (((3 * x + 5) * x + 7) * x + payloadLength) & 0xFF;
    packet[i] = static_cast<uint8_t>(packet[i] ^ key);
  }
}

std::vector<uint8_t> PeerCheckBlock(const std::array<uint8_t, 4>& key) {
  // One generator is shared by all calls and advances with each, so packets differ within a run
  // and repeat between runs. It has no lock, so requests must be built by one thread at a time.
  static std::mt19937 generator(12345);
  std::vector<uint8_t> block(8);
  for (int i = 0; i < 4; ++i) {
    const uint8_t r = static_cast<uint8_t>(generator());
    block[static_cast<size_t>(i)] = r;
    // For a key byte of 0x10 and r = 0xF8 the sum wraps to 0x08, and 0x08 xor 0xF8 gives 0xF0.
    block[static_cast<size_t>(4 + i)] = static_cast<uint8_t>(static_cast<uint8_t>(key[i] + r) ^ r);
  }
  return block;
}

// A cursor over big-endian bytes. The reading methods do not check the length, so callers compare
// the size or ask Has first. It keeps a reference, so the bytes must outlive it.
class Reader {
 public:
  explicit Reader(const std::vector<uint8_t>& bytes, size_t at = 0) : bytes_(bytes), at_(at) {}
  bool Has(size_t n) const { return at_ + n <= bytes_.size(); }
  uint8_t U8() { return bytes_[at_++]; }
  int16_t I16() {
    // The bytes 0xEC 0x78 form 0xEC78, which reads as -5000 once signed.
    const uint16_t v = static_cast<uint16_t>(bytes_[at_] << 8 | bytes_[at_ + 1]);
    at_ += 2;
    return static_cast<int16_t>(v);
  }
  int32_t I32() {
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v = v << 8 | bytes_[at_++];
    return static_cast<int32_t>(v);
  }
  void Skip(size_t n) { at_ += n; }
  size_t At() const { return at_; }

 private:
  const std::vector<uint8_t>& bytes_;
  size_t at_;
};

template <size_t N, size_t M>
void ReadI16Rows(Reader& r, std::array<std::array<int16_t, M>, N>& rows, size_t count = N) {
  // Rows from count on are left as they were; the layouts that send just one body position rely on
  // this.
  for (size_t n = 0; n < count; ++n) {
    for (size_t m = 0; m < M; ++m) rows[n][m] = r.I16();
  }
}
template <size_t N>
void ReadBytes(Reader& r, std::array<uint8_t, N>& out) {
  for (auto& b : out) b = r.U8();
}

}  // namespace

std::vector<uint8_t> MakeClientPacket(uint8_t subCode, uint8_t command,
                                      std::vector<uint8_t> payload, uint8_t sequence) {
  const size_t total = payload.size() + 9;
  std::vector<uint8_t> packet(total, 0);
  packet[0] = kStart;
  packet[1] = sequence;
  // The length field leaves out 6 bytes of the total: 8 payload bytes make a packet of 17 and a
  // field of 11.
  packet[2] = static_cast<uint8_t>((total - 6) >> 8);
  packet[3] = static_cast<uint8_t>(total - 6);
  packet[4] = kFormat;
  packet[5] = subCode;
  packet[6] = command;
  for (size_t i = 0; i < payload.size(); ++i) packet[7 + i] = payload[i];
  packet[total - 2] = kEnd;
  // Has to run after the payload is in place and before the sum, which is taken over the scrambled
  // bytes. Client packets are scrambled whatever their kind, unlike the server's.
  Scramble(packet);
  packet.back() = Sum(packet.data(), packet.size() - 1);
  return packet;
}

std::vector<uint8_t> MakeConnect(uint8_t layout, const std::array<uint8_t, 4>& key) {
  return MakeClientPacket(layout, kDataCommand, PeerCheckBlock(key));
}

std::vector<uint8_t> MakeSkeletonRequest(uint8_t subCode, const std::array<uint8_t, 4>& key) {
  return MakeClientPacket(subCode, kSkeletonCommand, PeerCheckBlock(key));
}

std::vector<uint8_t> MakeDisconnect(bool wantAcknowledgement) {
  // Without a payload the scrambling changes nothing, so this packet is the same on the wire
  // either way.
  return MakeClientPacket(wantAcknowledgement ? 11 : 0, kDisconnectCommand, {});
}

bool IsScrambledKind(uint8_t command, uint8_t subCode) {
  if (command == kSkeletonCommand) return true;
  if (command == kDataCommand) return subCode == 1;
  return command == kDisconnectCommand && subCode == 12;
}

std::optional<Packet> ParsePacket(const std::vector<uint8_t>& datagram, bool scrambled) {
  // The size is tested first, which keeps the fixed indexes below within the datagram.
  if (datagram.size() < 9 || datagram[0] != kStart || datagram[4] != kFormat) return std::nullopt;
  const size_t total = static_cast<size_t>(datagram[2] << 8 | datagram[3]) + 6;
  // The length must match exactly, so neither padding nor a second packet in the same datagram is
  // accepted.
  if (total != datagram.size() || datagram[total - 2] != kEnd) return std::nullopt;
  if (datagram[total - 1] != Sum(datagram.data(), total - 1)) return std::nullopt;
  std::vector<uint8_t> bytes = datagram;
  // Works on a copy, leaving the caller's datagram as received. A wrong flag is not noticed here,
  // since the sum has already been checked over the bytes as sent.
  if (scrambled) Scramble(bytes);
  Packet packet;
  packet.sequence = bytes[1];
  packet.subCode = bytes[5];
  packet.command = bytes[6];
  packet.payload.assign(bytes.begin() + 7, bytes.end() - 2);
  return packet;
}

bool PeerCheckHolds(const std::vector<uint8_t>& payload, const std::array<uint8_t, 4>& key) {
  if (payload.size() < 8) return false;
  // The block is the last 8 bytes, so the same check serves a request made of the block alone and
  // a reply with data before it.
  const uint8_t* block = payload.data() + payload.size() - 8;
  for (int i = 0; i < 4; ++i) {
    if (block[4 + i] != static_cast<uint8_t>(static_cast<uint8_t>(key[i] + block[i]) ^ block[i]))
      return false;
  }
  return true;
}

std::optional<SkeletonReply> DecodeSkeletonReply(const Packet& packet) {
  // 387 bytes are 63 nodes of three 16-bit values, one mode byte and the 8-byte peer check.
  if (packet.command != kSkeletonCommand || packet.payload.size() != 387) return std::nullopt;
  SkeletonReply reply;
  Reader r(packet.payload);
  ReadI16Rows(r, reply.nodesMillimetres);
  reply.broadcastMode = r.U8();
  reply.peerCheckHolds = PeerCheckHolds(packet.payload);
  return reply;
}

std::optional<LiveFrame> DecodeLiveFrame(const Packet& packet) {
  if (packet.command != kDataCommand) return std::nullopt;
  const uint8_t layout = packet.subCode;
  const size_t size = packet.payload.size();
  // Layout 4 is 372 bytes longer than layout 3 because it adds positions for 22 more body nodes
  // and 40 hand nodes, 6 bytes each. Layout 1 is layout 3 plus a 3-byte mask, and then 18 bytes
  // per flagged node.
  if (!(layout == 3 && size == 674) && !(layout == 4 && size == 1046) &&
      !(layout == 1 && size >= 677)) {
    return std::nullopt;
  }
  LiveFrame f;
  f.layout = layout;
  Reader r(packet.payload);
  r.Skip(1);  // always 1
  f.frameIndexLow = r.U8();
  f.battery = r.U8();
  f.frequencyLow = r.U8();
  if (layout == 4) {
    ReadI16Rows(r, f.bodyMillimetres);
    ReadBytes(r, f.bodyWords);
    ReadI16Rows(r, f.bodyQuaternions);
    ReadI16Rows(r, f.rightMillimetres);
    ReadBytes(r, f.rightWords);
    ReadI16Rows(r, f.rightQuaternions);
    ReadI16Rows(r, f.leftMillimetres);
    ReadBytes(r, f.leftWords);
    ReadI16Rows(r, f.leftQuaternions);
  } else {
    ReadI16Rows(r, f.bodyMillimetres, 1);
    ReadBytes(r, f.bodyWords);
    ReadI16Rows(r, f.bodyQuaternions);
    ReadBytes(r, f.rightWords);
    ReadI16Rows(r, f.rightQuaternions);
    ReadBytes(r, f.leftWords);
    ReadI16Rows(r, f.leftQuaternions);
  }
  if (layout == 1) {
    // The mask comes highest byte first, and bit k stands for node k.
    f.rawMask = static_cast<uint32_t>(r.U8()) << 16;
    f.rawMask |= static_cast<uint32_t>(r.U8()) << 8;
    f.rawMask |= r.U8();
    for (int k = 0; k < 23; ++k) {
      if ((f.rawMask >> k & 1) == 0) continue;
      std::array<int16_t, 9> values{};
      for (auto& v : values) v = r.I16();
      f.rawValues.push_back(values);
    }
    // The size has to agree with the mask: two flagged nodes need 677 + 36 = 713 bytes.
    if (size != 677 + 18 * f.rawValues.size()) return std::nullopt;
  }
  f.auxLow = r.U8();
  f.faceFlag0 = r.U8();
  f.faceFlag1 = r.U8();
  ReadBytes(r, f.faceValues);
  for (auto& v : f.handExtra) v = r.I16();
  return f;
}

std::optional<ModelPacket> DecodeModelPacket(const Packet& packet) {
  if (packet.command != kDataCommand || packet.subCode != 1 || packet.payload.size() < 183)
    return std::nullopt;
  ModelPacket out;
  out.dataLength = static_cast<int>(packet.payload.size());
  // The index has a fixed size: id, offset and length lists have 20 entries each whatever the
  // count says, which puts the first frame at 183.
  Reader index(packet.payload, 19);
  out.modelIdCount = index.I16();
  for (auto& id : out.modelIds) id = index.I16();
  const int count = index.I16();
  if (count < 0 || count > 20) return std::nullopt;
  std::array<int16_t, 20> ids{}, offsets{}, lengths{};
  for (auto& v : ids) v = index.I16();
  for (auto& v : offsets) v = index.I16();
  for (auto& v : lengths) v = index.I16();
  size_t expectedOffset = 183;
  for (int k = 0; k < count; ++k) {
    // Frames must lie back to back in index order, without gaps or overlaps. A negative offset
    // becomes a huge size_t and cannot match.
    if (static_cast<size_t>(offsets[static_cast<size_t>(k)]) != expectedOffset) return std::nullopt;
    Reader r(packet.payload, expectedOffset);
    if (!r.Has(17)) return std::nullopt;
    ModelFrameOnWire f;
    f.headByte = r.U8();
    f.modelId = r.I16();
    f.frameIndex = r.I32();
    f.headerWord3 = r.I16();
    f.headerWord4 = r.I32();
    ReadBytes(r, f.sections);
    if (f.sections[0] != 0) {
      // 846 is the sum of what follows: 3 + 23 + 276 + 276 + 184 + 84. Checking it once covers all
      // the reads of this section.
      if (!r.Has(846)) return std::nullopt;
      r.Skip(3);
      ReadBytes(r, f.bodyWords);
      for (auto& v : f.bodyPositions) v = r.I32();
      r.Skip(276);  // second vectors
      for (auto& v : f.bodyQuaternions) v = r.I16();
      r.Skip(3 + 36 + 24 + 1 + 12 + 8);
    }
    for (size_t hand = 0; hand < 2; ++hand) {
      if (f.sections[1 + hand] == 0) continue;
      // 682 is 20 + 240 + 240 + 160 + 22.
      if (!r.Has(682)) return std::nullopt;
      r.Skip(20);
      for (auto& v : f.handPositions[hand]) v = r.I32();
      r.Skip(240);
      for (auto& v : f.handQuaternions[hand]) v = r.I16();
      r.Skip(1 + 12 + 8 + 1);
    }
    if (f.sections[3] != 0) {
      // 174 is 2 + 78 * 2 + 16.
      if (!r.Has(174)) return std::nullopt;
      r.Skip(2);
      for (auto& v : f.faceValues) v = r.I16();
      r.Skip(16);
    }
    // The length follows from the sections actually read, so a mismatch with the index shows that
    // flags and index disagree.
    f.encodedLength = static_cast<int>(r.At() - expectedOffset);
    if (f.encodedLength != lengths[static_cast<size_t>(k)] ||
        f.modelId != ids[static_cast<size_t>(k)]) {
      return std::nullopt;
    }
    expectedOffset = r.At();
    out.frames.push_back(f);
  }
  // The last frame must end where the payload ends; leftover bytes make the whole packet invalid.
  if (expectedOffset != packet.payload.size()) return std::nullopt;
  return out;
}

}  // namespace doc_client
