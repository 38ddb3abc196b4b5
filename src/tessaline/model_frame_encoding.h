#pragma once

#include <cstdint>

#include "tessaline/frame_records.h"

// Mode-1 payloads: an index block of 183 bytes, then the encoded model frames
// back to back.
namespace KSVodoRoviv::packet {

inline constexpr int kIndexBlockBytes = 183;
inline constexpr int kMaxFramesPerPacket = kMaxModelIds;
inline constexpr int kMaxEncodedModelFrameBytes = 2401;

// How a run of values is stored: big-endian integers of `width` bytes holding
// v * scale truncated, clamped to 1 - 2^(8w-1) .. 2^(8w-1), two's complement.
struct FieldFormat {
  int width;
  double scale;
};

// Writes runs of values, each run in the format set last.
class FrameFieldWriter {
 public:
  explicit FrameFieldWriter(uint8_t* out) : out_(out) {}
  void SetField(const FieldFormat& format) {
    width_ = format.width;
    scale_ = format.scale;
  }
  void WriteDoubles(const double* values, int n);
  void WriteVectors(const double (*values)[3], int n) { WriteDoubles(values[0], 3 * n); }
  void WriteQuaternions(const double (*values)[4], int n) { WriteDoubles(values[0], 4 * n); }
  void WriteInt(int32_t value);
  void WriteInts(const int32_t* values, int n);
  void WriteRawByte(uint32_t value) { out_[position_++] = static_cast<uint8_t>(value); }
  int Position() const { return position_; }

 private:
  uint8_t* out_;
  int position_ = 0;
  int width_ = 1;
  double scale_ = 1.0;
};

// Writes the sections whose flags are set; returns the bytes written (17 to 2401).
int EncodeModelFrame(const ModelFrame& frame, uint8_t* out);

struct IndexBlock {
  int32_t modelIdCount = 0;
  int32_t modelIds[kMaxModelIds] = {};
  int32_t frameCount = 0;  // m
  int32_t frameModelIds[kMaxFramesPerPacket] = {};
  int32_t frameOffsets[kMaxFramesPerPacket] = {};  // from the payload's start
  int32_t frameLengths[kMaxFramesPerPacket] = {};
};

void WriteIndexBlock(const IndexBlock& index, uint8_t* payload);

}  // namespace KSVodoRoviv::packet
