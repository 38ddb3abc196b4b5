#pragma once

#include <array>
#include <string>
#include <string_view>

#include "math/skeleton_tables.h"

namespace KSVodoRoviv {

inline constexpr int kFaceChannelCount = 52;

// Default names of the body slots, in slot order (Joint).
inline constexpr std::array<std::string_view, kBodyJointCount> kBodyJointNames = {
    "Hips",          "RightUpperLeg", "RightLowerLeg", "RightFoot", "RightToe",
    "LeftUpperLeg",  "LeftLowerLeg",  "LeftFoot",      "LeftToe",   "Spine",
    "Spine1",        "Spine2",        "Spine3",        "Neck",      "Head",
    "RightShoulder", "RightUpperArm", "RightLowerArm", "RightHand", "LeftShoulder",
    "LeftUpperArm",  "LeftLowerArm",  "LeftHand"};

// A hand slot's name is its side's prefix followed by the slot's suffix (HandJoint).
inline constexpr std::array<std::string_view, kHandJointCount> kHandJointSuffixes = {
    "Hand",          "ThumbFinger",   "ThumbFinger1", "ThumbFinger2", "IndexFinger",
    "IndexFinger1",  "IndexFinger2",  "IndexFinger3", "MiddleFinger", "MiddleFinger1",
    "MiddleFinger2", "MiddleFinger3", "RingFinger",   "RingFinger1",  "RingFinger2",
    "RingFinger3",   "PinkyFinger",   "PinkyFinger1", "PinkyFinger2", "PinkyFinger3"};

// Face blend-shape channels in weight order: weight i of a face frame drives channel i.
inline constexpr std::array<std::string_view, kFaceChannelCount> kFaceChannelNames = {
    "BrowDownLeft",      "BrowDownRight",      "BrowInnerUp",         "BrowOuterUpLeft",
    "BrowOuterUpRight",  "CheekPuff",          "CheekSquintLeft",     "CheekSquintRight",
    "EyeBlinkLeft",      "EyeBlinkRight",      "EyeLookDownLeft",     "EyeLookDownRight",
    "EyeLookInLeft",     "EyeLookInRight",     "EyeLookOutLeft",      "EyeLookOutRight",
    "EyeLookUpLeft",     "EyeLookUpRight",     "EyeSquintLeft",       "EyeSquintRight",
    "EyeWideLeft",       "EyeWideRight",       "JawForward",          "JawLeft",
    "JawOpen",           "JawRight",           "MouthClose",          "MouthDimpleLeft",
    "MouthDimpleRight",  "MouthFrownLeft",     "MouthFrownRight",     "MouthFunnel",
    "MouthLeft",         "MouthLowerDownLeft", "MouthLowerDownRight", "MouthPressLeft",
    "MouthPressRight",   "MouthPucker",        "MouthRight",          "MouthRollLower",
    "MouthRollUpper",    "MouthShrugLower",    "MouthShrugUpper",     "MouthSmileLeft",
    "MouthSmileRight",   "MouthStretchLeft",   "MouthStretchRight",   "MouthUpperUpLeft",
    "MouthUpperUpRight", "NoseSneerLeft",      "NoseSneerRight",      "TongueOut"};

enum class HandSide : int { Right, Left };

inline constexpr std::string_view SidePrefix(HandSide side) {
  return side == HandSide::Right ? "Right" : "Left";
}

// Owned tables: the settings files replace entries with names of their own.
using BodyNameTable = std::array<std::string, kBodyJointCount>;
using HandNameTable = std::array<std::string, kHandJointCount>;
using FaceNameTable = std::array<std::string, kFaceChannelCount>;

BodyNameTable DefaultBodyJointNames();
HandNameTable DefaultHandJointNames(HandSide side);
FaceNameTable DefaultFaceChannelNames();

// Bone names of the BVH files: body slots 0..22, then right-hand slots 1..19,
// then left-hand slots 1..19 (the wrists are body slots 18 and 22).
inline constexpr int kBvhBoneCount = kBodyJointCount + 2 * (kHandJointCount - 1);
using BvhBoneNameTable = std::array<std::string, kBvhBoneCount>;

enum class BvhNaming : int {
  System = 0,     // the default names above
  Alternate = 1,  // shoulders as collars, joints named for where they bend
};

// Any value other than 1 reads as System.
BvhNaming BvhNamingFromCode(int code);

BvhBoneNameTable BvhBoneNames(BvhNaming naming);

// Index of a hand slot (1..19) in a BvhBoneNameTable.
constexpr int BvhBoneIndex(HandSide side, int handSlot) {
  return (side == HandSide::Right ? kBodyJointCount : kBodyJointCount + kHandJointCount - 1) +
         handSlot - 1;
}

// Alternate naming gives the first joint of each long finger no name of its
// own (it is left out of the tree); these slots carry this placeholder.
inline constexpr std::string_view kBvhUnnamedBone = "NULL";

}  // namespace KSVodoRoviv
