#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tessaline/frame_records.h"

// The ".kraw" recording file: one header block, then one group of four records
// per frame. Little-endian; every block scrambled on its own (ScrambleRecord).
namespace KSVodoRoviv::kraw {

inline constexpr int kHeaderSize = 11892;
inline constexpr int kBodyRecordSize = 432;
inline constexpr int kHandRecordSize = 252;
inline constexpr int kExtraRecordSize = 100;
inline constexpr int kGroupSize = kBodyRecordSize + 2 * kHandRecordSize + kExtraRecordSize;
static_assert(kGroupSize == 1036);

// Header layout: text fields hold their text from the first byte, zero after.
inline constexpr int kVersionField = 0;
inline constexpr int kDataSourceField = 64;
inline constexpr int kDataTypeField = 128;
inline constexpr int kHierarchyField = 192;
inline constexpr int kAxisField = 256;
inline constexpr int kSkeletonField = 512;
inline constexpr int kSkeletonFieldSize = 10240;  // text and its terminating 0
inline constexpr int kMotionField = 10752;
inline constexpr int kTranslationTitleField = 10816;
inline constexpr int kTposeTableField = 10880;  // i32[63][3], millimetres
inline constexpr int kMotionInfoField = 11636;
inline constexpr int kNodeLineLimit = 512;
inline constexpr int kRecordingKindAllParts = 5;  // body, both hands and extra in every group

// Each block kind has its own addend in the key.
enum class BlockKind : uint8_t { Header, Body, Hand, Extra };

// XORs byte i of a block with a key byte depending on i and the kind alone;
// its own inverse.
void ScrambleRecord(uint8_t* block, size_t size, BlockKind kind);

// The blocks a frame is recorded from. Every block starts with frame index,
// battery (0..1) and frequency (frames per second).
struct BodyBlock {
  uint32_t frameIndex = 0;
  double battery = 0.0;
  double frequency = 0.0;
  uint32_t nodeWords[kTessBodyNodes] = {};
  double quaternions[kTessBodyNodes][4] = {};
  uint8_t rawFlags[kTessBodyNodes] = {};
  double rawValues[kTessBodyNodes][kRawValuesPerNode] = {};
  double rootPosition[3] = {};  // metres
  uint32_t auxWord = 0;
};

struct HandBlock {
  uint32_t frameIndex = 0;
  double battery = 0.0;
  double frequency = 0.0;
  uint32_t nodeWords[kTessHandNodes] = {};
  double quaternions[kTessHandNodes][4] = {};
  uint8_t rawFlags[kTessHandNodes] = {};
  double rawValues[kTessHandNodes][kRawValuesPerNode] = {};
  double wristPosition[3] = {};  // metres
};

inline constexpr int kHandExtraValueCount = 8;  // two groups: value, vector x y z

struct ExtraBlock {
  uint32_t frameIndex = 0;
  double battery = 0.0;
  double frequency = 0.0;
  uint8_t faceFlag0 = 0;
  uint8_t faceFlag1 = 0;
  int32_t faceValues[kFaceValueCount] = {};  // 52 weights, then 26 further values
  double handExtra[kHandExtraValueCount] = {};
};

// Records before scrambling.
void EncodeBodyRecord(const BodyBlock& block, uint8_t* out);
void EncodeHandRecord(const HandBlock& block, uint8_t* out);
void EncodeExtraRecord(const ExtraBlock& block, uint8_t* out);

// One frame's group of records: body, right hand, left hand, extra.
struct RecordGroup {
  uint8_t bytes[kGroupSize];
};
void ScrambleGroup(RecordGroup& group);

// The header block, before scrambling, from T-pose positions in internal axes
// (metres). The hands are moved so that each wrist lies on the body's hand
// node. False when the skeleton text would not fit its field.
bool BuildHeader(const double (*body)[3], const double (*right)[3], const double (*left)[3],
                 uint8_t* header);

}  // namespace KSVodoRoviv::kraw
