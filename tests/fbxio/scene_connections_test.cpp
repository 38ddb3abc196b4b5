#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "fbxio/animation.h"
#include "fbxio/scene.h"
#include "fbxio/scene_nodes.h"

namespace KSVodoRoviv::fbx {
namespace {

using PropertyLinks = std::vector<std::pair<Object*, std::string>>;

Object* Found(const Scene& scene, ObjectId id) { return const_cast<Scene&>(scene).Find(id); }

// The answers of the queries, read off the whole connection list in order.
struct Scan {
  const Scene& scene;

  std::vector<Object*> Sources(ObjectId parent) const {
    std::vector<Object*> out;
    for (const Connection& c : scene.connections()) {
      if (c.parent != parent || !c.childProperty.empty() || !c.parentProperty.empty()) continue;
      if (Object* o = Found(scene, c.child)) out.push_back(o);
    }
    return out;
  }

  std::vector<Object*> Destinations(ObjectId child) const {
    std::vector<Object*> out;
    for (const Connection& c : scene.connections()) {
      if (c.child != child || c.kind != "OO") continue;
      if (Object* o = Found(scene, c.parent)) out.push_back(o);
    }
    return out;
  }

  PropertyLinks PropertyLinksOf(ObjectId id, bool asParent) const {
    PropertyLinks out;
    for (const Connection& c : scene.connections()) {
      if (c.kind != "OP" || (asParent ? c.parent : c.child) != id) continue;
      if (Object* o = Found(scene, asParent ? c.child : c.parent)) {
        out.emplace_back(o, c.parentProperty);
      }
    }
    return out;
  }

  Object* Parent(const Object& node) const {
    if (node.id == kRootNodeId) return nullptr;
    for (Object* o : Destinations(node.id)) {
      if (o->element == "Model") return o;
    }
    return nullptr;
  }

  std::vector<Object*> Children(const Object& node) const {
    std::vector<Object*> out;
    for (Object* o : Sources(node.id)) {
      if (o->element == "Model" && Parent(*o) == &node) out.push_back(o);
    }
    return out;
  }
};

void ExpectQueriesMatchScan(const Scene& scene) {
  const Scan scan{scene};
  std::vector<const Object*> all{&scene.RootNode()};
  for (const auto& o : scene.objects()) all.push_back(o.get());
  for (const Object* o : all) {
    ASSERT_EQ(scene.Sources(o->id), scan.Sources(o->id)) << o->name;
    ASSERT_EQ(scene.Destinations(o->id), scan.Destinations(o->id)) << o->name;
    ASSERT_EQ(scene.PropertySources(o->id), scan.PropertyLinksOf(o->id, true)) << o->name;
    ASSERT_EQ(scene.PropertyDestinations(o->id), scan.PropertyLinksOf(o->id, false)) << o->name;
    if (o->element != "Model") continue;
    ASSERT_EQ(scene.Parent(*o), scan.Parent(*o)) << o->name;
    ASSERT_EQ(scene.Children(*o), scan.Children(*o)) << o->name;
  }
}

// A node with a skeleton attribute and a rotation curve, as the skeleton
// export adds them: every step queries the connections it has just changed.
Object& AddJoint(Scene& scene, Object& parent, Object& layer, const std::string& name) {
  Object& node = CreateNode(scene, name);
  SetAttribute(scene, node, CreateSkeletonAttribute(scene, name, SkeletonType::LimbNode));
  SetNumberProperty(*AttributeOf(scene, node), "Size", 1.0);
  scene.AttachChild(parent, node);
  CurveOf(scene, node, "Lcl Rotation", "X", layer, true);
  return node;
}

// Appends, moves and removals in a random mix, through several foldings of
// recent connections into the sorted index and several rebuilds after
// removals: every query gives what a scan of the connection list gives.
TEST(FbxSceneConnections, QueriesFollowEveryChangeInConnectionOrder) {
  constexpr int kJoints = 400;
  constexpr int kCheckEvery = 50;
  Scene scene;
  Object& stack = CreateStack(scene, "Take");
  Object& layer = CreateLayer(scene, "Layer");
  AddLayer(scene, stack, layer);
  std::vector<Object*> nodes{&scene.RootNode()};
  std::mt19937 random(7);
  const auto any = [&] { return nodes[random() % nodes.size()]; };
  for (int j = 0; j < kJoints; ++j) {
    nodes.push_back(&AddJoint(scene, *any(), layer, "joint" + std::to_string(j)));
    if (j % 7 == 3) scene.AttachChild(*any(), *any());  // refused when it makes a cycle
    if (j % 11 == 5) {
      Object& node = *any();
      if (node.id != kRootNodeId) {
        SetAttribute(scene, node, CreateSkeletonAttribute(scene, "again", SkeletonType::Limb));
      }
    }
    if (j % 13 == 8) {
      const std::vector<Object*> curveNodes =
          scene.Sources(any()->id, "AnimationCurveNode", "Lcl Rotation");
      if (!curveNodes.empty()) scene.Release(curveNodes.front()->id);
    }
    if (j % kCheckEvery == kCheckEvery - 1) ExpectQueriesMatchScan(scene);
    if (::testing::Test::HasFatalFailure()) return;
  }
  ExpectQueriesMatchScan(scene);
}

// Sorting every connection anew after each change, as each step queries what
// it has changed, would make building a scene quadratic in its connections.
TEST(FbxSceneConnections, BuildingAScenePieceByPieceSortsRarely) {
  constexpr int kJoints = 2000;
  Scene scene;
  Object& stack = CreateStack(scene, "Take");
  Object& layer = CreateLayer(scene, "Layer");
  AddLayer(scene, stack, layer);
  Object* parent = &scene.RootNode();
  for (int j = 0; j < kJoints; ++j) {
    Object& node = AddJoint(scene, *parent, layer, "joint" + std::to_string(j));
    parent = j % 60 == 59 ? &scene.RootNode() : &node;  // chains of 60, like persons
  }
  ASSERT_GT(scene.connections().size(), static_cast<std::size_t>(4 * kJoints));
  const auto doublings = static_cast<std::size_t>(std::bit_width(scene.connections().size()));
  EXPECT_LE(scene.connectionIndexBuilds(), doublings);
}

}  // namespace
}  // namespace KSVodoRoviv::fbx
