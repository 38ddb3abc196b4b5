#include "fbxio/anim_curve.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "fbxio/fbx_time.h"

namespace KSVodoRoviv::fbx {

namespace {

// Tangent weights are stored as two 16-bit ten-thousandths in the bits of one
// float: the right weight low, the next key's left weight high.
constexpr float kWeightScale = 10000.0f;
constexpr int kWeightBits = 16;
constexpr std::uint32_t kWeightMask = (1u << kWeightBits) - 1;
// The version of the key layout that the curve records are written in.
constexpr std::int32_t kKeyVersion = 4009;
// Solving a segment's time for its Bezier parameter: bisection steps at most,
// and the error in time (as a share of the segment) that ends it early.
constexpr int kBezierSteps = 40;
constexpr double kBezierTolerance = 1e-12;
constexpr int kAttributeFloats = 4;  // right slope, next left slope, weights, velocities
constexpr std::uint32_t kTangentTcb = 0x00000200;
constexpr std::uint32_t kTangentBreak = 0x00000800;
constexpr std::uint32_t kClampMask = 0x00001000 | 0x00004000;  // clamp, clamp progressive

std::uint32_t FloatBits(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

float BitsFloat(std::uint32_t u) {
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

std::uint32_t PackWeights(float right, float nextLeft) {
  const auto q = [](float w) {
    return static_cast<std::uint32_t>(std::lround(std::clamp(w, 0.0f, 1.0f) * kWeightScale));
  };
  return q(right) | (q(nextLeft) << kWeightBits);
}

float SanitizedWeight(float w) {
  return std::isfinite(w) ? std::clamp(w, 0.0f, 1.0f) : kDefaultTangentWeight;
}

void UnpackWeights(std::uint32_t packed, float& right, float& nextLeft) {
  right = SanitizedWeight(static_cast<float>(packed & kWeightMask) / kWeightScale);
  nextLeft = SanitizedWeight(static_cast<float>(packed >> kWeightBits) / kWeightScale);
}

const Value* RecordValue(const std::vector<Node>& records, std::string_view name) {
  for (const Node& r : records) {
    if (r.name == name && !r.values.empty()) return &r.values.front();
  }
  return nullptr;
}

Node& RecordFor(std::vector<Node>& records, std::string_view name) {
  for (Node& r : records) {
    if (r.name == name) return r;
  }
  Node& r = records.emplace_back();
  r.name = std::string(name);
  return r;
}

// Parameter u in [0, 1] of the Bezier segment whose time is x: x(u) is monotone
// when both weights are within [0, 1], so bisection with a Newton start converges.
double SolveBezierParameter(double x, double c1, double c2) {
  const auto curveX = [&](double u) {
    const double v = 1.0 - u;
    return 3.0 * v * v * u * c1 + 3.0 * v * u * u * c2 + u * u * u;
  };
  double lo = 0.0, hi = 1.0, u = x;
  for (int i = 0; i < kBezierSteps; ++i) {
    const double fx = curveX(u) - x;
    if (std::fabs(fx) < kBezierTolerance) return u;
    if (fx > 0.0) {
      hi = u;
    } else {
      lo = u;
    }
    u = 0.5 * (lo + hi);
  }
  return u;
}

double EvaluateSegment(const CurveKey& a, const CurveKey& b, std::int64_t ticks) {
  const std::uint32_t mode = a.flags & key_flags::kInterpolationMask;
  if (mode == key_flags::kConstant || (mode != key_flags::kLinear && mode != key_flags::kCubic)) {
    return (a.flags & key_flags::kConstantNext) != 0 && mode == key_flags::kConstant ? b.value
                                                                                     : a.value;
  }
  const double span = static_cast<double>(b.time - a.time);
  const double x = static_cast<double>(ticks - a.time) / span;
  if (mode == key_flags::kLinear) return a.value + (b.value - a.value) * x;
  const double seconds = span / static_cast<double>(kTicksPerSecond);
  const double wr =
      (a.flags & key_flags::kWeightedRight) != 0 ? a.rightWeight : kDefaultTangentWeight;
  const double wl =
      (a.flags & key_flags::kWeightedNextLeft) != 0 ? a.nextLeftWeight : kDefaultTangentWeight;
  const double p0 = a.value;
  const double p1 = a.value + a.rightSlope * wr * seconds;
  const double p2 = b.value - a.nextLeftSlope * wl * seconds;
  const double p3 = b.value;
  const double u = SolveBezierParameter(x, wr, 1.0 - wl);
  const double v = 1.0 - u;
  const double result =
      v * v * v * p0 + 3.0 * v * v * u * p1 + 3.0 * v * u * u * p2 + u * u * u * p3;
  return std::isfinite(result) ? result : a.value;
}

// Auto tangents are not stored: tools derive them from the neighbouring keys,
// flat at the ends, and flat at a key that is a local extreme when clamped.
bool IsAutoTangent(std::uint32_t flags) {
  constexpr std::uint32_t kExplicit = key_flags::kTangentUser | kTangentBreak | kTangentTcb;
  return (flags & key_flags::kInterpolationMask) == key_flags::kCubic &&
         (flags & key_flags::kTangentAuto) != 0 && (flags & kExplicit) == 0;
}

float AutoSlope(const std::vector<CurveKey>& keys, std::size_t i) {
  if (i == 0 || i + 1 >= keys.size()) return 0.0f;
  const CurveKey& prev = keys[i - 1];
  const CurveKey& next = keys[i + 1];
  const double v = keys[i].value;
  const bool extreme = (v >= prev.value && v >= next.value) || (v <= prev.value && v <= next.value);
  if (extreme && (keys[i].flags & kClampMask) != 0) return 0.0f;
  const double dt = TicksToSeconds(next.time - prev.time);
  return dt > 0.0 ? static_cast<float>((next.value - prev.value) / dt) : 0.0f;
}

void DeriveAutoTangents(std::vector<CurveKey>& keys) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (IsAutoTangent(keys[i].flags)) keys[i].rightSlope = AutoSlope(keys, i);
    if (i + 1 < keys.size() && IsAutoTangent(keys[i + 1].flags)) {
      keys[i].nextLeftSlope = AutoSlope(keys, i + 1);
    }
  }
}

}  // namespace

bool DecodeCurve(const std::vector<Node>& records, CurveData& out, std::string& error,
                 std::size_t maxKeys) {
  out = CurveData{};
  if (const Value* d = RecordValue(records, "Default")) out.defaultValue = d->AsDouble();
  if (!std::isfinite(out.defaultValue)) out.defaultValue = 0.0;
  const Value* timeValue = RecordValue(records, "KeyTime");
  const Value* valueValue = RecordValue(records, "KeyValueFloat");
  if (timeValue == nullptr && valueValue == nullptr) return true;
  if (timeValue == nullptr || valueValue == nullptr) {
    error = "animation curve has key times without values or values without times";
    return false;
  }
  if (timeValue->ArraySize() > maxKeys) {
    error = "animation curve has too many keys";
    return false;
  }
  std::vector<std::int64_t> times;
  std::vector<float> values;
  if (!timeValue->ReadInt64s(times, &error) || !valueValue->ReadFloats(values, &error))
    return false;
  if (times.size() != values.size()) {
    error = "animation curve has " + std::to_string(times.size()) + " key times and " +
            std::to_string(values.size()) + " values";
    return false;
  }
  std::vector<std::int32_t> flags, refCounts;
  std::vector<float> data;
  if (const Value* f = RecordValue(records, "KeyAttrFlags")) {
    if (!f->ReadInt32s(flags, &error)) return false;
  }
  if (const Value* d = RecordValue(records, "KeyAttrDataFloat")) {
    if (!d->ReadFloats(data, &error)) return false;
  }
  if (const Value* r = RecordValue(records, "KeyAttrRefCount")) {
    if (!r->ReadInt32s(refCounts, &error)) return false;
  }
  out.keys.resize(times.size());
  std::size_t key = 0;
  for (std::size_t attr = 0; attr < flags.size() && key < times.size(); ++attr) {
    const std::int64_t count = attr < refCounts.size() ? refCounts[attr] : 0;
    const bool hasData = data.size() >= (attr + 1) * kAttributeFloats;
    for (std::int64_t k = 0; k < count && key < times.size(); ++k, ++key) {
      CurveKey& ck = out.keys[key];
      ck.flags = static_cast<std::uint32_t>(flags[attr]);
      if (hasData) {
        const float* a = &data[attr * kAttributeFloats];
        ck.rightSlope = std::isfinite(a[0]) ? a[0] : 0.0f;
        ck.nextLeftSlope = std::isfinite(a[1]) ? a[1] : 0.0f;
        UnpackWeights(FloatBits(a[2]), ck.rightWeight, ck.nextLeftWeight);
      }
    }
  }
  // Keys without an attribute keep the CurveKey defaults (constant).
  for (std::size_t k = 0; k < times.size(); ++k) {
    out.keys[k].time = times[k];
    out.keys[k].value = std::isfinite(values[k]) ? values[k] : 0.0f;
    if (k > 0 && times[k] <= times[k - 1]) {
      error = "animation curve key times do not increase";
      return false;
    }
  }
  DeriveAutoTangents(out.keys);
  return true;
}

void EncodeCurve(const CurveData& curve, std::vector<Node>& records) {
  std::vector<std::int64_t> times;
  std::vector<float> values;
  std::vector<std::int32_t> flags, refCounts;
  std::vector<float> data;
  times.reserve(curve.keys.size());
  values.reserve(curve.keys.size());
  for (const CurveKey& k : curve.keys) {
    times.push_back(k.time);
    values.push_back(k.value);
    const float attribute[kAttributeFloats] = {
        k.rightSlope, k.nextLeftSlope, BitsFloat(PackWeights(k.rightWeight, k.nextLeftWeight)),
        0.0f};
    bool same = !flags.empty() && static_cast<std::uint32_t>(flags.back()) == k.flags;
    // Bit for bit: the weights are integers stored in a float's bits.
    for (int i = 0; same && i < kAttributeFloats; ++i) {
      same = FloatBits(data[data.size() - kAttributeFloats + i]) == FloatBits(attribute[i]);
    }
    if (same) {
      ++refCounts.back();
    } else {
      flags.push_back(static_cast<std::int32_t>(k.flags));
      data.insert(data.end(), attribute, attribute + kAttributeFloats);
      refCounts.push_back(1);
    }
  }
  RecordFor(records, "Default").values = {Value::Float64(curve.defaultValue)};
  RecordFor(records, "KeyVer").values = {Value::Int32(kKeyVersion)};
  RecordFor(records, "KeyTime").values = {Value::Int64Array(std::move(times))};
  RecordFor(records, "KeyValueFloat").values = {Value::Float32Array(std::move(values))};
  RecordFor(records, "KeyAttrFlags").values = {Value::Int32Array(std::move(flags))};
  RecordFor(records, "KeyAttrDataFloat").values = {Value::Float32Array(std::move(data))};
  RecordFor(records, "KeyAttrRefCount").values = {Value::Int32Array(std::move(refCounts))};
}

double EvaluateCurve(const CurveData& curve, std::int64_t ticks) {
  return CurveCursor(curve).At(ticks);
}

double CurveCursor::At(std::int64_t ticks) {
  const std::vector<CurveKey>& keys = curve_->keys;
  if (keys.empty()) return curve_->defaultValue;
  if (ticks <= keys.front().time) return keys.front().value;
  if (ticks >= keys.back().time) return keys.back().value;
  // From here on the segment's key has a next one: front < ticks < back.
  constexpr std::size_t kSteps = 4;  // beyond these, a search is cheaper
  if (segment_ + 1 >= keys.size() || keys[segment_].time > ticks) segment_ = 0;
  std::size_t steps = 0;
  while (keys[segment_ + 1].time <= ticks && steps < kSteps) ++segment_, ++steps;
  if (keys[segment_ + 1].time <= ticks) {
    const auto next =
        std::upper_bound(keys.begin() + static_cast<std::ptrdiff_t>(segment_), keys.end(), ticks,
                         [](std::int64_t t, const CurveKey& k) { return t < k.time; });
    segment_ = static_cast<std::size_t>(next - keys.begin()) - 1;
  }
  return EvaluateSegment(keys[segment_], keys[segment_ + 1], ticks);
}

std::uint32_t FlagsOf(KeyInterpolation interpolation) {
  switch (interpolation) {
    case KeyInterpolation::Linear:
      return key_flags::kLinear;
    case KeyInterpolation::Cubic:
      return key_flags::kCubic | key_flags::kTangentUser;
    default:
      return key_flags::kConstant;
  }
}

std::size_t AddKey(CurveData& curve, std::int64_t ticks) {
  curve.edited = true;
  auto at = std::lower_bound(curve.keys.begin(), curve.keys.end(), ticks,
                             [](const CurveKey& k, std::int64_t t) { return k.time < t; });
  if (at != curve.keys.end() && at->time == ticks) {
    return static_cast<std::size_t>(at - curve.keys.begin());
  }
  CurveKey key;
  key.time = ticks;
  at = curve.keys.insert(at, key);
  return static_cast<std::size_t>(at - curve.keys.begin());
}

void SetKey(CurveData& curve, std::size_t index, float value, KeyInterpolation interpolation) {
  if (index >= curve.keys.size()) return;
  curve.edited = true;
  CurveKey& k = curve.keys[index];
  k.value = std::isfinite(value) ? value : 0.0f;
  k.flags = FlagsOf(interpolation);
  k.rightSlope = 0.0f;
  k.nextLeftSlope = 0.0f;
}

void ClearKeys(CurveData& curve) {
  curve.keys.clear();
  curve.edited = true;
}

}  // namespace KSVodoRoviv::fbx
