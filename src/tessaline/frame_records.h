#pragma once

#include <cstddef>
#include <cstdint>

#include "tessaline/tessaline.h"

namespace KSVodoRoviv {

inline constexpr int kTessBodyNodes = TESSALINE_BODY_NODES;
inline constexpr int kTessHandNodes = TESSALINE_HAND_NODES;
inline constexpr int kFaceWeightCount = TESSALINE_FACE_WEIGHTS;
inline constexpr int kFaceExtraCount = TESSALINE_FACE_EXTRA_VALUES;
inline constexpr int kFaceValueCount = kFaceWeightCount + kFaceExtraCount;
inline constexpr int kMaxModelIds = TESSALINE_MAX_MODEL_IDS;
inline constexpr int kRawValuesPerNode =
    9;  // accelerometer, angular rate, magnetometer, x y z each

// A frame that has never been filled carries this index, so the first input
// that happens to carry it is taken for a repeat and dropped.
inline constexpr uint32_t kNoFrameIndex = 0xFFFFFFFFu;

// The caller's records cross the interface byte for byte.
static_assert(sizeof(MocapFrame) == 2376);
static_assert(offsetof(MocapFrame, bodyPositions) == 104);
static_assert(offsetof(MocapFrame, rightNodeWords) == 748);
static_assert(offsetof(MocapFrame, leftQuaternions) == 1708);
static_assert(offsetof(MocapFrame, faceFlag0) == 2028);
static_assert(offsetof(MocapFrame, faceWeights) == 2032);
static_assert(offsetof(MocapFrame, faceExtraValues) == 2240);
static_assert(offsetof(MocapFrame, handExtra) == 2344);
static_assert(sizeof(PosiParams) == 24 && offsetof(PosiParams, word3) == 12 &&
              offsetof(PosiParams, value) == 16);
static_assert(sizeof(HandsAdditionalData) == 32);
static_assert(sizeof(VersionInfo) == 235 && offsetof(VersionInfo, version) == 206 &&
              offsetof(VersionInfo, major) == 232);
static_assert(sizeof(MocapFramePlus) == 3356);
static_assert(offsetof(MocapFramePlus, sectionFlags) == 20);
static_assert(offsetof(MocapFramePlus, bodyPositions) == 128);
static_assert(offsetof(MocapFramePlus, auxPoseFlags) == 1048);
static_assert(offsetof(MocapFramePlus, extraPoseFlag) == 1144);
static_assert(offsetof(MocapFramePlus, rightNodeWords) == 1176);
static_assert(offsetof(MocapFramePlus, rightPoseFlag) == 2056);
static_assert(offsetof(MocapFramePlus, rightWord) == 2088);
static_assert(offsetof(MocapFramePlus, leftPoseFlag) == 2972);
static_assert(offsetof(MocapFramePlus, leftWord) == 3004);
static_assert(offsetof(MocapFramePlus, faceFlag0) == 3008);
static_assert(offsetof(MocapFramePlus, faceWeights) == 3012);
static_assert(offsetof(MocapFramePlus, faceQuaternion1) == 3340);

struct HandExtra {
  double value = 0.0;
  double vector[3] = {};  // internal axes
};

// The last single-actor frame of an instance, internal axes, metres.
struct DecodedFrame {
  uint32_t frameIndex = kNoFrameIndex;
  uint32_t frequency = 0;
  uint32_t auxWord = 0;
  uint32_t bodyNodeWords[kTessBodyNodes] = {};
  double bodyPositions[kTessBodyNodes][3] = {};
  double bodyQuaternions[kTessBodyNodes][4] = {};  // w x y z
  uint32_t rightNodeWords[kTessHandNodes] = {};
  double rightPositions[kTessHandNodes][3] = {};
  double rightQuaternions[kTessHandNodes][4] = {};
  uint32_t leftNodeWords[kTessHandNodes] = {};
  double leftPositions[kTessHandNodes][3] = {};
  double leftQuaternions[kTessHandNodes][4] = {};
  uint8_t faceFlag0 = 0;
  uint8_t faceFlag1 = 0;
  int32_t faceWeights[kFaceWeightCount] = {};
  int32_t faceExtraValues[kFaceExtraCount] = {};
  HandExtra handExtra[2];
};

// The latest single-actor frame held by a server: a decoded frame and, per body
// node, raw sensor values when present (never, for frames fed by a caller).
struct BroadcastFrame : DecodedFrame {
  uint8_t rawFlags[kTessBodyNodes] = {};
  double rawValues[kTessBodyNodes][kRawValuesPerNode] = {};
};

// The latest frame of one model id, internal axes, metres.
struct ModelFrame {
  uint8_t headByte = 0;
  uint32_t modelId = 0;
  uint32_t frameIndex = kNoFrameIndex;
  uint32_t headerWord3 = 0;
  uint32_t headerWord4 = 0;
  uint8_t sectionFlags[4] = {};  // body, right hand, left hand, face

  uint32_t bodyWord0 = 0;
  uint32_t bodyWord1 = 0;
  uint32_t bodyWord2 = 0;
  uint32_t bodyNodeWords[kTessBodyNodes] = {};
  double bodyPositions[kTessBodyNodes][3] = {};
  double bodySecondVectors[kTessBodyNodes][3] = {};
  double bodyQuaternions[kTessBodyNodes][4] = {};
  uint8_t auxPoseFlags[3] = {};
  double auxPosePositions[3][3] = {};
  double auxPoseQuaternions[3][4] = {};
  uint8_t extraPoseFlag = 0;
  double extraPosePosition[3] = {};
  double extraPoseQuaternion[4] = {};

  struct Hand {
    uint32_t nodeWords[kTessHandNodes] = {};
    double positions[kTessHandNodes][3] = {};
    double secondVectors[kTessHandNodes][3] = {};
    double quaternions[kTessHandNodes][4] = {};
    uint8_t poseFlag = 0;
    double posePosition[3] = {};
    double poseQuaternion[4] = {};
    uint32_t word = 0;
  };
  Hand right;
  Hand left;

  uint8_t faceFlag0 = 0;
  uint8_t faceFlag1 = 0;
  int32_t faceWeights[kFaceWeightCount] = {};
  int32_t faceExtraValues[kFaceExtraCount] = {};
  double faceQuaternion0[4] = {};
  double faceQuaternion1[4] = {};
};

}  // namespace KSVodoRoviv
