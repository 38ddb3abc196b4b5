#pragma once

#include "export/fbx/fbx_import_state.h"
#include "kinovar/kinovar.h"

// The animation of one stack of the loaded file as motion records, one per
// listed model, in the system's axes (x right, y forward, z up) and metres:
// forward kinematics on a record's reference positions and quaternions
// gives the file's joint positions.
//
// Per frame a record gets each slot's world rotation relative to the
// unanimated pose, the Hips' world position, and the face channels' weights
// as their curves hold them. The reference skeleton is the unanimated pose;
// where the Hips' own translation is zero (the animation alone places them)
// it is moved to where the Hips stand at time 0. Every other frame field
// stays zero.
namespace KSVodoRoviv {

// Extractions refuse spans longer than this, all models together.
inline constexpr long long kMaxExtractedFrames = 2000000;

// The stack chosen by the listing and selection. `records` holds one record
// per listed model. Leaves the report flag alone.
int ExtractFbxMotion(FbxImportState& state, MotionData* records);

// The only stack of the file loaded by the model count (or the listing).
int ExtractFbxMotionOfModel(FbxImportState& state, MotionData* records);

// The reference positions of one record from the state's node context after
// a discovery; also kept in state.referencePositions.
void InitialPoseToMotionData(FbxImportState& state, MotionData& record);

}  // namespace KSVodoRoviv
