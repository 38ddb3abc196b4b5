#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "export/export_run_state.h"
#include "export/fbx/fbx_session.h"
#include "export/fbx/used_nodes.h"
#include "fbxio/scene.h"

// The FBX import: one loaded file of another tool, its animation stacks and
// the characters (models) in it, and the stack chosen for extraction. Only
// the run state is touched by another thread; everything else belongs to
// the one import operation that holds the kind's claim.
namespace KSVodoRoviv {

// Result codes of the import's workers; every code but kImportDone comes
// with stage 3.
enum FbxImportCode : int {
  kImportDone = 0,
  kImportBusy = 1,
  kImportCancelled = 2,
  kImportNotLoaded = 14,  // no context could be made, or the file could not be read
  kImportNoStack = 41,    // no animation stack (or none selected)
  kImportNoFrames = 43,   // fewer than two frames, or more frames than an extraction takes
  kImportNoModel = 44,
  kImportSeveralStacks = 45,
};

// The extraction turns its scene z up with the front along -y, so a model
// that faced the front faces -y there: right is -x, forward -y, up z. These
// are the import's axes wherever a model's pose does not tell them.
inline constexpr AxisCodes kImportSceneAxes = {-1, -2, 3};

struct FbxImportState {
  FbxImportState() { nodes.fallbackAxisCodes = kImportSceneAxes; }
  FbxImportState(const FbxImportState&) = delete;
  FbxImportState& operator=(const FbxImportState&) = delete;

  std::unique_ptr<FbxManager> manager;
  fbx::Scene* scene = nullptr;  // owned by the manager
  ExportRunState run;
  // The last reference skeleton an extraction made (metres, the system's
  // axes): body slots 0-22, right hand 23-42, left hand 43-62.
  double referencePositions[kUsedSlotCount][3] = {};
  fbx::Object* currentStack = nullptr;  // null: none selected
  std::vector<fbx::Object*> stacks;     // in the scene's order
  std::string stackListText;            // listed names joined by ';'
  std::map<std::string, fbx::Object*> stacksByName;
  fbx::Object* currentModel = nullptr;  // selected by name; the extraction takes every model
  std::vector<fbx::Object*> models;     // in search order
  std::string modelListText;
  std::map<std::string, fbx::Object*> modelsByName;
  UsedNodeContext nodes;
};

// The time span of the current stack over the curves of every model's
// used nodes and face channels, in frames of the scene's time mode.
struct StackTiming {
  std::int64_t start = 0;
  std::int64_t end = 0;
  int rate = 0;                  // frames a second, truncated towards zero (29.97 gives 29)
  double framesPerSecond = 0.0;  // the time mode's own rate, for frame times
  int timeMode = 0;
};

// Loads a file (UTF-8 path, ".fbx" already appended) in place of the last
// one, and lists its stacks and models. The list texts stay the state's and
// are valid until the next call. Outputs are written as far as the listing
// got (a model count of 0 with code 44; nothing of the models with 41).
int ReadFbxMotionInfo(FbxImportState& state, const std::string& utf8Path, char** stackText,
                      std::uint32_t* stackTextLength, std::int32_t* stackCount, char** modelText,
                      std::uint32_t* modelTextLength, std::uint32_t* modelCount);

// Selects the stack and model listed under these names (none where no entry
// has the name). Takes no claim of its own: the caller holds the kind's.
void SelectFbxMotion(FbxImportState& state, std::string_view stackName, std::string_view modelName);

// Loads a file in place of the last one and counts its models; the stack
// list stays empty.
int CountFbxModels(FbxImportState& state, std::int32_t* count, const std::string& utf8Path);

// Drops the loaded file with its context, lists and selection.
void ForgetLoadedFile(FbxImportState& state);

// Frames of the current stack (0 .. 0 when no curve is found).
StackTiming ReadStackTiming(FbxImportState& state);

// Runs the body of a claimed import operation: a code other than
// kImportDone, and an exception (passed on to the export, which reports it),
// end with stage 3 at the fraction reached.
template <typename Body>
int RunClaimedImport(ExportRunState& run, Body&& body) {
  const auto fail = [&run] { run.PublishStage(ExportStage::Failed); };
  try {
    const int code = body();
    if (code != kImportDone) fail();
    return code;
  } catch (...) {
    fail();
    throw;
  }
}

// How a listed name is made: the FBX name, then "(n)" for the n-th repeat.
std::string ListedName(const std::string& fbxName, int repeat);

}  // namespace KSVodoRoviv
