/*
 * Finds and builds the animation graph of a scene and works out what an animated property is worth
 * at a time. The graph is held purely in connections: a curve feeds a channel of a curve node, the
 * node feeds both an object's property and a layer, and the layer feeds a stack. Lookups walk
 * these links from the destination back to its sources, and creation makes the same links, so the
 * two must agree on direction and channel names. Sampling resolves the graph once in the
 * constructor, then folds the layers from first to last on each read, so layer order affects the
 * result.
 */
#include "fbxio/animation.h"

#include <cmath>

#include "fbxio/rotation_order.h"
#include "fbxio/scene_nodes.h"

namespace KSVodoRoviv::fbx {

namespace {

constexpr double kFullWeight = 100.0;  // layer weights are percentages
// A weight this close to full counts as full, so that a weight curve that
// rounds short of 100 % still lets its layer add or replace exactly.
constexpr double kFullWeightFrom = 0.99999;

// Codes of a layer's "BlendMode", "RotationAccumulationMode" and
// "ScaleAccumulationMode".
enum class LayerBlendMode { Additive = 0, Override = 1, OverridePassthrough = 2 };
enum class RotationAccumulation { ByLayer = 0, ByChannel = 1 };
enum class ScaleAccumulation { Multiply = 0, Additive = 1 };

// A layer's blend mode and scale accumulation; unknown codes take the
// default of the layer template.
LayerBlendMode BlendModeOf(const Object& layer) {
  // Casting a code that the enum does not list is well defined, so the test below can sort it out:
  // a code of 7 matches neither override mode and comes out as Additive.
  const auto mode = static_cast<LayerBlendMode>(IntegerProperty(layer, "BlendMode"));
  return mode == LayerBlendMode::Override || mode == LayerBlendMode::OverridePassthrough
             ? mode
             : LayerBlendMode::Additive;
}

ScaleAccumulation ScaleAccumulationOf(const Object& layer) {
  const auto mode = static_cast<ScaleAccumulation>(IntegerProperty(layer, "ScaleAccumulationMode"));
  return mode == ScaleAccumulation::Additive ? mode : ScaleAccumulation::Multiply;
}

// A layer's weight as a fraction in [0, 1] of its weight in percent.
double LayerWeight(double percent) {
  const double w = percent / kFullWeight;
  // Written as a negated comparison so that NaN, for which every comparison is false, also gives 0
  // along with zero and negative weights.
  if (!(w > 0.0)) return 0.0;
  // Caps as well as snaps: 150 % gives 1, 99.9995 % gives 0.999995 and so 1, while 99.9 % stays
  // 0.999.
  return w > kFullWeightFrom ? 1.0 : w;
}

// The share e of a scale factor y: |y|^e with y's sign; 1 at e <= 0, y at e >= 1.
double ScaleShare(double y, double e) {
  if (e <= 0.0) return 1.0;
  if (e >= 1.0) return y;
  // A negative base with a fractional exponent makes pow return NaN, so the power is taken of the
  // magnitude and the sign put back: y = -4 with e = 0.5 gives -2.
  return std::copysign(std::pow(std::fabs(y), e), y);
}

// Channel "X" becomes "d|X"; an empty channel falls back to the property's own name, as in
// "d|DeformPercent". The same string names the node's number and the connection its curve hangs
// from.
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

// Has static lifetime, so the const KeysOf can return a reference to it for an object without
// curve data.
const CurveData kNoKeys;

}  // namespace

// The pointers are borrowed from the scene, and their order is that of its object list, which
// decides the stack CurrentStack falls back to.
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

// The choice is kept as a name and looked up again on each CurrentStack call, so no pointer
// dangles if the stack goes away. A null stack clears the choice.
void SetCurrentStack(Scene& scene, const Object* stack) {
  scene.currentStackName = stack != nullptr ? stack->name : std::string();
}

// The new stack is not made current and has no layers; SetCurrentStack and AddLayer do that.
Object& CreateStack(Scene& scene, std::string_view name) {
  Object& stack = scene.Create("AnimationStack", "AnimStack", "", name);
  stack.records = {Node{"Properties70", {}, {}}};
  return stack;
}

// The layer belongs to no stack until AddLayer connects it.
Object& CreateLayer(Scene& scene, std::string_view name) {
  Object& layer = scene.Create("AnimationLayer", "AnimLayer", "", name);
  layer.records = {Node{"Properties70", {}, {}}};
  return layer;
}

void AddLayer(Scene& scene, Object& stack, Object& layer) { scene.Connect(layer.id, stack.id); }

// Order carries meaning: the first layer is taken as the base whose values replace the property's
// own, and the later ones are applied over it in turn.
std::vector<Object*> Layers(const Scene& scene, const Object& stack) {
  return scene.Sources(stack.id, "AnimationLayer");
}

// An object can have one curve node per layer for the same property, so the property connection
// alone is not enough; the node must also feed this very layer, compared by address.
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

// Works in two steps, since a node can exist without a curve for this channel: the node is reused
// when found, and only the missing parts are made. With `create` set the result is never null.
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
    // A new node starts from the object's present value, because the sampler reads the node's
    // number wherever a channel has no curve. With a translation of (1, 2, 3) and only an X curve
    // made in the base layer, Y and Z still read 2 and 3.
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
    // Both links are needed: CurveNodeOf reaches the node through the property and accepts it by
    // its layer. Without either, the next call would miss this node and make another.
    scene.Connect(node->id, layer.id);
    scene.ConnectToProperty(node->id, object.id, property);
  }
  Object& curve = scene.Create("AnimationCurve", "AnimCurve", "", "");
  curve.curve = std::make_shared<CurveData>();
  // The new curve has no keys yet, so its default value is taken from the node's number for the
  // channel.
  if (const Property* d = node->properties.Find(channelProperty)) {
    curve.curve->defaultValue = d->Number(0);
  }
  curve.curve->edited = true;
  scene.ConnectToProperty(curve.id, node->id, channelProperty);
  return &curve;
}

