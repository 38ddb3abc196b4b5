/*
 * Loads an FBX file for import, lists its stacks and models by name, selects one of each and
 * measures the selected stack's time span. Listing and counting both take the kind's claim, drop
 * the previous file, load the new one and search it for models. Listing then builds the name maps,
 * and SelectFbxMotion must come after them because it looks names up there. ReadStackTiming in
 * turn depends on that selection and on the models found. The shared state holds raw pointers into
 * the scene, so they are dropped before the manager that owns it.
 */
#include "export/fbx/fbx_import_state.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <sstream>

#include "export/fbx/fbx_scene_io.h"
#include "export/fbx/node_matching.h"
#include "fbxio/animation.h"
#include "fbxio/fbx_time.h"
#include "fbxio/scene_nodes.h"
#include "fbxio/scene_settings.h"
#include "platform/console.h"

namespace KSVodoRoviv {

namespace {

constexpr std::string_view kHipKeyword = "hip";
constexpr char kListSeparator = ';';
// Larger than the start of an ordinary curve, so the first curve found replaces it; when none is,
// start stays above end and ReadStackTiming turns the span into 0 to 0.
constexpr std::int64_t kNoStart = std::numeric_limits<std::int32_t>::max();

// The lists and maps refer to the scene about to be replaced.
void ForgetScene(FbxImportState& state) {
  state.stacks.clear();
  state.stacksByName.clear();
  state.models.clear();
  state.modelsByName.clear();
  state.currentStack = nullptr;
  state.currentModel = nullptr;
  state.nodes.usedNodes.fill(nullptr);
  state.nodes.faceLinks.clear();
  state.nodes.scene = nullptr;
}

// The models: the FBX parent of every skeleton node whose name holds "hip",
// in breadth-first order; the search does not go below such a node.
std::vector<fbx::Object*> FindModels(const fbx::Scene& scene) {
  std::vector<fbx::Object*> models;
  std::deque<const fbx::Object*> queue{&scene.RootNode()};
  while (!queue.empty()) {
    const fbx::Object* node = queue.front();
    queue.pop_front();
    // A match is not descended into, so a hip joint below another hip joint adds no second model.
    // A match without a parent adds none either.
    if (fbx::IsSkeleton(fbx::AttributeOf(scene, *node)) &&
        LowerCased(node->name).find(kHipKeyword) != std::string::npos) {
      if (fbx::Object* parent = scene.Parent(*node)) models.push_back(parent);
      continue;
    }
    for (fbx::Object* child : scene.Children(*node)) queue.push_back(child);
  }
  return models;
}

// Listed names of objects in order, each added to the map (the first of two
// equal listed names keeps it), joined into one text.
std::string ListObjects(const std::vector<fbx::Object*>& objects,
                        std::map<std::string, fbx::Object*>& byName) {
  std::map<std::string, int> seen;
  std::string text;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // The count before the increment is the repeat number: two objects named Take become Take and
    // Take(1). If a third is really named Take(1), it is listed under the same text but the map
    // keeps the earlier object.
    const std::string listed = ListedName(objects[i]->name, seen[objects[i]->name]++);
    byName.emplace(listed, objects[i]);
    if (i > 0) text += kListSeparator;
    text += listed;
  }
  return text;
}

std::uint32_t TextLength(const std::string& text) {
  return static_cast<std::uint32_t>(
      std::min<std::size_t>(text.size(), std::numeric_limits<std::uint32_t>::max()));
}

// Widens the span by a curve's first and last key frame.
void Widen(const fbx::Object* curve, double framesPerSecond, StackTiming& timing) {
  if (curve == nullptr) return;
  const auto span = fbx::KeySpan(*curve);
  if (!span) return;
  // Starting from kNoStart and 0, keys over frames 5 to 40 give 5 to 40, and a second curve over 0
  // to 30 widens that to 0 to 40.
  timing.start = std::min(timing.start, fbx::TicksToFrame(span->first, framesPerSecond));
  timing.end = std::max(timing.end, fbx::TicksToFrame(span->second, framesPerSecond));
}

// Slots whose curves make the span: every body slot, and hand slots 1..19
// (slot 0 of a hand is the body's wrist).
bool SpansTime(int slot) { return slot != kRightHandFirstSlot && slot != kLeftHandFirstSlot; }

// Loads the file and lists it; the claim is the caller's.
int ListMotionInfo(FbxImportState& state, const std::string& utf8Path, char** stackText,
                   std::uint32_t* stackTextLength, std::int32_t* stackCount, char** modelText,
                   std::uint32_t* modelTextLength, std::uint32_t* modelCount) {
  // A load that fails from here on leaves no file loaded, as the previous one is already gone.
  ForgetLoadedFile(state);
  if (!CreateInfoFbxSession(state.manager, state.scene)) return kImportNotLoaded;
  if (!LoadFbxSceneWithPassword(*state.scene, utf8Path)) return kImportNotLoaded;
  state.stackListText.clear();
  state.modelListText.clear();

  state.stacks = fbx::Stacks(*state.scene);
  *stackCount = static_cast<std::int32_t>(
      std::min<std::size_t>(state.stacks.size(), std::numeric_limits<std::int32_t>::max()));
  if (state.stacks.empty()) return kImportNoStack;
  state.stackListText = ListObjects(state.stacks, state.stacksByName);
  *stackText = state.stackListText.data();
  *stackTextLength = TextLength(state.stackListText);

  state.models = FindModels(*state.scene);
  *modelCount = static_cast<std::uint32_t>(
      std::min<std::size_t>(state.models.size(), std::numeric_limits<std::uint32_t>::max()));
  if (state.models.empty()) return kImportNoModel;
  state.modelListText = ListObjects(state.models, state.modelsByName);
  *modelText = state.modelListText.data();
  *modelTextLength = TextLength(state.modelListText);

  // The plain names find the first entries, since ListedName adds no suffix to a name's first
  // occurrence and the map keeps the first of equals.
  SelectFbxMotion(state, state.stacks.front()->name, state.models.front()->name);
  const StackTiming timing = ReadStackTiming(state);
  // Both ends count as frames: 10 to 11 is two frames and passes, 10 to 10 is one and is refused.
  if (timing.end - timing.start < 1) return kImportNoFrames;
  return kImportDone;
}

}  // namespace

