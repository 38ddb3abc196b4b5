#pragma once

#include <span>
#include <string>
#include <string_view>

#include "export/fbx/skeleton_fbx_export_state.h"
#include "kinovar/kinovar.h"

// Skeleton-only FBX files: per person a reference root, a limb-node skeleton
// of the 23 body joints and 19 joints of each hand laid out from the person's
// reference positions, a rest pose and one constant key per frame on every
// channel, all in one animation stack and layer.
//
// Axes and units of the file: centimetres, y up; a position (x, y, z) in
// metres of a take becomes (-100x, 100z, 100y), a quaternion (w, x, y, z)
// becomes (w, -x, z, y).
namespace KSVodoRoviv {

// Result codes of WriteSkeletonFbx.
enum SkeletonFbxCode : int {
  kSkeletonFbxFinished = 0,
  kSkeletonFbxBusyOrCancelled = 2,
  kSkeletonFbxNoSession = 11,
  kSkeletonFbxSkeletonFailed = 13,  // a node could not join the tree
  kSkeletonFbxNotWritten = 15,      // the file could not be written; an old one stays as it was
};

inline constexpr std::string_view kSkeletonStackName = "KESTOR_Animation_Stack";
inline constexpr std::string_view kSkeletonLayerName = "KESTOR_Animation_Layer";
inline constexpr std::string_view kReferenceRootName = "KESTOR_Reference";

// Exports the takes of the persons to a new file at a UTF-8 path that ends in
// ".fbx", through the writer of that index (fbx_scene_io.h). The records are
// read, never changed. Progress, the cancel test (once per person) and the
// busy test go through state.run. When the file cannot be written, the
// reason goes into `saveReason` when given.
int WriteSkeletonFbx(const std::string& utf8Path, std::span<const MotionData> persons,
                     int writerFormat, SkeletonFbxExportState& state,
                     std::string* saveReason = nullptr);

// The name of person i's reference root: "KESTOR_Reference", then "(i)" for
// every person after the first.
std::string ReferenceRootName(int person);

// The steps of one person, used by WriteSkeletonFbx and open to tests.
// A fraction span is what a step publishes its progress across.
struct FractionSpan {
  float from = 0.0f;
  float to = 0.0f;
};

// Builds the person's nodes into state.scene and the node tables; false when
// a node fails to join its parent.
bool CreateSkeletonNodes(SkeletonFbxExportState& state, const MotionData& person,
                         std::string_view referenceRootName);
// The rest pose of the nodes just built, named after the reference root.
void AddRestPose(SkeletonFbxExportState& state, std::string_view referenceRootName);
// Fills state.frames: the rest record, then frames first .. last.
void ComputeSkeletonFrames(SkeletonFbxExportState& state, const MotionData& person, int first,
                           int last, FractionSpan span);
// Keys the curves of the nodes from state.frames, at the key times of the
// person's frequency (KeyRate).
void WriteSkeletonKeys(SkeletonFbxExportState& state, double frequency, FractionSpan span);

// Frames per second at which a person's keys lie: its time mode's rate, or its
// own frequency when that is more than 1% away from the mode's rate.
double KeyRate(double frequency);

}  // namespace KSVodoRoviv