// The mutable overload attaches empty key data when there is none, so that keys written through
// the reference stay with the object; the const one leaves the object untouched.
CurveData& KeysOf(Object& curve) {
  if (!curve.curve) curve.curve = std::make_shared<CurveData>();
  return *curve.curve;
}

const CurveData& KeysOf(const Object& curve) { return curve.curve ? *curve.curve : kNoKeys; }

// Reads just the two ends, so it relies on keys being stored in time order. One key gives the same
// time twice, and no keys give nullopt.
std::optional<std::pair<std::int64_t, std::int64_t>> KeySpan(const Object& curve) {
  const CurveData& keys = KeysOf(curve);
  if (keys.keys.empty()) return std::nullopt;
  return std::make_pair(keys.keys.front().time, keys.keys.back().time);
}

// Only the first layer the node feeds is judged, as the loop body returns on its first pass; a
// node in no layer gives false. Such values are relative: 2 below times 1.5 is 3, and with 20
// below the same 1.5 gives 30.
bool MultipliesScaleBelow(const Scene& scene, const Object& curveNode) {
  for (const Object* layer : scene.Destinations(curveNode.id, "AnimationLayer")) {
    for (const Object* stack : scene.Destinations(layer->id, "AnimationStack")) {
      const std::vector<Object*> layers = Layers(scene, *stack);
      if (!layers.empty() && layers.front() == layer) return false;  // the base layer
    }
    return BlendModeOf(*layer) == LayerBlendMode::Additive &&
           ScaleAccumulationOf(*layer) == ScaleAccumulation::Multiply;
  }
  return false;
}