void ForgetLoadedFile(FbxImportState& state) {
  ForgetScene(state);
  state.scene = nullptr;
  state.manager.reset();
}

std::string ListedName(const std::string& fbxName, int repeat) {
  if (repeat < 1) return fbxName;
  return fbxName + "(" + std::to_string(repeat) + ")";
}

int ReadFbxMotionInfo(FbxImportState& state, const std::string& utf8Path, char** stackText,
                      std::uint32_t* stackTextLength, std::int32_t* stackCount, char** modelText,
                      std::uint32_t* modelTextLength, std::uint32_t* modelCount) {
  // Declared before the body runs, so the claim outlives RunClaimedImport and a failure stage is
  // published before another operation can claim the kind.
  ExportClaim claim(state.run, /*report=*/false);
  if (!claim.claimed()) return kImportBusy;
  return RunClaimedImport(state.run, [&]() -> int {
    return ListMotionInfo(state, utf8Path, stackText, stackTextLength, stackCount, modelText,
                          modelTextLength, modelCount);
  });
}

void SelectFbxMotion(FbxImportState& state, std::string_view stackName,
                     std::string_view modelName) {
  const auto find = [](const std::map<std::string, fbx::Object*>& byName, std::string_view name) {
    const auto it = byName.find(std::string(name));
    return it != byName.end() ? it->second : nullptr;
  };
  // A name not listed clears that selection, and a null stack is passed on to the scene as well.
  state.currentStack = find(state.stacksByName, stackName);
  state.currentModel = find(state.modelsByName, modelName);
  if (state.scene != nullptr) fbx::SetCurrentStack(*state.scene, state.currentStack);
}

