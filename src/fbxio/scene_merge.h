#pragma once

#include "fbxio/scene.h"

namespace KSVodoRoviv::fbx {

// Moves the content of `from` into `to`: the nodes at the top of `from` go
// under `under` (a node of `to`), and every other object goes with them,
// meshes, skins, materials, textures and poses alike. The animation of
// `from` stays behind (its stacks and layers, and the curve nodes and curves
// that belong to them), and so do its global settings. Objects whose ids `to`
// already uses get new ones. `from` is left empty.
void MoveSceneContent(Scene& from, Scene& to, Object& under);

}  // namespace KSVodoRoviv::fbx
