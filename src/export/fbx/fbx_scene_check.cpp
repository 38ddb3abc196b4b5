/*
 * Refuses a loaded FBX scene whose mesh indices point outside the arrays they refer to.
 * CheckSceneData walks the scene's objects and hands each Geometry of subclass Mesh to CheckMesh,
 * which counts the vertices first, then tests the polygon indices against that count and the layer
 * index arrays against their direct arrays. The scene is not changed. Helpers pass false and a
 * reason upward, so the first fault ends the walk.
 */
#include "export/fbx/fbx_scene_check.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace KSVodoRoviv {

namespace {

// Positions lie flat as x, y, z, so 24 numbers make 8 vertices.
constexpr int kPositionComponents = 3;

// A layer element's direct array, its index array and the numbers that make
// one element of the direct array.
struct LayerArrays {
  std::string_view element;
  std::string_view direct;
  std::string_view index;
  int components;
};

constexpr std::array<LayerArrays, 5> kLayerArrays = {{
    {"LayerElementNormal", "Normals", "NormalsIndex", 3},
    {"LayerElementBinormal", "Binormals", "BinormalsIndex", 3},
    {"LayerElementTangent", "Tangents", "TangentsIndex", 3},
    {"LayerElementUV", "UV", "UVIndex", 2},
    {"LayerElementColor", "Colors", "ColorIndex", 4},
}};

// Child records of an object or of a record.
const fbx::Node* RecordOf(const fbx::Object& parent, std::string_view name) {
  return parent.Record(name);
}
const fbx::Node* RecordOf(const fbx::Node& parent, std::string_view name) {
  return parent.Child(name);
}

// The elements of a child record's first value, read as numbers; an absent
// record reads as empty.
template <typename Parent>
bool ArrayOf(const Parent& parent, std::string_view name, std::vector<std::int64_t>& out,
             std::string& reason) {
  // CheckLayerElements reuses one vector, so without this an absent index array would leave the
  // previous layer's indices to be tested.
  out.clear();
  const fbx::Node* record = RecordOf(parent, name);
  if (record == nullptr) return true;
  return record->First().ReadInt64s(out, &reason);
}

template <typename Parent>
bool ElementCount(const Parent& parent, std::string_view name, int components, std::size_t& count,
                  std::string& reason) {
  count = 0;
  const fbx::Node* record = RecordOf(parent, name);
  if (record == nullptr) return true;
  const std::size_t size = record->First().ArraySize();
  // Ten numbers at 3 components leave one over and are refused; 12 give a count of 4.
  if (size % static_cast<std::size_t>(components) != 0) {
    reason = std::string(name) + " does not hold whole elements";
    return false;
  }
  count = size / static_cast<std::size_t>(components);
  return true;
}

// Polygon vertex indices: a negative index ~v closes a polygon at vertex v.
bool CheckPolygons(const fbx::Object& mesh, std::size_t vertexCount, std::string& reason) {
  std::vector<std::int64_t> indices;
  if (!ArrayOf(mesh, "PolygonVertexIndex", indices, reason)) return false;
  for (const std::int64_t i : indices) {
    // ~ turns -1 into vertex 0 and -4 into vertex 3. Unlike negation it cannot overflow, and its
    // result is never negative, which the unsigned cast below relies on.
    const std::int64_t vertex = i < 0 ? ~i : i;
    if (static_cast<std::uint64_t>(vertex) >= vertexCount) {
      reason =
          "a polygon names vertex " + std::to_string(vertex) + " of " + std::to_string(vertexCount);
      return false;
    }
  }
  // 0, 1, 2, -4 is one closed quad, while 0, 1, 2 alone has no end mark. An empty list passes.
  if (!indices.empty() && indices.back() >= 0) {
    reason = "the last polygon is not closed";
    return false;
  }
  return true;
}

// Index arrays may name an element of their direct array, or -1 for none.
bool CheckLayerElements(const fbx::Object& mesh, std::string& reason) {
  std::vector<std::int64_t> indices;
  for (const fbx::Node& child : mesh.records) {
    for (const LayerArrays& layer : kLayerArrays) {
      if (child.name != layer.element) continue;
      std::size_t count = 0;
      if (!ElementCount(child, layer.direct, layer.components, count, reason)) return false;
      if (!ArrayOf(child, layer.index, indices, reason)) return false;
      for (const std::int64_t i : indices) {
        // The sign is tested before the cast, which would turn -1 into a huge number. With a count
        // of 4, -1 to 3 pass and -2 and 4 fail; an absent direct array counts 0, so only -1
        // passes.
        if (i < -1 || (i >= 0 && static_cast<std::uint64_t>(i) >= count)) {
          reason = std::string(layer.index) + " names element " + std::to_string(i) + " of " +
                   std::to_string(count);
          return false;
        }
      }
    }
  }
  return true;
}

bool CheckMesh(const fbx::Object& mesh, std::string& reason) {
  std::size_t vertexCount = 0;
  if (!ElementCount(mesh, "Vertices", kPositionComponents, vertexCount, reason)) return false;
  return CheckPolygons(mesh, vertexCount, reason) && CheckLayerElements(mesh, reason);
}

}  // namespace

bool CheckSceneData(const fbx::Scene& scene, std::string& reason) {
  for (const auto& object : scene.objects()) {
    if (object->element != "Geometry" || object->subclass != "Mesh") continue;
    if (!CheckMesh(*object, reason)) {
      reason = "mesh \"" + object->name + "\": " + reason;
      return false;
    }
  }
  return true;
}

}  // namespace KSVodoRoviv
