/*
 * Moves a scene's objects across by adopting them one at a time and then rebuilding their
 * connections from a map of old to new ids. The connection list and the top nodes are read while
 * `from` still holds its objects, because ReleaseAll takes them out.
 */
#include "fbxio/scene_merge.h"

#include <unordered_map>
#include <unordered_set>

namespace KSVodoRoviv::fbx {

namespace {

// The stacks and layers of a scene and the animation that hangs from them.
std::unordered_set<ObjectId> AnimationOf(const Scene& scene) {
  std::unordered_set<ObjectId> out;
  for (const auto& o : scene.objects()) {
    if (o->element == "AnimationStack" || o->element == "AnimationLayer") out.insert(o->id);
  }
  // The passes must run in this order: curve nodes are found through layers already in `out`, and
  // curves through curve nodes already in it. A curve node on no layer is not collected and moves
  // with the content.
  for (const auto& o : scene.objects()) {
    if (o->element != "AnimationCurveNode") continue;
    for (const Object* layer : scene.Destinations(o->id, "AnimationLayer")) {
      if (out.count(layer->id) != 0) out.insert(o->id);
    }
  }
  for (const auto& o : scene.objects()) {
    if (o->element != "AnimationCurve") continue;
    for (const auto& [node, property] : scene.PropertyDestinations(o->id)) {
      if (out.count(node->id) != 0) out.insert(o->id);
    }
  }
  return out;
}

}  // namespace

void MoveSceneContent(Scene& from, Scene& to, Object& under) {
  const std::unordered_set<ObjectId> staying = AnimationOf(from);
  std::unordered_set<ObjectId> topNodes;
  for (const Object* node : from.Children(from.RootNode())) topNodes.insert(node->id);
  const std::vector<Connection> connections = from.connections();
  to.MergeTemplates(from);

  std::unordered_map<ObjectId, ObjectId> newIds;
  for (std::unique_ptr<Object>& object : from.ReleaseAll()) {
    if (staying.count(object->id) != 0) continue;
    const ObjectId old = object->id;
    newIds[old] = to.Adopt(std::move(object)).id;
  }
  for (const Connection& c : connections) {
    const auto child = newIds.find(c.child);
    // Objects that stay have no entry in the map, so a connection with one at either end is
    // dropped.
    if (child == newIds.end()) continue;
    Connection moved = c;
    moved.child = child->second;
    if (c.parent == kRootNodeId) {
      moved.parent = topNodes.count(c.child) != 0 ? under.id : kRootNodeId;
    } else {
      const auto parent = newIds.find(c.parent);
      if (parent == newIds.end()) continue;
      moved.parent = parent->second;
    }
    to.AddConnection(std::move(moved));
  }
  Scene empty;
  from = std::move(empty);
}

}  // namespace KSVodoRoviv::fbx
