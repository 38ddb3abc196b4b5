/*
 * Loads the write settings of the model export and hands the names in force to its node context. A
 * blank path, a refused path or a file that does not open returns before settings or names are
 * touched. Past that point both are updated together, whether or not the file could be read.
 */
#include "export/fbx/fbx_model_export_state.h"

#include <fstream>

#include "motiondata/motion_data_state.h"
#include "platform/console.h"
#include "platform/paths.h"

namespace KSVodoRoviv {

namespace {

constexpr std::string_view kNoSettingsFile = "请输入正确的配置文件路径！";

void CopyNamesToContext(const WriteSettingsValues& values, UsedNodeContext& context) {
  context.bodyNodesName = values.bodyNodeNames;
  context.rightFingerNodesName = values.rightFingerNodeNames;
  context.leftFingerNodesName = values.leftFingerNodeNames;
  context.faceBlendShapeNodesName = values.faceBlendShapeNodeNames;
  context.faceBlendShapeChannelsName = values.faceBlendShapeChannelNames;
}

}  // namespace

bool LoadWriteMotionSettings(FbxModelExportState& state, const std::string& localPath,
                             std::string_view exportName) {
  if (IsBlank(localPath)) {
    platform::PrintLine(kNoSettingsFile);
    return false;
  }
  std::string path = TrimString(localPath);
  if (!EndsWithIgnoreCase(path, kJsonExtension)) path += kJsonExtension;
  const std::string refusal = platform::FilePathRefusal(path, platform::PathText::Local);
  if (!refusal.empty()) {
    platform::PrintError(exportName, refusal);
    return false;
  }
  if (!std::ifstream(path, std::ios::binary).is_open()) {
    platform::PrintLine(kNoSettingsFile);
    return false;
  }
  const bool ok = ReadWriteSettingsJson(state.settings, path);
  if (!ok) state.settings.ResetToDefaults();
  // Also runs after a failed read, so the context takes the default names and does not keep those
  // of the settings just reset.
  CopyNamesToContext(state.settings.active(), state.nodes);
  return ok;
}

}  // namespace KSVodoRoviv
