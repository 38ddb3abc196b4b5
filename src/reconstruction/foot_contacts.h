// The two feet as the reconstruction steps see them: joints, segments, contact groups and
// the support code that names each foot.
#pragma once

#include <cstdint>

#include "math/skeleton_tables.h"
#include "reconstruction/support_codes.h"

namespace KSVodoRoviv::reconstruction {

struct Foot {
  Joint hip, knee, ankle, toe;
  ContactRange toeGroup, ankleGroup, contacts;
  uint32_t supportCode;  // support on this foot
  uint32_t plantedCode;  // sub-code of this foot alone in contact
};

inline constexpr Foot kRightFoot{
    Joint::RightUpperLeg, Joint::RightLowerLeg,    Joint::RightFoot,
    Joint::RightToe,      kRightToeContacts,       kRightAnkleContacts,
    kRightFootContacts,   SupportState::RightFoot, SupportSubState::RightFootOnly};
inline constexpr Foot kLeftFoot{
    Joint::LeftUpperLeg, Joint::LeftLowerLeg,    Joint::LeftFoot,
    Joint::LeftToe,      kLeftToeContacts,       kLeftAnkleContacts,
    kLeftFootContacts,   SupportState::LeftFoot, SupportSubState::LeftFootOnly};
inline constexpr Foot kFeet[] = {kRightFoot, kLeftFoot};

// The foot whose support a code names, or null.
inline const Foot* SupportingFoot(uint32_t code) {
  if (code == SupportState::RightFoot) return &kRightFoot;
  if (code == SupportState::LeftFoot) return &kLeftFoot;
  return nullptr;
}

inline const Foot& OtherFoot(const Foot& foot) {
  return foot.supportCode == kRightFoot.supportCode ? kLeftFoot : kRightFoot;
}

// A foot is planted when the sub-code names it alone or both feet.
inline bool IsPlanted(uint32_t subCode, const Foot& foot) {
  return subCode == SupportSubState::BothFeet || subCode == foot.plantedCode;
}

// Smallest z among the points of a group.
inline double LowestZ(const double (*points)[3], ContactRange group) {
  double lowest = points[group.first][2];
  for (int i = group.first + 1; i < group.first + group.count; ++i) {
    if (points[i][2] < lowest) lowest = points[i][2];
  }
  return lowest;
}

// Index of the lowest point of a group, the first on ties.
inline int LowestPoint(const double (*points)[3], ContactRange group) {
  int lowest = group.first;
  for (int i = group.first + 1; i < group.first + group.count; ++i) {
    if (points[i][2] < points[lowest][2]) lowest = i;
  }
  return lowest;
}

inline constexpr ContactRange kAllContacts{0, kContactPointCount};

}  // namespace KSVodoRoviv::reconstruction
