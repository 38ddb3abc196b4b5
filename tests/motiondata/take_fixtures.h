#pragma once

#include <cmath>
#include <cstdint>
#include <string>

#include "kinovar/kinovar.h"
#include "motiondata/records.h"

namespace KSVodoRoviv::testing_takes {

struct Parts {
  bool body = true;
  bool rightHand = false;
  bool leftHand = false;
  bool face = false;
};

inline constexpr Parts kAllParts{true, true, true, true};

// A take whose frames carry values that identify their frame: the root moves
// 1 cm a frame along x, segment quaternions turn about z by 0.01 rad a frame,
// support codes alternate. Frames are stamped every 16 ms, on the grid of
// the default 62.5 Hz. It owns its arrays.
inline constexpr double kFrequency = 62.5;  // Hz: 16 ms a frame

struct Take {
  MotionData md{};

  Take() = default;
  Take(int frames, Parts parts, double frequency = kFrequency) { Make(frames, parts, frequency); }
  Take(const Take&) = delete;
  Take& operator=(const Take&) = delete;
  Take(Take&& other) noexcept : md(other.md) { other.md = MotionData{}; }
  ~Take() { FreeMotionData(&md); }

  MotionData* operator->() { return &md; }

  void Make(int frames, Parts parts, double frequency) {
    FreeMotionData(&md);
    md = MotionData{};
    md.frequency = frequency;
    md.frameCount = frames;
    for (int j = 0; j < 23; ++j) {
      md.bodyRefPos[j][0] = 0.01 * j;
      md.bodyRefPos[j][1] = -0.02 * j;
      md.bodyRefPos[j][2] = 1.0 - 0.04 * j;
    }
    for (int j = 0; j < 20; ++j) {
      md.rightHandRefPos[j][0] = 0.5 + 0.01 * j;
      md.leftHandRefPos[j][0] = -0.5 - 0.01 * j;
    }
    if (parts.body) md.body = AllocateFrames<BodyFrame>(frames);
    if (parts.rightHand) md.rightHand = AllocateFrames<HandFrame>(frames);
    if (parts.leftHand) md.leftHand = AllocateFrames<HandFrame>(frames);
    if (parts.face) md.face = AllocateFrames<FaceFrame>(frames);
    for (int f = 0; f < frames; ++f) Fill(f);
  }

  void Fill(int f) {
    const double half = 0.005 * f;  // half of the turn angle
    if (md.body != nullptr) {
      BodyFrame& b = md.body[f];
      for (int s = 0; s < 23; ++s) {
        b.segmentQuat[s][0] = std::cos(half + 0.001 * s);
        b.segmentQuat[s][3] = std::sin(half + 0.001 * s);
      }
      b.jointPos[0][0] = 0.01 * f;
      b.jointPos[0][2] = 0.9;
      b.storedBlockA[6][2] = 0.5 + f;
      b.rootVelocity[1] = 0.25 * f;
      b.supportCode = f % 2 == 0 ? 3 : 4;
      b.supportSubCode = f % 2 == 0 ? 3 : 4;
      b.rightFootContact = f % 2 == 0 ? 1.0 : 0.0;
      b.leftFootContact = f % 2 == 0 ? 0.0 : 1.0;
      b.airborne = static_cast<std::uint8_t>(f % 3 == 0);
      b.extraFlags[1] = 1;
      b.extraVectors[2][2] = 0.125;
      b.extraQuats[0][0] = 1.0;
      b.timestamp = static_cast<std::uint32_t>(1000 + 16 * f);
    }
    const auto fillHand = [&](HandFrame* hand, double sign) {
      if (hand == nullptr) return;
      HandFrame& h = hand[f];
      for (int j = 0; j < 20; ++j) {
        h.jointQuat[j][0] = std::cos(half);
        h.jointQuat[j][1] = sign * std::sin(half);
      }
      h.wristPos[0] = sign * (0.3 + 0.001 * f);
      h.storedVectorA[0] = 0.1 * f;
      h.handFlag = 1;
      h.extraVector[0] = 0.2;
      h.extraQuat[0] = 1.0;
      h.timestamp = static_cast<std::uint32_t>(1000 + 16 * f);
    };
    fillHand(md.rightHand, 1.0);
    fillHand(md.leftHand, -1.0);
    if (md.face != nullptr) {
      FaceFrame& face = md.face[f];
      for (int w = 0; w < 52; ++w) face.weights[w] = 0.01 * ((w + f) % 100);
      face.extraQuat[0] = 1.0;
      face.extraValues[3] = 0.5;
      face.timestamp = static_cast<std::uint32_t>(1000 + 16 * f);
    }
  }
};

}  // namespace KSVodoRoviv::testing_takes