int CountFbxModels(FbxImportState& state, std::int32_t* count, const std::string& utf8Path) {
  ExportClaim claim(state.run, /*report=*/false);
  if (!claim.claimed()) return kImportBusy;
  const int code = RunClaimedImport(state.run, [&]() -> int {
    ForgetLoadedFile(state);
    if (!CreateFbxSession(state.manager, state.scene)) return kImportNotLoaded;
    if (!LoadFbxScene(*state.scene, utf8Path)) return kImportNotLoaded;
    state.models = FindModels(*state.scene);
    return kImportDone;
  });
  // A failure leaves count unwritten. A file without models counts as done with 0, where the
  // listing returns kImportNoModel.
  if (code != kImportDone) return code;
  *count = static_cast<std::int32_t>(
      std::min<std::size_t>(state.models.size(), std::numeric_limits<std::int32_t>::max()));
  // The claim is still held, so the scene these pointers refer to cannot be replaced by another
  // claimed operation meanwhile.
  for (const fbx::Object* model : state.models) {
    std::ostringstream address;
    address << static_cast<const void*>(model);
    platform::PrintLine(address.str());
  }
  return kImportDone;
}

StackTiming ReadStackTiming(FbxImportState& state) {
  StackTiming timing;
  timing.start = kNoStart;
  timing.end = 0;
  if (state.scene == nullptr) {
    timing.start = 0;
    return timing;
  }
  fbx::Scene& scene = *state.scene;
  timing.timeMode = fbx::TimeModeOf(scene);
  timing.framesPerSecond = fbx::SceneFrameRate(scene);
  // Capped before the cast, because converting a double beyond the int range is undefined.
  timing.rate = static_cast<int>(
      std::min(timing.framesPerSecond, double{std::numeric_limits<std::int32_t>::max()}));
  const std::vector<fbx::Object*> layers = state.currentStack != nullptr
                                               ? fbx::Layers(scene, *state.currentStack)
                                               : std::vector<fbx::Object*>{};
  // Keys on further layers do not widen the span.
  const fbx::Object* layer = layers.empty() ? nullptr : layers.front();
  for (fbx::Object* model : state.models) {
    // Runs even without a layer, so the node context is refilled whether or not a stack is
    // selected; the last model in the list is the last one it is filled for.
    GetUsedNodes(state.nodes, scene, model);
    if (layer == nullptr) continue;
    for (int slot = 0; slot < kUsedSlotCount; ++slot) {
      const fbx::Object* node = state.nodes.usedNodes[slot];
      if (node == nullptr || !SpansTime(slot)) continue;
      for (const std::string_view property : {"Lcl Rotation", "Lcl Translation"}) {
        Widen(fbx::FindCurve(scene, *node, property, "X", *layer), timing.framesPerSecond, timing);
      }
    }
    for (const FaceGeometryLinks& mesh : state.nodes.faceLinks) {
      const std::vector<fbx::Object*> shapes = fbx::BlendShapesOf(scene, *mesh.geometry);
      for (const FaceChannelLink& link : mesh.links) {
        const fbx::Object* channel = FaceChannelObject(scene, shapes, link);
        if (channel == nullptr) continue;
        Widen(fbx::FindCurve(scene, *channel, kChannelWeightProperty, "", *layer),
              timing.framesPerSecond, timing);
      }
    }
  }
  // Frame numbers are i32 for the caller.
  timing.start =
      std::clamp<std::int64_t>(timing.start, std::numeric_limits<std::int32_t>::min(), kNoStart);
  timing.end =
      std::clamp<std::int64_t>(timing.end, std::numeric_limits<std::int32_t>::min(), kNoStart);
  if (timing.start > timing.end) timing.start = timing.end = 0;
  return timing;
}

}  // namespace KSVodoRoviv
