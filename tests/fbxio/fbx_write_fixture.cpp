// Writes the test skeleton scene, for outside readers:
//   fbx_write_fixture <out.fbx> binary|ascii
#include <cstdio>
#include <string>

#include "fbxio/skeleton_fixture.h"

// Builds the scene in memory and saves it, exiting with 2 on a wrong argument count and 1 when the
// save fails.
int main(int argc, char** argv) {
  using namespace KSVodoRoviv::fbx;
  if (argc != 3) {
    std::fprintf(stderr, "usage: fbx_write_fixture <out.fbx> binary|ascii\n");
    return 2;
  }
  const Scene scene = testing::SkeletonScene();
  std::string error;
  // The match is exact and case-sensitive: any other word, "ASCII" included, selects binary.
  const DocumentFormat format =
      std::string(argv[2]) == "ascii" ? DocumentFormat::Ascii : DocumentFormat::Binary;
  if (!scene.Save(argv[1], format, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return 0;
}
