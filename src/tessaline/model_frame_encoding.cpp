#include "tessaline/model_frame_encoding.h"

#include <cstring>

#include "math/packing.h"

namespace KSVodoRoviv::packet {

namespace {

constexpr double kPositionScale = 100000.0;  // units of 10 micrometres
constexpr double kQuaternionScale = 10000.0;
constexpr double kFaceScale = 100.0;

enum Section { kBody, kRightHand, kLeftHand, kFace };

void WriteHand(FrameFieldWriter& w, const ModelFrame::Hand& hand) {
  w.SetField(1, 1.0);
  for (const uint32_t word : hand.nodeWords) w.WriteInt(static_cast<int32_t>(word));
  w.SetField(4, kPositionScale);
  w.WriteVectors(hand.positions, kTessHandNodes);
  w.WriteVectors(hand.secondVectors, kTessHandNodes);
  w.SetField(2, kQuaternionScale);
  w.WriteQuaternions(hand.quaternions, kTessHandNodes);
  w.WriteRawByte(hand.poseFlag);
  w.SetField(4, kPositionScale);
  w.WriteDoubles(hand.posePosition, 3);
  w.SetField(2, kQuaternionScale);
  w.WriteDoubles(hand.poseQuaternion, 4);
  w.SetField(1, 1.0);
  w.WriteInt(static_cast<int32_t>(hand.word));
}

}  // namespace

void FrameFieldWriter::WriteDoubles(const double* values, int n) {
  for (int k = 0; k < n; ++k) {
    PackScaledInteger(values[k] * scale_, width_, true, out_ + position_);
    position_ += width_;
  }
}

void FrameFieldWriter::WriteInt(int32_t value) {
  const double v = value;
  WriteDoubles(&v, 1);
}

void FrameFieldWriter::WriteInts(const int32_t* values, int n) {
  for (int k = 0; k < n; ++k) WriteInt(values[k]);
}

int EncodeModelFrame(const ModelFrame& f, uint8_t* out) {
  FrameFieldWriter w(out);
  w.WriteRawByte(f.headByte);
  w.SetField(2, 1.0);
  w.WriteInt(static_cast<int32_t>(f.modelId));
  w.SetField(4, 1.0);
  w.WriteInt(static_cast<int32_t>(f.frameIndex));
  w.SetField(2, 1.0);
  w.WriteInt(static_cast<int32_t>(f.headerWord3));
  w.SetField(4, 1.0);
  w.WriteInt(static_cast<int32_t>(f.headerWord4));
  for (const uint8_t flag : f.sectionFlags) w.WriteRawByte(flag);

  if (f.sectionFlags[kBody] != 0) {
    w.WriteRawByte(f.bodyWord0);
    w.WriteRawByte(f.bodyWord1);
    w.SetField(1, 1.0);
    w.WriteInt(static_cast<int32_t>(f.bodyWord2));
    for (const uint32_t word : f.bodyNodeWords) w.WriteInt(static_cast<int32_t>(word));
    w.SetField(4, kPositionScale);
    w.WriteVectors(f.bodyPositions, kTessBodyNodes);
    w.WriteVectors(f.bodySecondVectors, kTessBodyNodes);
    w.SetField(2, kQuaternionScale);
    w.WriteQuaternions(f.bodyQuaternions, kTessBodyNodes);
    for (const uint8_t flag : f.auxPoseFlags) w.WriteRawByte(flag);
    w.SetField(4, kPositionScale);
    w.WriteVectors(f.auxPosePositions, 3);
    w.SetField(2, kQuaternionScale);
    w.WriteQuaternions(f.auxPoseQuaternions, 3);
    w.WriteRawByte(f.extraPoseFlag);
    w.SetField(4, kPositionScale);
    w.WriteDoubles(f.extraPosePosition, 3);
    w.SetField(2, kQuaternionScale);
    w.WriteDoubles(f.extraPoseQuaternion, 4);
  }
  if (f.sectionFlags[kRightHand] != 0) WriteHand(w, f.right);
  if (f.sectionFlags[kLeftHand] != 0) WriteHand(w, f.left);
  if (f.sectionFlags[kFace] != 0) {
    w.WriteRawByte(f.faceFlag0);
    w.WriteRawByte(f.faceFlag1);
    w.SetField(2, kFaceScale);
    w.WriteInts(f.faceWeights, kFaceWeightCount);
    w.WriteInts(f.faceExtraValues, kFaceExtraCount);
    w.SetField(2, kQuaternionScale);
    w.WriteDoubles(f.faceQuaternion0, 4);
    w.WriteDoubles(f.faceQuaternion1, 4);
  }
  return w.Position();
}

void WriteIndexBlock(const IndexBlock& index, uint8_t* payload) {
  std::memset(payload, 0, kIndexBlockBytes);
  FrameFieldWriter w(payload + 19);  // bytes 0-18 are reserved
  w.SetField(2, 1.0);
  w.WriteInt(index.modelIdCount);
  w.WriteInts(index.modelIds, kMaxModelIds);
  w.WriteInt(index.frameCount);
  w.WriteInts(index.frameModelIds, kMaxFramesPerPacket);
  w.WriteInts(index.frameOffsets, kMaxFramesPerPacket);
  w.WriteInts(index.frameLengths, kMaxFramesPerPacket);
}

}  // namespace KSVodoRoviv::packet
