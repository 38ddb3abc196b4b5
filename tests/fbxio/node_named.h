#pragma once

#include <string_view>

#include "fbxio/scene.h"

namespace KSVodoRoviv::fbx::testing {

// The first node (Model) of this name, or null.
inline Object* NodeNamed(const Scene& scene, std::string_view name) {
  for (const auto& o : scene.objects()) {
    if (o->element == "Model" && o->name == name) return o.get();
  }
  return nullptr;
}

}  // namespace KSVodoRoviv::fbx::testing
