#pragma once

#include <span>
#include <string>
#include <string_view>

#include "export/fbx/fbx_model_export_state.h"
#include "export/fbx/model_animation_keys.h"
#include "kinovar/kinovar.h"

// Takes keyed onto users' FBX models: person i's model file is loaded into
// one export scene below a node "Reference" of its own, with its meshes,
// skins, materials, textures and blend shapes as they are (its own animation
// stays behind), its skeleton and face channels are found (used_nodes.h),
// and the person's frames become constant keys on them. All persons go into
// one new file, which stands in the axes of the first model.
namespace KSVodoRoviv {

// Result codes of WriteMotionToModelFbx.
enum ModelFbxCode : int {
  kModelFbxFinished = 0,
  kModelFbxBusy = 1,
  kModelFbxCancelled = 2,
  kModelFbxNoSession = 11,
  kModelFbxNoModelScene = 12,
  kModelFbxModelNotLoaded = 14,  // also: no model path for the person
  kModelFbxNotWritten = 15,      // a person with frames but no usable frequency, or a failed save
};

inline constexpr std::string_view kModelStackName = "KESTOR_Animation_Stack";
inline constexpr std::string_view kModelLayerName = "KESTOR_Animation_Layer";
inline constexpr std::string_view kReferenceNodeName = "Reference";

// Exports the persons onto their models (UTF-8 paths; model i for person i)
// into a new file at a UTF-8 path that ends in ".fbx", through the writer of
// that index (fbx_scene_io.h). The records are read, never changed. Progress,
// the cancel test (once per frame) and the busy test go through state.run.
// A file is written only when everything succeeded; an existing file is left
// as it was otherwise. The reason of a failure goes into `reason` when given.
int WriteMotionToModelFbx(const std::string& utf8Path, std::span<const MotionData> persons,
                          std::span<const std::string> modelPaths, int writerFormat,
                          FbxModelExportState& state, std::string* reason = nullptr);

// Moves the content of a model scene below a new node "Reference" at the top
// of the export scene (fbx::MoveSceneContent) and returns that node.
fbx::Object& MergeModelScene(fbx::Scene& exportScene, fbx::Scene& modelScene);

// The initial root of the model found last: its Hips centred over the origin
// and raised so that the right toe stands at or above the floor, in the
// take's axes and metres. The origin without a Hips node.
Vec3 ModelInitialRoot(const UsedNodeContext& context);

// The pose of frame f of a person (take axes): absent parts keep the
// model's initial pose (the root at `initialRoot`), hands without a track
// follow the body's wrists. Orientations are normalised.
void GatherPose(const MotionData& person, int frame, const Vec3& initialRoot, ModelPose& pose);

}  // namespace KSVodoRoviv
