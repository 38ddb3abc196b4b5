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

void DecodeHand(const AxisConvention& c, const uint32_t (&words)[kTessHandNodes],
                const float (&positions)[kTessHandNodes][3],
                const float (&seconds)[kTessHandNodes][3],
                const float (&quaternions)[kTessHandNodes][4], ModelFrame::Hand& out) {
  CopyWords(words, out.nodeWords);
  ConvertPositions(c, positions, out.positions);
  ConvertPositions(c, seconds, out.secondVectors);
  ConvertQuaternions(c, quaternions, out.quaternions);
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

  DecodeHand(c, in.rightNodeWords, in.rightPositions, in.rightSecondVectors, in.rightQuaternions,
             out.right);
  out.right.poseFlag = in.rightPoseFlag;
  ConvertPosition(c, in.rightPosePosition, out.right.posePosition);
  ConvertQuaternion(c, in.rightPoseQuaternion, out.right.poseQuaternion);
  out.right.word = in.rightWord;
  DecodeHand(c, in.leftNodeWords, in.leftPositions, in.leftSecondVectors, in.leftQuaternions,
             out.left);
  out.left.poseFlag = in.leftPoseFlag;
  ConvertPosition(c, in.leftPosePosition, out.left.posePosition);
  ConvertQuaternion(c, in.leftPoseQuaternion, out.left.poseQuaternion);
  out.left.word = in.leftWord;

  out.faceFlag0 = in.faceFlag0;
  out.faceFlag1 = in.faceFlag1;
  TruncateAll(in.faceWeights, out.faceWeights);
  TruncateAll(in.faceExtraValues, out.faceExtraValues);
  ConvertQuaternion(c, in.faceQuaternion0, out.faceQuaternion0);
  ConvertQuaternion(c, in.faceQuaternion1, out.faceQuaternion1);
}

}  // namespace KSVodoRoviv
