#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "export/export_run_state.h"
#include "export/fbx/fbx_session.h"
#include "export/fbx/used_nodes.h"
#include "export/fbx/write_settings.h"
#include "fbxio/scene.h"
#include "math/vec3.h"

namespace KSVodoRoviv {

// Everything the model export works with; one process-wide object, used by
// one export (or settings load) at a time. Only the run state is touched by
// another thread.
struct FbxModelExportState {
  FbxModelExportState() = default;
  FbxModelExportState(const FbxModelExportState&) = delete;
  FbxModelExportState& operator=(const FbxModelExportState&) = delete;

  // Refilled for every person; its name tables are the settings' names.
  UsedNodeContext nodes;
  // The context of the export running; none between exports.
  std::unique_ptr<FbxManager> manager;
  fbx::Scene* scene = nullptr;  // owned by the manager
  // The Hips of the current person's model in its initial pose, centred over
  // the origin and standing on the floor: the take's axes, metres.
  Vec3 modelInitialRoot;
  // Building it may write the settings template beside the host program.
  FbxWriteSettings settings;
  ExportRunState run;
};

// Loads a settings file named in the system code page ("" and blanks
// refused, ".json" appended when missing). A path under which a folder or a
// FIFO stands is refused with one error line under exportName, the settings
// as they were. A file that cannot be read as settings resets the settings
// to the defaults. Either way the names in force go into the export's node
// context.
bool LoadWriteMotionSettings(FbxModelExportState& state, const std::string& localPath,
                             std::string_view exportName);

}  // namespace KSVodoRoviv
