#pragma once

#include <string>

#include "kinovar/kinovar.h"

namespace KSVodoRoviv::testdata {

// The real capture the tests stand on: an optical take of jumps and turns at
// 120 Hz whose first frame is a T-pose. Empty when the file is not installed.
std::string RealCapturePath();

// Reads the capture into md (zero it first; its arrays are replaced): the body
// part only, metres, z up, the character facing +y, the first frame's pose as
// the reference pose, joint positions from our own forward kinematics.
// maxFrames < 0 reads every frame. Returns false when the file cannot be read.
bool LoadCapture(const std::string& path, MotionData& md, int maxFrames = -1);

// The benchmark take: `frames` frames of body, both hands and face, made by
// playing the capture forward and back. Returns false without the capture.
bool BuildBenchmarkTake(MotionData& md, int frames = 36000);

}  // namespace KSVodoRoviv::testdata
