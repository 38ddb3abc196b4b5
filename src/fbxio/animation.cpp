#include "fbxio/animation.h"

#include <cmath>

#include "fbxio/scene_nodes.h"

namespace KSVodoRoviv::fbx {

namespace {

constexpr double kFullWeight = 100.0;  // layer weights are percentages

enum class LayerBlend { Additive = 0, Override = 1, OverridePassthrough = 2 };
enum class ScaleAccumulation { Multiply = 0, Additive = 1 };

std::string ChannelProperty(std::string_view property, std::string_view channel) {
  return "d|" + std::string(channel.empty() ? property : channel);
}

// Curve nodes of the transform properties carry the short names tools give them.
std::string_view CurveNodeName(std::string_view property) {
  if (property == "Lcl Translation") return "T";
  if (property == "Lcl Rotation") return "R";
  if (property == "Lcl Scaling") return "S";
  return property;
}

const CurveData kNoKeys;

// A layer's weight may itself be animated; its curve node hangs from the layer
// and is read directly, as layers do not blend their own weights.
double LayerWeight(const Scene& scene, const Object& layer, std::int64_t ticks) {
  double weight = 0.0;
  if (const Property* p = layer.Find("Weight")) {
    weight = p->Number(0);
  } else {
    weight = kFullWeight;
  }
  for (const Object* node : scene.Sources(layer.id, "AnimationCurveNode", "Weight")) {
    const std::vector<Object*> curves = scene.Sources(node->id, "AnimationCurve", "d|Weight");
    if (!curves.empty() && curves.front()->curve) {
      weight = EvaluateCurve(*curves.front()->curve, ticks);
    } else if (const Property* d = node->Find("d|Weight")) {
      weight = d->Number(0);
    }
    break;
  }
  return weight / kFullWeight;
}

}  // namespace

std::vector<Object*> Stacks(const Scene& scene) {
  std::vector<Object*> out;
  for (const auto& o : scene.objects()) {
    if (o->element == "AnimationStack") out.push_back(o.get());
  }
  return out;
}

Object* StackNamed(const Scene& scene, std::string_view name) {
  for (Object* s : Stacks(scene)) {
    if (s->name == name) return s;
  }
  return nullptr;
}

Object* CurrentStack(const Scene& scene) {
  if (Object* s = StackNamed(scene, scene.currentStackName)) return s;
  const std::vector<Object*> all = Stacks(scene);
  return all.empty() ? nullptr : all.front();
}

void SetCurrentStack(Scene& scene, const Object* stack) {
  scene.currentStackName = stack != nullptr ? stack->name : std::string();
}

Object& CreateStack(Scene& scene, std::string_view name) {
  Object& stack = scene.Create("AnimationStack", "AnimStack", "", name);
  stack.records = {Node{"Properties70", {}, {}}};
  return stack;
}

Object& CreateLayer(Scene& scene, std::string_view name) {
  Object& layer = scene.Create("AnimationLayer", "AnimLayer", "", name);
  layer.records = {Node{"Properties70", {}, {}}};
  return layer;
}

void AddLayer(Scene& scene, Object& stack, Object& layer) { scene.Connect(layer.id, stack.id); }

std::vector<Object*> Layers(const Scene& scene, const Object& stack) {
  return scene.Sources(stack.id, "AnimationLayer");
}

Object* CurveNodeOf(const Scene& scene, const Object& object, std::string_view property,
                    const Object& layer) {
  for (Object* node : scene.Sources(object.id, "AnimationCurveNode", property)) {
    for (Object* l : scene.Destinations(node->id, "AnimationLayer")) {
      if (l == &layer) return node;
    }
  }
  return nullptr;
}

const Object* FindCurve(const Scene& scene, const Object& object, std::string_view property,
                        std::string_view channel, const Object& layer) {
  const Object* node = CurveNodeOf(scene, object, property, layer);
  if (node == nullptr) return nullptr;
  const std::vector<Object*> curves =
      scene.Sources(node->id, "AnimationCurve", ChannelProperty(property, channel));
  return curves.empty() ? nullptr : curves.front();
}

Object* CurveOf(Scene& scene, Object& object, std::string_view property, std::string_view channel,
                Object& layer, bool create) {
  Object* node = CurveNodeOf(scene, object, property, layer);
  const std::string channelProperty = ChannelProperty(property, channel);
  if (node != nullptr) {
    const std::vector<Object*> curves = scene.Sources(node->id, "AnimationCurve", channelProperty);
    if (!curves.empty()) return curves.front();
  }
  if (!create) return nullptr;
  if (node == nullptr) {
    node = &scene.Create("AnimationCurveNode", "AnimCurveNode", "", CurveNodeName(property));
    node->records = {Node{"Properties70", {}, {}}};
    const Property* p = object.Find(property);
    static constexpr std::string_view kAxes[] = {"X", "Y", "Z"};
    if (channel.empty()) {
      node->properties.Set(channelProperty, "Number", "", "A",
                           {Value::Float64(p != nullptr ? p->Number(0) : 0.0)});
    } else {
      for (std::size_t i = 0; i < 3; ++i) {
        node->properties.Set(ChannelProperty(property, kAxes[i]), "Number", "", "A",
                             {Value::Float64(p != nullptr ? p->Number(i) : 0.0)});
      }
    }
    scene.Connect(node->id, layer.id);
    scene.ConnectToProperty(node->id, object.id, property);
  }
  Object& curve = scene.Create("AnimationCurve", "AnimCurve", "", "");
  curve.curve = std::make_shared<CurveData>();
  if (const Property* d = node->properties.Find(channelProperty)) {
    curve.curve->defaultValue = d->Number(0);
  }
  curve.curve->edited = true;
  scene.ConnectToProperty(curve.id, node->id, channelProperty);
  return &curve;
}

CurveData& KeysOf(Object& curve) {
  if (!curve.curve) curve.curve = std::make_shared<CurveData>();
  return *curve.curve;
}

const CurveData& KeysOf(const Object& curve) { return curve.curve ? *curve.curve : kNoKeys; }

std::optional<std::pair<std::int64_t, std::int64_t>> KeySpan(const Object& curve) {
  const CurveData& keys = KeysOf(curve);
  if (keys.keys.empty()) return std::nullopt;
  return std::make_pair(keys.keys.front().time, keys.keys.back().time);
}

std::array<double, 3> EvaluateProperty(const Scene& scene, const Object& object,
                                       std::string_view property, const AnimTime& time,
                                       const std::array<double, 3>& fallback, BlendKind kind) {
  std::array<double, 3> value = fallback;
  if (const Property* p = object.Find(property)) {
    for (std::size_t i = 0; i < 3 && i < p->values.size(); ++i) value[i] = p->Number(i);
  }
  if (!time.animated || time.stack == nullptr) return value;
  const std::vector<Object*> layers = Layers(scene, *time.stack);
  bool anySolo = false;
  for (const Object* layer : layers) anySolo = anySolo || IntegerProperty(*layer, "Solo") != 0;
  bool base = true;
  for (const Object* layer : layers) {
    const bool isBase = base;
    base = false;
    if (IntegerProperty(*layer, "Mute") != 0) continue;
    if (anySolo && IntegerProperty(*layer, "Solo") == 0) continue;
    const Object* node = CurveNodeOf(scene, object, property, *layer);
    if (node == nullptr) continue;
    // Channels without a curve hold the curve node's own value.
    std::array<double, 3> layerValue = value;
    static constexpr std::string_view kChannels[] = {"X", "Y", "Z"};
    const auto curveValue = [&](const std::string& channelProperty, std::size_t i) {
      const std::vector<Object*> curves =
          scene.Sources(node->id, "AnimationCurve", channelProperty);
      if (!curves.empty() && curves.front()->curve) {
        layerValue[i] = EvaluateCurve(*curves.front()->curve, time.ticks);
      } else if (const Property* d = node->Find(channelProperty)) {
        layerValue[i] = d->Number(0);
      }
    };
    if (node->Find("d|" + std::string(property)) != nullptr ||
        !scene.Sources(node->id, "AnimationCurve", "d|" + std::string(property)).empty()) {
      curveValue("d|" + std::string(property), 0);
    } else {
      for (std::size_t i = 0; i < 3; ++i) curveValue("d|" + std::string(kChannels[i]), i);
    }
    const double weight = LayerWeight(scene, *layer, time.ticks);
    const auto blend = static_cast<LayerBlend>(IntegerProperty(*layer, "BlendMode"));
    if (isBase) {
      // The base layer sets the value; it does not blend with the static one.
      value = layerValue;
      continue;
    }
    for (std::size_t i = 0; i < 3; ++i) {
      if (blend == LayerBlend::Additive) {
        if (kind == BlendKind::Scaling &&
            static_cast<ScaleAccumulation>(IntegerProperty(*layer, "ScaleAccumulationMode")) ==
                ScaleAccumulation::Multiply) {
          value[i] *= std::pow(layerValue[i], weight);
        } else {
          value[i] += layerValue[i] * weight;
        }
      } else {
        value[i] = value[i] + (layerValue[i] - value[i]) * weight;
      }
    }
  }
  for (double& v : value) {
    if (!std::isfinite(v)) v = 0.0;
  }
  return value;
}

}  // namespace KSVodoRoviv::fbx
