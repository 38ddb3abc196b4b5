#pragma once

// A T-pose in metres, z up, body slot order: ankles 0.08 m above the ground,
// toes 0.2 m ahead of them in x, arms stretched along y.
namespace KSVodoRoviv::testing {

inline constexpr double kReferencePose[23][3] = {
    {0.0, 0.0, 1.00},     // Hips
    {0.0, -0.10, 0.95},   // RightUpperLeg
    {0.0, -0.10, 0.52},   // RightLowerLeg
    {0.0, -0.10, 0.08},   // RightFoot
    {0.20, -0.10, 0.02},  // RightToe
    {0.0, 0.10, 0.95},    // LeftUpperLeg
    {0.0, 0.10, 0.52},    // LeftLowerLeg
    {0.0, 0.10, 0.08},    // LeftFoot
    {0.20, 0.10, 0.02},   // LeftToe
    {0.0, 0.0, 1.10},     // Spine
    {0.0, 0.0, 1.20},     // Spine1
    {0.0, 0.0, 1.30},     // Spine2
    {0.0, 0.0, 1.40},     // Spine3
    {0.0, 0.0, 1.55},     // Neck
    {0.0, 0.0, 1.70},     // Head
    {0.0, -0.05, 1.50},   // RightShoulder
    {0.0, -0.18, 1.50},   // RightUpperArm
    {0.0, -0.45, 1.50},   // RightLowerArm
    {0.0, -0.70, 1.50},   // RightHand
    {0.0, 0.05, 1.50},    // LeftShoulder
    {0.0, 0.18, 1.50},    // LeftUpperArm
    {0.0, 0.45, 1.50},    // LeftLowerArm
    {0.0, 0.70, 1.50},    // LeftHand
};

}  // namespace KSVodoRoviv::testing
