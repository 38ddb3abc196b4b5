// libFuzzer target: any bytes are loaded as an FBX file, evaluated and written
// again. Nothing may crash, hang, leak or produce non-finite transforms.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "fbxio/animation.h"
#include "fbxio/document_io.h"
#include "fbxio/scene.h"
#include "fbxio/scene_nodes.h"
#include "fbxio/scene_settings.h"
#include "fbxio/transform.h"

namespace {

using namespace KSVodoRoviv::fbx;

void CheckFinite(const Affine& a) {
  for (const auto& row : a.linear.m) {
    for (const double v : row) {
      if (!std::isfinite(v)) std::abort();
    }
  }
  // One test covers three values, because a NaN or an infinity survives the additions, and
  // opposite infinities add up to NaN.
  if (!std::isfinite(a.translation.x + a.translation.y + a.translation.z)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SceneLimits limits;
  // Both caps, 16,777,216 bytes and 65,536 keys, must be set before the two loading steps that
  // take them, so that a tiny input declaring huge arrays cannot exhaust memory.
  limits.document.maxArrayBytes = std::size_t{1} << 24;
  limits.maxCurveKeys = 1u << 16;
  Document doc;
  std::string error;
  if (!ReadDocument(std::span<const std::uint8_t>(data, size), doc, error, limits.document)) {
    // Refusing malformed bytes is a normal outcome, but it must come with a reason; an empty
    // message aborts and so counts as a finding.
    if (error.empty()) std::abort();
    return 0;
  }
  Scene scene;
  if (!Scene::FromDocument(doc, scene, error, limits)) {
    if (error.empty()) std::abort();
    return 0;
  }
  // Evaluating a node walks its ancestors: a bounded number of nodes keeps a
  // deep chain linear.
  constexpr int kEvaluatedModels = 64;
  const Object* stack = CurrentStack(scene);
  int evaluated = 0;
  for (const auto& object : scene.objects()) {
    if (object->element == "Model" && evaluated < kEvaluatedModels) {
      ++evaluated;
      for (const std::int64_t ticks : {std::int64_t{0}, std::int64_t{1924423250}}) {
        // The animated result is dropped: this call only exercises the evaluation, and finiteness
        // is tested further down on unanimated transforms.
        const Affine world = GlobalTransform(scene, *object, AnimTime{stack, ticks, true});
        (void)world;
      }
      GlobalTransform(scene, *object, AnimTime::Unanimated());
      AttributeOf(scene, *object);
    }
    if (object->element == "Pose") PoseEntries(*object);
    if (object->element == "Geometry") {
      for (const Object* shape : BlendShapesOf(scene, *object)) ChannelsOf(scene, *shape);
    }
  }
  ConvertAxes(scene, kZUpRightHanded);
  ConvertUnits(scene, 100.0);
  int checked = 0;
  for (const auto& object : scene.objects()) {
    // Checks no more models than were evaluated above, so the ancestor walks stay bounded here
    // too: of 100 models, 64. Running after both conversions, it tests the converted scene.
    if (object->element == "Model" && checked < evaluated) {
      ++checked;
      CheckFinite(GlobalTransform(scene, *object, AnimTime::Unanimated()));
    }
  }
  Document written;
  // A scene that cannot become a document is no finding, and the writers' results are ignored:
  // they run only to expose crashes and memory errors.
  if (scene.ToDocument(written, error)) {
    std::vector<std::uint8_t> bytes;
    std::string text;
    WriteBinaryDocument(written, bytes, error);
    WriteAsciiDocument(written, text, error);
  }
  return 0;
}
