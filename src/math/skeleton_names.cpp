/*
 * Fills tables of owned strings from constant name views. Body and face names are copied as they
 * stand, while HandName puts hand names together from a side prefix and a slot suffix.
 * BvhBoneNames joins the body and both hands into one array, taking body names and suffixes from
 * the same naming.
 */
#include "math/skeleton_names.h"

namespace KSVodoRoviv {

namespace {

// Entries follow the Joint slots, so their order must not change. The two namings use the same
// string for different joints: RightShoulder is slot 16 here but slot 15 in kBodyJointNames.
inline constexpr std::array<std::string_view, kBodyJointCount> kAlternateBodyNames = {
    "Hips",       "RightHip",   "RightKnee",    "RightAnkle",  "RightToe",      "LeftHip",
    "LeftKnee",   "LeftAnkle",  "LeftToe",      "Chest",       "Chest2",        "Chest3",
    "Chest4",     "Neck",       "Head",         "RightCollar", "RightShoulder", "RightElbow",
    "RightWrist", "LeftCollar", "LeftShoulder", "LeftElbow",   "LeftWrist"};

// Hand slots 0..19; an empty suffix marks a joint without a name of its own.
inline constexpr std::array<std::string_view, kHandJointCount> kAlternateHandSuffixes = {
    "Wrist",    "Finger0",  "Finger01", "Finger02", "",         "Finger1", "Finger11",
    "Finger12", "",         "Finger2",  "Finger21", "Finger22", "",        "Finger3",
    "Finger31", "Finger32", "",         "Finger4",  "Finger41", "Finger42"};

std::string HandName(HandSide side, std::string_view suffix) {
  if (suffix.empty()) return std::string(kBvhUnnamedBone);
  std::string name(SidePrefix(side));
  name += suffix;
  return name;
}

}  // namespace

BodyNameTable DefaultBodyJointNames() {
  BodyNameTable table;
  for (int i = 0; i < kBodyJointCount; ++i) table[i] = kBodyJointNames[i];
  return table;
}

HandNameTable DefaultHandJointNames(HandSide side) {
  HandNameTable table;
  for (int i = 0; i < kHandJointCount; ++i) table[i] = HandName(side, kHandJointSuffixes[i]);
  return table;
}

FaceNameTable DefaultFaceChannelNames() {
  FaceNameTable table;
  for (int i = 0; i < kFaceChannelCount; ++i) table[i] = kFaceChannelNames[i];
  return table;
}

BvhNaming BvhNamingFromCode(int code) {
  return code == static_cast<int>(BvhNaming::Alternate) ? BvhNaming::Alternate : BvhNaming::System;
}

BvhBoneNameTable BvhBoneNames(BvhNaming naming) {
  const bool alternate = naming == BvhNaming::Alternate;
  const auto& body = alternate ? kAlternateBodyNames : kBodyJointNames;
  const auto& hand = alternate ? kAlternateHandSuffixes : kHandJointSuffixes;
  BvhBoneNameTable table;
  for (int i = 0; i < kBodyJointCount; ++i) table[i] = body[i];
  for (const HandSide side : {HandSide::Right, HandSide::Left}) {
    // Slot 0 is skipped because the wrist already stands among the body slots. Right slots 1..19
    // fill entries 23..41 and left ones 42..60, which completes the 61 entries.
    for (int slot = 1; slot < kHandJointCount; ++slot) {
      table[BvhBoneIndex(side, slot)] = HandName(side, hand[slot]);
    }
  }
  return table;
}

}  // namespace KSVodoRoviv
