#pragma once

#include <string>

#include "export/fbx/fbx_session.h"
#include "fbxio/scene.h"

// Loading files into the scene of a context and saving it. Paths are UTF-8.
//
// Everything a scene holds is read and written: meshes, materials, textures,
// blend shapes and animation alike, with the global settings. Files that are
// protected by a password cannot be read by this layer; they fail to load
// like damaged ones, and nothing is ever asked for on standard input.
namespace KSVodoRoviv {

// Reads an FBX file into `scene`, replacing what it held. A file that cannot
// be opened prints its reason on one line; a file that is no FBX file or is
// damaged gives false without a line. On failure the scene is unchanged.
bool LoadFbxScene(fbx::Scene& scene, const std::string& utf8Path);

// The same without any line, for files of the motion-information reader;
// the loaded scene must also pass the data checks (fbx_scene_check.h). A
// scene that fails them keeps what was read, and false is returned.
bool LoadFbxSceneWithPassword(fbx::Scene& scene, const std::string& utf8Path);

// The writers by index: 0 binary, 1 ASCII (fbxio/writers.h). Any other index
// chooses the first writer whose description says "ascii", else the native one.
fbx::DocumentFormat WriterFormat(int writerIndex);

// Writes the scene of a context with the chosen writer. False, with the
// reason in `reason` when given, without a context or when the file could not
// be written; an existing file is then left as it was.
bool SaveFbxScene(const FbxManager* manager, const fbx::Scene* scene, const std::string& utf8Path,
                  int writerIndex, std::string* reason = nullptr);

}  // namespace KSVodoRoviv
