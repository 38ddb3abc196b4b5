/*
 * Sums the horizontal joint positions, each times its share of the body mass, and divides by the
 * whole; height plays no part.
 */
#include "reconstruction/centre_of_mass.h"

#include "math/skeleton_tables.h"

namespace KSVodoRoviv::reconstruction {
namespace {

struct SegmentMass {
  Joint joint;
  double weight;  // per cent of the body mass
};

// Neck and head are averaged and weighted together.
constexpr double kHeadWeight = 8.62;

constexpr SegmentMass kSegmentMasses[] = {
    {Joint::Spine3, 16.82},       {Joint::Hips, 27.24},         {Joint::RightUpperArm, 2.43},
    {Joint::LeftUpperArm, 2.43},  {Joint::RightLowerArm, 1.25}, {Joint::LeftLowerArm, 1.25},
    {Joint::RightHand, 0.64},     {Joint::LeftHand, 0.64},      {Joint::RightUpperLeg, 14.19},
    {Joint::LeftUpperLeg, 14.19}, {Joint::RightLowerLeg, 3.67}, {Joint::LeftLowerLeg, 3.67},
    {Joint::RightFoot, 1.48},     {Joint::LeftFoot, 1.48},
};

// The table adds up to 91.38 and kHeadWeight brings it to 100. A weight changed without adjusting
// another would scale the result away from or toward the origin.
constexpr double kTotalWeight = 100.0;

}  // namespace

Planar HorizontalCentreOfMass(const double jointPos[KINOVAR_BODY_JOINTS][3]) {
  const double* neck = jointPos[Index(Joint::Neck)];
  const double* head = jointPos[Index(Joint::Head)];
  // The midpoint of neck and head opens the sum: x of 0.10 and 0.14 gives 0.12 * 8.62 = 1.0344.
  Planar sum{(neck[0] + head[0]) * 0.5 * kHeadWeight, (neck[1] + head[1]) * 0.5 * kHeadWeight};
  for (const SegmentMass& mass : kSegmentMasses) {
    const double* p = jointPos[Index(mass.joint)];
    sum.x += p[0] * mass.weight;
    sum.y += p[1] * mass.weight;
  }
  return {sum.x / kTotalWeight, sum.y / kTotalWeight};
}

}  // namespace KSVodoRoviv::reconstruction
