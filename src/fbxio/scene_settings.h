#pragma once

#include <cstdint>
#include <utility>

#include "fbxio/scene.h"

// The global settings of a scene: time mode and span, unit and axes, and the
// conversions that bring a scene into other units and axes.
namespace KSVodoRoviv::fbx {

int TimeModeOf(const Scene& scene);
// Frames per second of the scene's time mode (custom rates included).
double SceneFrameRate(const Scene& scene);
void SetTimeMode(Scene& scene, int mode, double customRate = -1.0);
// The default timeline, in ticks.
std::pair<std::int64_t, std::int64_t> TimeSpanOf(const Scene& scene);
void SetTimeSpan(Scene& scene, std::int64_t startTicks, std::int64_t stopTicks);

// Centimetres per scene unit (1 for centimetres, 100 for metres).
double UnitScaleFactor(const Scene& scene);

// An axis system as files store it: axis 0 = X, 1 = Y, 2 = Z, each with a
// sign of +1 or -1. `front` is the direction a viewer of the front looks
// back along, as the tools define it.
struct AxisSystem {
  int up = 1, upSign = 1;
  int front = 2, frontSign = 1;
  int coord = 0, coordSign = 1;

  bool operator==(const AxisSystem&) const = default;
};
AxisSystem AxesOf(const Scene& scene);
// Declares the axes of the scene's data; the data stays as it is.
void SetAxes(Scene& scene, const AxisSystem& axes);
// Z up, front along -Y, X right: the system of right-handed Z-up tools.
inline constexpr AxisSystem kZUpRightHanded{2, 1, 1, -1, 0, 1};

// Conversions change the scene in place, as the tools do: the nodes at the
// top of the tree take the change into their transforms and animation, so
// that every world transform read afterwards is in the new units or axes.
// Meshes and other data are not touched; they follow their nodes.
void ConvertUnits(Scene& scene, double targetUnitScaleFactor);
// A target of the other handedness keeps its up and front axes and gets the
// side axis reversed, so that the scene is turned, never mirrored.
void ConvertAxes(Scene& scene, const AxisSystem& target);

}  // namespace KSVodoRoviv::fbx
