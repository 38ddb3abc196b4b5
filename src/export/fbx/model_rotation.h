#pragma once

#include <array>
#include <span>

#include "fbxio/scene.h"
#include "math/quat.h"
#include "math/rotation.h"
#include "math/vec3.h"

// The arithmetic that carries a take onto the nodes of a user's model: the
// take's axes (x right, y forward, z up, metres) to the model's axes and
// centimetres, and a node's wanted global orientation to the value of its
// "Lcl Rotation" property.
namespace KSVodoRoviv {

// Which model axis carries each take axis: codes[k] = +-1, +-2 or +-3 says
// that take axis k (0 x, 1 y, 2 z) is model axis |codes[k]| (1 x, 2 y, 3 z),
// reversed when negative.
struct AxisCodes {
  std::array<int, 3> codes{};
};

// A y-up model facing +z: take x is model -x, take y model z, take z model y.
inline constexpr AxisCodes kDefaultAxisCodes{{-1, 3, 2}};

// The codes when they name three different axes, else the default.
AxisCodes UsableAxisCodes(std::span<const int, 3> codes);

// A take orientation in the model's axes. When the codes mirror (a left-handed
// assignment) the vector part also changes sign, so that the result is the
// same turn seen in the mirrored axes.
Quat RemapAxes(const Quat& takeOrientation, const AxisCodes& axes);
// A take position in metres as a model position in centimetres.
Vec3 RemapAxes(const Vec3& takeMetres, const AxisCodes& axes);
// The inverse: a model position in centimetres as a take position in metres.
Vec3 TakePositionOf(const Vec3& modelCentimetres, const AxisCodes& axes);

// How a node's "Lcl Rotation" angles make its local rotation:
//   local = pre * E(angles, order) * post^T
// where pre and post are the identity unless the node's rotation is active.
struct NodeRotationParts {
  Mat3 pre = Identity();
  Mat3 post = Identity();
  int fbxOrder = 0;  // FBX rotation order code; the spherical order turns as X, Y, Z

  static Mat3 Identity() {
    Mat3 m;
    for (int i = 0; i < 3; ++i) m.m[i][i] = 1.0;
    return m;
  }
};

NodeRotationParts RotationPartsOf(const fbx::Object& node);

// The "Lcl Rotation" angles (degrees about X, Y, Z, each within -180..180)
// that give a node the local rotation `local` (a unit quaternion).
Vec3 LclRotationFor(const Quat& local, const NodeRotationParts& parts);

// The local rotation that turns a node with parent orientation `parentGlobal`
// to the global orientation `global`: parentGlobal^-1 (x) global. A zero
// parent orientation counts as none (the identity).
Quat LocalRotationOf(const Quat& parentGlobal, const Quat& global);

}  // namespace KSVodoRoviv
