#pragma once

#include <string>

#include "fbxio/scene.h"

namespace KSVodoRoviv {

// The data checks made on a scene read from a stranger's file, beyond what
// loading already refuses (ids, cycles, damaged curves): the geometry of
// every mesh may index only what it holds, so that whoever reads the mesh
// later cannot be led outside its arrays. False, with a reason, otherwise.
bool CheckSceneData(const fbx::Scene& scene, std::string& reason);

}  // namespace KSVodoRoviv
