#pragma once

#include "export/bvh_export_state.h"
#include "export/export_run_state.h"
#include "export/fbx/fbx_import_state.h"
#include "export/fbx/fbx_model_export_state.h"
#include "export/fbx/skeleton_fbx_export_state.h"
#include "motiondata/motion_data_state.h"

namespace KSVodoRoviv {

// The process-wide objects of the offline library, built when it is loaded and
// destroyed in reverse order when it is unloaded. Only the exported functions
// reach them; workers get what they need as arguments.
struct LibraryState {
  MotionDataState motion;
  ExportRunState csvExport;  // ExportCSV and ExportCSVTitle
  BvhExportState bvhExport;
  SkeletonFbxExportState skeletonFbxExport;
  FbxModelExportState fbxModelExport;  // ExportFBXSkin, ExportFBXWithBS and the settings file
  FbxImportState fbxImport;            // the FBX listing and extraction calls
};

LibraryState& Library();

}  // namespace KSVodoRoviv
