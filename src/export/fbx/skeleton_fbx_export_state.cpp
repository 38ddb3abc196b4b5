/*
 * Fills the body and hand name tables with the default joint names at construction.
 */
#include "export/fbx/skeleton_fbx_export_state.h"

namespace KSVodoRoviv {

SkeletonFbxExportState::SkeletonFbxExportState()
    : bodyNames(DefaultBodyJointNames()),
      rightHandNames(DefaultHandJointNames(HandSide::Right)),
      leftHandNames(DefaultHandJointNames(HandSide::Left)) {}

}  // namespace KSVodoRoviv
