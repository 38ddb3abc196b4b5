#include "tessaline/frame_decoding.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "math/packing.h"

namespace KSVodoRoviv {

namespace {

// Truncated toward zero; beyond 32 bits (and NaN) clamped.
int32_t TruncateToInt32(float value) {
  const int64_t v = TruncateToInt64(value);
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

template <int N>
void TruncateAll(const float (&in)[N], int32_t (&out)[N]) {
  for (int i = 0; i < N; ++i) out[i] = TruncateToInt32(in[i]);
}

template <int N>
void CopyWords(const uint32_t (&in)[N], uint32_t (&out)[N]) {
  std::copy(in, in + N, out);
}

// The fields of one hand of a multi-actor frame.
struct PlusHand {
  const uint32_t (&nodeWords)[kTessHandNodes];
  const float (&positions)[kTessHandNodes][3];
  const float (&secondVectors)[kTessHandNodes][3];
  const float (&quaternions)[kTessHandNodes][4];
  uint8_t poseFlag;
  const float (&posePosition)[3];
  const float (&poseQuaternion)[4];
  uint32_t word;
};

void DecodeHand(const AxisConvention& c, const PlusHand& in, ModelFrame::Hand& out) {
  CopyWords(in.nodeWords, out.nodeWords);
  ConvertPositions(c, in.positions, out.positions);
  ConvertPositions(c, in.secondVectors, out.secondVectors);
  ConvertQuaternions(c, in.quaternions, out.quaternions);
  out.poseFlag = in.poseFlag;
  ConvertPosition(c, in.posePosition, out.posePosition);
  ConvertQuaternion(c, in.poseQuaternion, out.poseQuaternion);
  out.word = in.word;
}

}  // namespace

void DecodeMocapFrame(const MocapFrame& in, const AxisConvention& c, DecodedFrame& out) {
  out.frameIndex = in.frameIndex;
  out.frequency = in.frequency;
  out.auxWord = in.auxWord;
  CopyWords(in.bodyNodeWords, out.bodyNodeWords);
  ConvertPositions(c, in.bodyPositions, out.bodyPositions);
  ConvertQuaternions(c, in.bodyQuaternions, out.bodyQuaternions);
  CopyWords(in.rightNodeWords, out.rightNodeWords);
  ConvertPositions(c, in.rightPositions, out.rightPositions);
  ConvertQuaternions(c, in.rightQuaternions, out.rightQuaternions);
  CopyWords(in.leftNodeWords, out.leftNodeWords);
  ConvertPositions(c, in.leftPositions, out.leftPositions);
  ConvertQuaternions(c, in.leftQuaternions, out.leftQuaternions);
  out.faceFlag0 = in.faceFlag0;
  out.faceFlag1 = in.faceFlag1;
  TruncateAll(in.faceWeights, out.faceWeights);
  TruncateAll(in.faceExtraValues, out.faceExtraValues);
  for (int k = 0; k < 2; ++k) {
    out.handExtra[k].value = in.handExtra[k].value;
    ConvertPosition(c, in.handExtra[k].vector, out.handExtra[k].vector);
  }
}

void DecodeMocapFramePlus(const MocapFramePlus& in, const AxisConvention& c, ModelFrame& out) {
  out.headByte = in.headByte;
  out.modelId = in.modelId;
  out.frameIndex = in.frameIndex;
  out.headerWord3 = in.headerWord3;
  out.headerWord4 = in.headerWord4;
  std::copy(in.sectionFlags, in.sectionFlags + 4, out.sectionFlags);

  out.bodyWord0 = in.bodyWord0;
  out.bodyWord1 = in.bodyWord1;
  out.bodyWord2 = in.bodyWord2;
  CopyWords(in.bodyNodeWords, out.bodyNodeWords);
  ConvertPositions(c, in.bodyPositions, out.bodyPositions);
  ConvertPositions(c, in.bodySecondVectors, out.bodySecondVectors);
  ConvertQuaternions(c, in.bodyQuaternions, out.bodyQuaternions);
  for (int k = 0; k < 3; ++k) out.auxPoseFlags[k] = in.auxPoseFlags[k] != 0 ? 1 : 0;
  ConvertPositions(c, in.auxPosePositions, out.auxPosePositions);
  ConvertQuaternions(c, in.auxPoseQuaternions, out.auxPoseQuaternions);
  out.extraPoseFlag = in.extraPoseFlag;
  ConvertPosition(c, in.extraPosePosition, out.extraPosePosition);
  ConvertQuaternion(c, in.extraPoseQuaternion, out.extraPoseQuaternion);

  DecodeHand(c,
             {in.rightNodeWords, in.rightPositions, in.rightSecondVectors, in.rightQuaternions,
              in.rightPoseFlag, in.rightPosePosition, in.rightPoseQuaternion, in.rightWord},
             out.right);
  DecodeHand(c,
             {in.leftNodeWords, in.leftPositions, in.leftSecondVectors, in.leftQuaternions,
              in.leftPoseFlag, in.leftPosePosition, in.leftPoseQuaternion, in.leftWord},
             out.left);

  out.faceFlag0 = in.faceFlag0;
  out.faceFlag1 = in.faceFlag1;
  TruncateAll(in.faceWeights, out.faceWeights);
  TruncateAll(in.faceExtraValues, out.faceExtraValues);
  ConvertQuaternion(c, in.faceQuaternion0, out.faceQuaternion0);
  ConvertQuaternion(c, in.faceQuaternion1, out.faceQuaternion1);
}

}  // namespace KSVodoRoviv
