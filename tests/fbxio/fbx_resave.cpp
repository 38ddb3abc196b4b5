// Loads an FBX scene and writes it again, in the binary or the ASCII form:
//   fbx_resave <in.fbx> <out.fbx> binary|ascii
// The outside-reader checks compare what other programs see in both files.
#include <cstdio>
#include <string>

#include "fbxio/scene.h"

int main(int argc, char** argv) {
  using namespace KSVodoRoviv::fbx;
  if (argc != 4) {
    std::fprintf(stderr, "usage: fbx_resave <in.fbx> <out.fbx> binary|ascii\n");
    return 2;
  }
  Scene scene;
  std::string error;
  if (!Scene::Load(argv[1], scene, error)) {
    std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
    return 1;
  }
  const DocumentFormat format =
      std::string(argv[3]) == "ascii" ? DocumentFormat::Ascii : DocumentFormat::Binary;
  if (!scene.Save(argv[2], format, error)) {
    std::fprintf(stderr, "%s: %s\n", argv[2], error.c_str());
    return 1;
  }
  return 0;
}
