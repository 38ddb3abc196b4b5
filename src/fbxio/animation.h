#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "fbxio/anim_curve.h"
#include "fbxio/scene.h"

// Stacks, layers, curve nodes and curves, and the value of an animated
// property at a time.
namespace KSVodoRoviv::fbx {

std::vector<Object*> Stacks(const Scene& scene);
Object* StackNamed(const Scene& scene, std::string_view name);
// The scene's current stack: the one named as current, else the first.
Object* CurrentStack(const Scene& scene);
void SetCurrentStack(Scene& scene, const Object* stack);

Object& CreateStack(Scene& scene, std::string_view name);
Object& CreateLayer(Scene& scene, std::string_view name);
void AddLayer(Scene& scene, Object& stack, Object& layer);
std::vector<Object*> Layers(const Scene& scene, const Object& stack);

// The curve node that animates `property` of `object` in `layer`, if any.
Object* CurveNodeOf(const Scene& scene, const Object& object, std::string_view property,
                    const Object& layer);
// The curve of one channel ("X", "Y", "Z", or "" for a one-value property
// such as a blend-shape channel's "DeformPercent"); with `create`, the curve
// node and curve are made when missing.
Object* CurveOf(Scene& scene, Object& object, std::string_view property, std::string_view channel,
                Object& layer, bool create);
const Object* FindCurve(const Scene& scene, const Object& object, std::string_view property,
                        std::string_view channel, const Object& layer);
// The keys of a curve object (an empty set for anything else).
CurveData& KeysOf(Object& curve);
const CurveData& KeysOf(const Object& curve);
// First and last key time in ticks.
std::optional<std::pair<std::int64_t, std::int64_t>> KeySpan(const Object& curve);

// When to evaluate: at a time of a stack, or unanimated (every property at
// its own value, the stack ignored).
struct AnimTime {
  const Object* stack = nullptr;
  std::int64_t ticks = 0;
  bool animated = true;
  static AnimTime Unanimated() { return AnimTime{nullptr, 0, false}; }
};

// Up to three numbers of a property through the layers of the stack; a
// property without animation keeps its own (or its template's) value.
// `kind` says how a layer accumulates onto the layers below it: plain numbers
// add; a node's "Lcl Rotation" turns as quaternions in the order the node
// turns in, or adds its Euler angles, as the layer's rotation accumulation
// says; scalings multiply, or add, as its scale accumulation says.
enum class BlendKind { Plain, Rotation, Scaling };
std::array<double, 3> EvaluateProperty(const Scene& scene, const Object& object,
                                       std::string_view property, const AnimTime& time,
                                       const std::array<double, 3>& fallback,
                                       BlendKind kind = BlendKind::Plain);

// Whether the values of a node's "Lcl Scaling" curve node multiply the scale
// that the layers below give (a layer that adds on by multiplying scales,
// other than its stack's first), so that scaling the node's scale by a
// factor leaves them as they are.
bool MultipliesScaleBelow(const Scene& scene, const Object& curveNode);

// One property of one object, read at many times of a stack (a null stack:
// unanimated). The layers, curve nodes and curves are found once, when it is
// made, and each curve is then read with a cursor; the values are
// EvaluateProperty's. The scene's connections and curves must stay as they
// are while it is used.
class PropertySampler {
 public:
  PropertySampler(const Scene& scene, const Object& object, std::string_view property,
                  const Object* stack, const std::array<double, 3>& fallback,
                  BlendKind kind = BlendKind::Plain);

  // True when the value is the same at every time (no curve reaches it).
  bool constant() const { return constant_; }
  std::array<double, 3> At(std::int64_t ticks);

 private:
  // Where one channel of a layer gets its value: a curve, the curve node's
  // own number, or (neither) a value that leaves the layers below as they are.
  struct Channel {
    enum class Source { None, Number, Curve } source = Source::None;
    double number = 0.0;
    CurveCursor curve{kNoCurve};
  };
  // How a layer's value meets the value of the layers below: added on by the
  // layer's weight, put in its place, or blended towards it by the weight.
  enum class Blend { Additive, Override, OverridePassthrough };
  // What adding on and blending mean: sums of the numbers, products of
  // scale factors, or turns composed as quaternions.
  enum class Accumulation { Sum, Product, Turn };
  struct Layer {
    bool base = false;  // the stack's first layer: its value replaces the property's own
    std::array<Channel, 3> channels;
    std::size_t channelCount = 0;
    Channel weight;  // in percent
    Blend blend = Blend::Additive;
    Accumulation accumulation = Accumulation::Sum;
  };
  using Values = std::array<double, 3>;
  static const CurveData kNoCurve;

  static double Read(Channel& channel, std::int64_t ticks, double none);
  // Whether the layer gives the channel a value of its own.
  static bool Sets(const Layer& layer, std::size_t channel);
  static Values LayerValues(Layer& layer, std::int64_t ticks, const Values& none);
  Values Accumulate(const Layer& layer, const Values& below, const Values& values,
                    double weight) const;

  std::array<double, 3> own_{};
  std::vector<Layer> layers_;
  int rotationOrder_ = 0;  // the FBX order the Euler angles of a rotation turn in
  bool animated_ = false;
  bool constant_ = true;
  std::optional<std::array<double, 3>> kept_;  // the value, once read, when constant
};

}  // namespace KSVodoRoviv::fbx