// Builds a sampler for a single read and so walks the connections on each call; for many times of
// one property, keep a PropertySampler instead.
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
    : own_(fallback) {
  if (const Property* p = object.Find(property)) {
    // Components are replaced one by one, so a property holding a single value changes the first
    // number and leaves the fallback in the other two.
    for (std::size_t i = 0; i < 3 && i < p->values.size(); ++i) own_[i] = p->Number(i);
  }
  if (stack == nullptr) return;
  animated_ = true;
  if (kind == BlendKind::Rotation) rotationOrder_ = RotationOrderOf(object);
  // A channel's curve, else the curve node's number for it; a curve with at
  // most one key holds one value at every time.
  const auto channelOf = [&](const Object& node, const std::string& channelProperty) {
    Channel c;
    const std::vector<Object*> curves = scene.Sources(node.id, "AnimationCurve", channelProperty);
    if (!curves.empty() && curves.front()->curve) {
      c.source = Channel::Source::Curve;
      c.curve = CurveCursor(*curves.front()->curve);
      // Also reached for weight curves, so a layer with fixed values but a moving weight rightly
      // makes the result vary with time.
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
    // An animated weight takes the place of the layer's fixed percentage only if the node yields a
    // curve or a number; otherwise the fixed one, or 100 when the layer has none, stands.
    const std::vector<Object*> nodes = scene.Sources(layer.id, "AnimationCurveNode", "Weight");
    if (!nodes.empty()) {
      const Channel animated = channelOf(*nodes.front(), "d|Weight");
      if (animated.source != Channel::Source::None) weight = animated;
    }
    return weight;
  };
  const auto blendOf = [](const Object& layer) {
    switch (BlendModeOf(layer)) {
      case LayerBlendMode::Override:
        return Blend::Override;
      case LayerBlendMode::OverridePassthrough:
        return Blend::OverridePassthrough;
      default:
        return Blend::Additive;
    }
  };
  const auto accumulationOf = [kind](const Object& layer) {
    if (kind == BlendKind::Rotation) {
      const auto mode =
          static_cast<RotationAccumulation>(IntegerProperty(layer, "RotationAccumulationMode"));
      return mode == RotationAccumulation::ByChannel ? Accumulation::Sum : Accumulation::Turn;
    }
    if (kind == BlendKind::Scaling) {
      return ScaleAccumulationOf(layer) == ScaleAccumulation::Additive ? Accumulation::Sum
                                                                       : Accumulation::Product;
    }
    return Accumulation::Sum;
  };

  const std::vector<Object*> layers = Layers(scene, *stack);
  bool anySolo = false;
  // Solo flags are collected before any layer is taken, since a solo layer late in the list
  // silences those ahead of it.
  for (const Object* layer : layers) anySolo = anySolo || IntegerProperty(*layer, "Solo") != 0;
  const std::string single = "d|" + std::string(property);
  bool base = true;
  for (const Object* layer : layers) {
    // Noted before the skips below, so the base role stays with the stack's first layer: if that
    // one is muted, the second still blends, onto the property's own value.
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
    // Its weight is not read at all, so a curve on it does not stop the value from being constant.
    if (isBase) continue;  // the base layer sets the value; it does not blend
    l.weight = weightOf(*layer);
    l.blend = blendOf(*layer);
    l.accumulation = accumulationOf(*layer);
  }
}

double PropertySampler::Read(Channel& channel, std::int64_t ticks, double none) {
  switch (channel.source) {
    case Channel::Source::Curve:
      return channel.curve.At(ticks);
    case Channel::Source::Number:
      return channel.number;
    default:
      return none;
  }
}

// The layer's values at a time; a channel it does not set takes `none`'s.
PropertySampler::Values PropertySampler::LayerValues(Layer& layer, std::int64_t ticks,
                                                     const Values& none) {
  // Starting from `none` also covers components beyond channelCount, such as the second and third
  // of a one-value property.
  Values values = none;
  for (std::size_t i = 0; i < layer.channelCount; ++i) {
    values[i] = Read(layer.channels[i], ticks, none[i]);
  }
  return values;
}

bool PropertySampler::Sets(const Layer& layer, std::size_t channel) {
  return channel < layer.channelCount && layer.channels[channel].source != Channel::Source::None;
}

// `values` of a layer met with the value below it by a weight in (0, 1]. The
// numbers of a channel the layer does not set stay as they are below: blending
// a scale with itself by powers would lose a negative one's sign.
PropertySampler::Values PropertySampler::Accumulate(const Layer& layer, const Values& below,
                                                    const Values& values, double weight) const {
  const bool additive = layer.blend == Blend::Additive;
  Values out = below;
  switch (layer.accumulation) {
    case Accumulation::Sum:
      for (std::size_t i = 0; i < 3; ++i) {
        if (!Sets(layer, i)) continue;
        // With 10 below, a value of 4 and a weight of 0.25, adding gives 10 + 1 = 11 and blending
        // gives 7.5 + 1 = 8.5.
        out[i] = additive ? below[i] + weight * values[i]
                          : (1.0 - weight) * below[i] + weight * values[i];
      }
      return out;
    case Accumulation::Product:
      for (std::size_t i = 0; i < 3; ++i) {
        if (!Sets(layer, i)) continue;
        // Weights act as exponents here: with 4 below, a value of 9 and a weight of 0.5, adding on
        // gives 4 * 3 = 12 and blending gives 2 * 3 = 6.
        out[i] = additive ? below[i] * ScaleShare(values[i], weight)
                          : ScaleShare(below[i], 1.0 - weight) * ScaleShare(values[i], weight);
      }
      return out;
    case Accumulation::Turn: {
      // The layer's turn applies first: R(below) * R(layer).
      const Quat from = EulerDegreesToQuat({below[0], below[1], below[2]}, rotationOrder_);
      // A turn needs all three angles at once, so unset channels are not skipped here; they
      // already hold what At passed as `none`, 0 when adding or the angle below when blending.
      const Quat to = EulerDegreesToQuat({values[0], values[1], values[2]}, rotationOrder_);
      // Slerp from the identity takes a fraction of the layer's turn: half of 90 degrees about an
      // axis is 45 degrees about it.
      const Quat turn =
          additive ? Multiply(from, Slerp(kIdentityQuat, to, weight)) : Slerp(from, to, weight);
      const Vec3 angles = QuatToEulerDegrees(turn, rotationOrder_);
      return {angles.x, angles.y, angles.z};
    }
  }
  return below;
}

std::array<double, 3> PropertySampler::At(std::int64_t ticks) {
  if (kept_) return *kept_;
  Values value = own_;
  if (!animated_) return value;
  for (Layer& layer : layers_) {
    // These layers replace outright and their weight is not consulted; channels they leave unset
    // keep the value from below.
    if (layer.base || layer.blend == Blend::Override) {
      value = LayerValues(layer, ticks, value);
      continue;
    }
    const double weight = LayerWeight(Read(layer.weight, ticks, 0.0));
    if (weight == 0.0) continue;
    // At full weight the values are copied instead of blended, which spares rotations the trip
    // through quaternions, where the angles may come back as a different triple for the same
    // orientation.
    if (layer.blend == Blend::OverridePassthrough && weight == 1.0) {
      value = LayerValues(layer, ticks, value);
      continue;
    }
    // What an additive layer leaves out adds nothing.
    const double nothing = layer.accumulation == Accumulation::Product ? 1.0 : 0.0;
    const Values none = layer.blend == Blend::Additive ? Values{nothing, nothing, nothing} : value;
    value = Accumulate(layer, value, LayerValues(layer, ticks, none), weight);
  }
  // Checked once after the last layer, so a NaN or infinity from a curve or a blend reaches the
  // caller as 0.
  for (double& v : value) {
    if (!std::isfinite(v)) v = 0.0;
  }
  // Storing the result makes later calls skip the layers, which holds only while the curves and
  // connections stay unchanged. It also means At writes to the sampler, so threads should not
  // share one.
  if (constant_) kept_ = value;
  return value;
}

}  // namespace KSVodoRoviv::fbx
