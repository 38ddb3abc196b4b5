#include "math/skeleton_geometry.h"

#include <cmath>

#include "math/vec3.h"

namespace KSVodoRoviv {

namespace {

// Contact points are laid out around a foot's toe and ankle as a cross of arm
// d on the ground plane: the toe group lacks the -y arm.
struct CrossArm {
  double dx = 0.0;
  double dy = 0.0;
};

inline constexpr CrossArm kToeCross[] = {{1, 0}, {-1, 0}, {0, 1}, {0, 0}};
inline constexpr CrossArm kAnkleCross[] = {{1, 0}, {-1, 0}, {0, 1}, {0, 0}, {0, -1}};

struct Foot {
  Joint ankle;
  Joint toe;
  ContactRange toeGroup;
  ContactRange ankleGroup;
};

inline constexpr Foot kFeet[] = {
    {Joint::RightFoot, Joint::RightToe, kRightToeContacts, kRightAnkleContacts},
    {Joint::LeftFoot, Joint::LeftToe, kLeftToeContacts, kLeftAnkleContacts},
};

// One spacing for both feet, from the right foot's horizontal length.
constexpr double kContactSpacingPerFootLength = 0.15;

void PlaceCross(double points[][3], ContactRange group, const CrossArm* arms, const double* centre,
                double d) {
  for (int i = 0; i < group.count; ++i) {
    double* p = points[group.first + i];
    p[0] = centre[0] + arms[i].dx * d;
    p[1] = centre[1] + arms[i].dy * d;
    p[2] = 0.0;
  }
}

}  // namespace

SkeletonGeometry::SkeletonGeometry(const double input[kBodyJointCount][3])
    : refPos{},
      contactPoints{},
      boneVectors{},
      contactOffsets{},
      refPosWork{},
      contactPointsWork{},
      contactIndex{} {
  for (int i = 0; i < kContactPointCount; ++i) contactIndex[i] = i;
  for (int j = 0; j < kBodyJointCount; ++j) {
    for (int c = 0; c < 3; ++c) refPos[j][c] = refPosWork[j][c] = input[j][c];
  }
  for (int b = 0; b < kBodyBoneCount; ++b) {
    const int joint = b + 1;
    StoreVec3(LoadVec3(refPosWork[joint]) - LoadVec3(refPosWork[kBodyParents[joint]]),
              boneVectors[b]);
  }

  const double* rightAnkle = refPosWork[Index(Joint::RightFoot)];
  const double* rightToe = refPosWork[Index(Joint::RightToe)];
  const double dx = rightToe[0] - rightAnkle[0];
  const double dy = rightToe[1] - rightAnkle[1];
  const double d = kContactSpacingPerFootLength * std::sqrt(dx * dx + dy * dy);

  for (const Foot& foot : kFeet) {
    PlaceCross(contactPointsWork, foot.toeGroup, kToeCross, refPosWork[Index(foot.toe)], d);
    PlaceCross(contactPointsWork, foot.ankleGroup, kAnkleCross, refPosWork[Index(foot.ankle)], d);
  }
  for (int k = 0; k < kContactPointCount; ++k) {
    for (int c = 0; c < 3; ++c) contactPoints[k][c] = contactPointsWork[k][c];
  }
  // Offsets from the ankle that carries each point, toe groups included.
  for (const Foot& foot : kFeet) {
    const ContactRange all{foot.toeGroup.first, foot.toeGroup.count + foot.ankleGroup.count};
    for (int i = all.first; i < all.first + all.count; ++i) {
      const int k = contactIndex[i];
      StoreVec3(LoadVec3(contactPointsWork[k]) - LoadVec3(refPosWork[Index(foot.ankle)]),
                contactOffsets[k]);
    }
  }
}

}  // namespace KSVodoRoviv
