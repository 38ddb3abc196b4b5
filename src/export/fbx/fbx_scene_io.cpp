/*
 * Loads FBX files into a scene and saves a scene in the format of a chosen writer. Both loaders go
 * through ReadScene and differ in what follows: one prints why a file could not be opened, the
 * other stays silent and also runs CheckSceneData. SaveFbxScene lets WriterFormat turn the index
 * into a format.
 */
#include "export/fbx/fbx_scene_io.h"

#include "export/fbx/fbx_scene_check.h"
#include "fbxio/writers.h"
#include "platform/console.h"

namespace KSVodoRoviv {

namespace {

constexpr std::string_view kAsciiWriterMark = "ascii";  // compared case-sensitively

// `opened` tells a file that could not be read from one whose content was refused.
bool ReadScene(const std::string& utf8Path, fbx::Scene& out, bool& opened, std::string& reason) {
  opened = false;
  return fbx::Scene::Load(utf8Path, out, reason, {}, &opened);
}

}  // namespace

bool LoadFbxScene(fbx::Scene& scene, const std::string& utf8Path) {
  bool opened = false;
  std::string reason;
  if (!ReadScene(utf8Path, scene, opened, reason)) {
    if (!opened) platform::PrintLine(reason);
    return false;
  }
  return true;
}

bool LoadFbxSceneWithPassword(fbx::Scene& scene, const std::string& utf8Path) {
  bool opened = false;
  std::string reason;
  // The data check runs only on a scene that loaded; the reason is dropped in either case.
  return ReadScene(utf8Path, scene, opened, reason) && CheckSceneData(scene, reason);
}

fbx::DocumentFormat WriterFormat(int writerIndex) {
  const int count = static_cast<int>(fbx::kWriters.size());
  if (writerIndex >= 0 && writerIndex < count) return fbx::kWriters[writerIndex].format;
  // Every writer of the table writes FBX; the first that says "ascii" wins.
  for (const fbx::WriterInfo& writer : fbx::kWriters) {
    if (writer.description.find(kAsciiWriterMark) != std::string_view::npos) return writer.format;
  }
  // Reached when the index lies outside the table and no description holds the lower-case word.
  return fbx::kWriters[fbx::kNativeWriter].format;
}

bool SaveFbxScene(const FbxManager* manager, const fbx::Scene* scene, const std::string& utf8Path,
                  int writerIndex, std::string* reason) {
  std::string error;
  bool saved = false;
  if (manager == nullptr || scene == nullptr) {
    error = "there is no scene to save";
  } else {
    saved = scene->Save(utf8Path, WriterFormat(writerIndex), error);
  }
  // On success the caller's string is left as it was.
  if (!saved && reason != nullptr) *reason = error;
  return saved;
}

}  // namespace KSVodoRoviv
