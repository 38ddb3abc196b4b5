/*
 * Builds the inputs the API tests feed in: a T-pose whose joints are all distinct, and zeroed
 * frames with a few telling values set. The values are picked so that a mirrored axis, a changed
 * unit or a rounding shows up in what a client or a recording reads back.
 */
#pragma once

#include <cstring>
#include <memory>

#include "tessaline/tessaline.h"

// T-poses and frames in the shapes a host hands in.
struct TposeInput {
  float body[23][3] = {};
  float right[20][3] = {};
  float left[20][3] = {};
  TposeInput() {
    for (int i = 0; i < 23; ++i) {
      body[i][0] = 0.0625f * static_cast<float>(i);  // exact in binary and in millimetres
      body[i][2] = 1.0f + 0.03125f * static_cast<float>(i);
    }
    body[3][1] = 0.0f;    // RightFoot
    body[4][1] = 0.125f;  // RightToe: facing +y
    for (int i = 0; i < 20; ++i) {
      right[i][0] = -0.75f - 0.015625f * static_cast<float>(i);
      left[i][0] = 0.75f + 0.015625f * static_cast<float>(i);
    }
  }
};

inline std::unique_ptr<MocapFrame> MakeFrame(uint32_t index) {
  auto f = std::make_unique<MocapFrame>();
  std::memset(f.get(), 0, sizeof(MocapFrame));
  f->frameIndex = index;
  f->frequency = 240;
  f->auxWord = 5;
  // Repeats every eight frames: index 3 gives 1.5 m, index 8 gives 0 again.
  f->bodyPositions[0][0] = 0.5f * static_cast<float>(index % 8);
  f->rightPositions[0][0] = -0.75f;
  for (auto& q : f->bodyQuaternions) q[0] = 1.0f;
  f->rightQuaternions[3][2] = -0.5f;
  // A fraction and a negative weight: the live test expects them back as 99 and 0.
  f->faceWeights[1] = 99.7f;
  f->faceWeights[2] = -0.5f;
  return f;
}

inline std::unique_ptr<MocapFramePlus> MakeFramePlus(uint32_t modelId, uint32_t index) {
  auto f = std::make_unique<MocapFramePlus>();
  std::memset(f.get(), 0, sizeof(MocapFramePlus));
  f->modelId = modelId;
  f->frameIndex = index;
  f->sectionFlags[0] = 1;
  f->sectionFlags[3] = 1;
  f->bodyPositions[0][0] = 1.5f;
  f->bodyPositions[4][1] = 0.1f;  // toe ahead of the foot along +y
  f->bodyQuaternions[0][0] = 1.0f;
  f->faceWeights[0] = 12.0f;
  return f;
}
