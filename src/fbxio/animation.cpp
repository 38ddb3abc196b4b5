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
  const Object* stack = time.animated ? time.stack : nullptr;
  return PropertySampler(scene, object, property, stack, fallback, kind).At(time.ticks);
}

const CurveData PropertySampler::kNoCurve;

PropertySampler::PropertySampler(const Scene& scene, const Object& object,
                                 std::string_view property, const Object* stack,
                                 const std::array<double, 3>& fallback, BlendKind kind)
    : own_(fallback), kind_(kind) {
  if (const Property* p = object.Find(property)) {
    for (std::size_t i = 0; i < 3 && i < p->values.size(); ++i) own_[i] = p->Number(i);
  }
  if (stack == nullptr) return;
  animated_ = true;
  // A channel's curve, else the curve node's number for it; a curve with at
  // most one key holds one value at every time.
  const auto channelOf = [&](const Object& node, const std::string& channelProperty) {
    Channel c;
    const std::vector<Object*> curves = scene.Sources(node.id, "AnimationCurve", channelProperty);
    if (!curves.empty() && curves.front()->curve) {
      c.source = Channel::Source::Curve;
      c.curve = CurveCursor(*curves.front()->curve);
      if (curves.front()->curve->keys.size() > 1) constant_ = false;
    } else if (const Property* d = node.Find(channelProperty)) {
      c.source = Channel::Source::Number;
      c.number = d->Number(0);
    }
    return c;
  };
  // A layer's weight may itself be animated; its curve node hangs from the
  // layer and is read directly, as layers do not blend their own weights.
  const auto weightOf = [&](const Object& layer) {
    Channel weight;
    weight.source = Channel::Source::Number;
    const Property* p = layer.Find("Weight");
    weight.number = p != nullptr ? p->Number(0) : kFullWeight;
    const std::vector<Object*> nodes = scene.Sources(layer.id, "AnimationCurveNode", "Weight");
    if (!nodes.empty()) {
      const Channel animated = channelOf(*nodes.front(), "d|Weight");
      if (animated.source != Channel::Source::Below) weight = animated;
    }
    return weight;
  };

  const std::vector<Object*> layers = Layers(scene, *stack);
  bool anySolo = false;
  for (const Object* layer : layers) anySolo = anySolo || IntegerProperty(*layer, "Solo") != 0;
  const std::string single = "d|" + std::string(property);
  bool base = true;
  for (const Object* layer : layers) {
    const bool isBase = base;
    base = false;
    if (IntegerProperty(*layer, "Mute") != 0) continue;
    if (anySolo && IntegerProperty(*layer, "Solo") == 0) continue;
    const Object* node = CurveNodeOf(scene, object, property, *layer);
    if (node == nullptr) continue;
    Layer& l = layers_.emplace_back();
    l.base = isBase;
    // One-value properties have one channel named after them; vectors have X, Y and Z.
    if (node->Find(single) != nullptr ||
        !scene.Sources(node->id, "AnimationCurve", single).empty()) {
      l.channels[0] = channelOf(*node, single);
      l.channelCount = 1;
    } else {
      static constexpr std::string_view kChannels[] = {"d|X", "d|Y", "d|Z"};
      for (std::size_t i = 0; i < 3; ++i)
        l.channels[i] = channelOf(*node, std::string(kChannels[i]));
      l.channelCount = 3;
    }
    if (isBase) continue;  // the base layer sets the value; it does not blend
    l.weight = weightOf(*layer);
    l.blendMode = static_cast<int>(IntegerProperty(*layer, "BlendMode"));
    l.multiplyScales = static_cast<ScaleAccumulation>(IntegerProperty(
                           *layer, "ScaleAccumulationMode")) == ScaleAccumulation::Multiply;
  }
}

std::array<double, 3> PropertySampler::At(std::int64_t ticks) {
  if (kept_) return *kept_;
  std::array<double, 3> value = own_;
  if (!animated_) return value;
  const auto read = [ticks](Channel& c, double below) {
    switch (c.source) {
      case Channel::Source::Curve:
        return c.curve.At(ticks);
      case Channel::Source::Number:
        return c.number;
      default:
        return below;
    }
  };
  for (Layer& layer : layers_) {
    // Channels without a curve hold the curve node's own value.
    std::array<double, 3> layerValue = value;
    for (std::size_t i = 0; i < layer.channelCount; ++i) {
      layerValue[i] = read(layer.channels[i], value[i]);
    }
    if (layer.base) {
      value = layerValue;
      continue;
    }
    const double weight = read(layer.weight, 0.0) / kFullWeight;
    for (std::size_t i = 0; i < 3; ++i) {
      if (static_cast<LayerBlend>(layer.blendMode) == LayerBlend::Additive) {
        if (kind_ == BlendKind::Scaling && layer.multiplyScales) {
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
  if (constant_) kept_ = value;
  return value;
}

}  // namespace KSVodoRoviv::fbx
