/*
 * Packs a decoded multi-actor frame into bytes, and writes the index block that lists the frames
 * of a packet. Numbers pass through FrameFieldWriter, whose current field gives width and scale
 * until the next SetField, so the order of the calls is itself the layout. A frame leaves out
 * sections that are flagged off, so its length varies and EncodeModelFrame returns it. The index
 * block keeps fixed places instead.
 */
#include "tessaline/model_frame_encoding.h"

#include <cstring>

#include "math/packing.h"

namespace KSVodoRoviv::packet {

namespace {

constexpr FieldFormat kWord1{1, 1.0};
constexpr FieldFormat kWord2{2, 1.0};
constexpr FieldFormat kWord4{4, 1.0};
// 1.5 m is written as 150000.
constexpr FieldFormat kPosition{4, 100000.0};  // units of 10 micrometres
constexpr FieldFormat kQuaternion{2, 10000.0};
constexpr FieldFormat kFaceValue{2, 100.0};

constexpr int kIndexBlockReservedBytes = 19;

// The values index ModelFrame::sectionFlags, so they must keep the order of the flags.
enum Section { kBody, kRightHand, kLeftHand, kFace };

// The node run of the body and of each hand: a word, two vectors and an
// orientation per node.
template <int N>
void WriteNodes(FrameFieldWriter& w, const uint32_t (&words)[N], const double (&positions)[N][3],
                const double (&secondVectors)[N][3], const double (&quaternions)[N][4]) {
  // Values are grouped by kind, not by node: all words first, then both vector runs, then the
  // quaternions. For the 20 nodes of a hand that is 20 + 240 + 240 + 160 = 660 bytes.
  w.SetField(kWord1);
  for (const uint32_t word : words) w.WriteInt(static_cast<int32_t>(word));
  w.SetField(kPosition);
  w.WriteVectors(positions, N);
  w.WriteVectors(secondVectors, N);
  w.SetField(kQuaternion);
  w.WriteQuaternions(quaternions, N);
}

// Takes 1 + 12 + 8 = 21 bytes, and leaves the quaternion field set, so a caller must set its own
// field before writing more numbers.
void WritePose(FrameFieldWriter& w, uint8_t flag, const double (&position)[3],
               const double (&quaternion)[4]) {
  w.WriteRawByte(flag);
  w.SetField(kPosition);
  w.WriteDoubles(position, 3);
  w.SetField(kQuaternion);
  w.WriteDoubles(quaternion, 4);
}

void WriteBody(FrameFieldWriter& w, const ModelFrame& f) {
  w.WriteRawByte(f.bodyWord0);
  w.WriteRawByte(f.bodyWord1);
  w.SetField(kWord1);
  w.WriteInt(static_cast<int32_t>(f.bodyWord2));
  WriteNodes(w, f.bodyNodeWords, f.bodyPositions, f.bodySecondVectors, f.bodyQuaternions);
  for (const uint8_t flag : f.auxPoseFlags) w.WriteRawByte(flag);
  w.SetField(kPosition);
  w.WriteVectors(f.auxPosePositions, 3);
  w.SetField(kQuaternion);
  w.WriteQuaternions(f.auxPoseQuaternions, 3);
  WritePose(w, f.extraPoseFlag, f.extraPosePosition, f.extraPoseQuaternion);
}

void WriteHand(FrameFieldWriter& w, const ModelFrame::Hand& hand) {
  WriteNodes(w, hand.nodeWords, hand.positions, hand.secondVectors, hand.quaternions);
  WritePose(w, hand.poseFlag, hand.posePosition, hand.poseQuaternion);
  w.SetField(kWord1);
  w.WriteInt(static_cast<int32_t>(hand.word));
}

void WriteFace(FrameFieldWriter& w, const ModelFrame& f) {
  w.WriteRawByte(f.faceFlag0);
  w.WriteRawByte(f.faceFlag1);
  w.SetField(kFaceValue);
  // The weights are integers but still take the field's scale: 75 is written as 7500.
  w.WriteInts(f.faceWeights, kFaceWeightCount);
  w.WriteInts(f.faceExtraValues, kFaceExtraCount);
  w.SetField(kQuaternion);
  w.WriteDoubles(f.faceQuaternion0, 4);
  w.WriteDoubles(f.faceQuaternion1, 4);
}

}  // namespace

void FrameFieldWriter::WriteDoubles(const double* values, int n) {
  for (int k = 0; k < n; ++k) {
    PackScaledInteger(values[k] * scale_, width_, true, out_ + position_);
    position_ += width_;
  }
}

void FrameFieldWriter::WriteInt(int32_t value) {
  // A double holds any int32 exactly, so integers can share the scaled path; the word formats have
  // scale 1.0 to leave them unchanged.
  const double v = value;
  WriteDoubles(&v, 1);
}

void FrameFieldWriter::WriteInts(const int32_t* values, int n) {
  for (int k = 0; k < n; ++k) WriteInt(values[k]);
}

int EncodeModelFrame(const ModelFrame& f, uint8_t* out) {
  FrameFieldWriter w(out);
  w.WriteRawByte(f.headByte);
  w.SetField(kWord2);
  w.WriteInt(static_cast<int32_t>(f.modelId));
  w.SetField(kWord4);
  w.WriteInt(static_cast<int32_t>(f.frameIndex));
  w.SetField(kWord2);
  w.WriteInt(static_cast<int32_t>(f.headerWord3));
  w.SetField(kWord4);
  w.WriteInt(static_cast<int32_t>(f.headerWord4));
  for (const uint8_t flag : f.sectionFlags) w.WriteRawByte(flag);

  // A section whose flag is 0 leaves no filler and later ones move up, so a reader needs the
  // flags, written just before, to find its way.
  if (f.sectionFlags[kBody] != 0) WriteBody(w, f);
  if (f.sectionFlags[kRightHand] != 0) WriteHand(w, f.right);
  if (f.sectionFlags[kLeftHand] != 0) WriteHand(w, f.left);
  if (f.sectionFlags[kFace] != 0) WriteFace(w, f);
  return w.Position();
}

void WriteIndexBlock(const IndexBlock& index, uint8_t* payload) {
  std::memset(payload, 0, kIndexBlockBytes);
  // The count goes to byte 19 and the first id to 21. The arrays are written at full length
  // whatever the counts say, which keeps frameCount at 21 + 2 * kMaxModelIds.
  FrameFieldWriter w(payload + kIndexBlockReservedBytes);
  w.SetField(kWord2);
  w.WriteInt(index.modelIdCount);
  w.WriteInts(index.modelIds, kMaxModelIds);
  w.WriteInt(index.frameCount);
  w.WriteInts(index.frameModelIds, kMaxFramesPerPacket);
  w.WriteInts(index.frameOffsets, kMaxFramesPerPacket);
  w.WriteInts(index.frameLengths, kMaxFramesPerPacket);
}

}  // namespace KSVodoRoviv::packet
