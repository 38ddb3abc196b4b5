#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fbxio/document.h"

// The keys of one animation curve: times in FBX ticks, single-precision
// values, and per key how the segment to the next key is interpolated.
namespace KSVodoRoviv::fbx {

// Key flag bits as files store them.
namespace key_flags {
inline constexpr std::uint32_t kConstant = 0x00000002;
inline constexpr std::uint32_t kLinear = 0x00000004;
inline constexpr std::uint32_t kCubic = 0x00000008;
inline constexpr std::uint32_t kInterpolationMask = 0x0000000e;
inline constexpr std::uint32_t kConstantNext = 0x00000100;  // with kConstant: hold the next value
inline constexpr std::uint32_t kTangentAuto = 0x00000100;   // with kCubic
inline constexpr std::uint32_t kTangentUser = 0x00000400;
inline constexpr std::uint32_t kWeightedRight = 0x01000000;
inline constexpr std::uint32_t kWeightedNextLeft = 0x02000000;
}  // namespace key_flags

enum class KeyInterpolation { Constant, Linear, Cubic };

inline constexpr float kDefaultTangentWeight = 1.0f / 3.0f;

struct CurveKey {
  std::int64_t time = 0;  // ticks
  float value = 0.0f;
  std::uint32_t flags = key_flags::kConstant;
  float rightSlope = 0.0f;     // value per second leaving this key
  float nextLeftSlope = 0.0f;  // value per second arriving at the next key
  float rightWeight = kDefaultTangentWeight;
  float nextLeftWeight = kDefaultTangentWeight;
};

struct CurveData {
  double defaultValue = 0.0;
  std::vector<CurveKey> keys;  // increasing times
  bool edited = false;         // written back into the records on save
};

// Decodes the key records of an AnimationCurve object. False, with a reason,
// when they are damaged or larger than maxKeys.
bool DecodeCurve(const std::vector<Node>& records, CurveData& out, std::string& error,
                 std::size_t maxKeys);
// Replaces the key records with the curve's keys.
void EncodeCurve(const CurveData& curve, std::vector<Node>& records);

// The value at a time in ticks; before the first and after the last key the
// end values hold; a curve without keys gives its default value.
double EvaluateCurve(const CurveData& curve, std::int64_t ticks);

// Reads one curve at many times. It remembers the segment of the last time,
// so times in increasing order cost a step per key passed rather than a
// search each; any order gives EvaluateCurve's values. The curve's keys must
// stay as they are while the cursor is used.
class CurveCursor {
 public:
  explicit CurveCursor(const CurveData& curve) : curve_(&curve) {}
  double At(std::int64_t ticks);

 private:
  const CurveData* curve_;
  std::size_t segment_ = 0;  // the key that starts the segment of the last time
};

// Editing, as tools key a curve: add a key at a time (replacing one there),
// set its value and interpolation.
std::size_t AddKey(CurveData& curve, std::int64_t ticks);
void SetKey(CurveData& curve, std::size_t index, float value, KeyInterpolation interpolation);
void ClearKeys(CurveData& curve);

// Flag bits of an interpolation, as tools write new keys.
std::uint32_t FlagsOf(KeyInterpolation interpolation);

}  // namespace KSVodoRoviv::fbx
