#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "fbxio/document.h"

// The keys of one animation curve: times in FBX ticks, single-precision
// values, and per key how the segment to the next key is interpolated; and
// what the curve does before its first and after its last key.
namespace KSVodoRoviv::fbx {

// Key flag bits as files store them.
namespace key_flags {
inline constexpr std::uint32_t kConstant = 0x00000002;
inline constexpr std::uint32_t kLinear = 0x00000004;
inline constexpr std::uint32_t kCubic = 0x00000008;
inline constexpr std::uint32_t kInterpolationMask = 0x0000000e;
inline constexpr std::uint32_t kConstantNext = 0x00000100;  // with kConstant: hold the next value
inline constexpr std::uint32_t kTangentAuto = 0x00000100;   // with kCubic: slopes derived
inline constexpr std::uint32_t kTangentTcb = 0x00000200;    // tension, continuity, bias
inline constexpr std::uint32_t kTangentUser = 0x00000400;   // slopes as stored
inline constexpr std::uint32_t kTangentBreak = 0x00000800;  // the two sides apart
inline constexpr std::uint32_t kClamp = 0x00001000;         // flat beside an equal neighbour
inline constexpr std::uint32_t kTimeIndependent = 0x00002000;   // the chord across the key
inline constexpr std::uint32_t kClampProgressive = 0x00004000;  // never past a neighbour
inline constexpr std::uint32_t kWeightedRight = 0x01000000;
inline constexpr std::uint32_t kWeightedNextLeft = 0x02000000;
}  // namespace key_flags

enum class KeyInterpolation { Constant, Linear, Cubic };

// The segment after a key with these flags: constant wins over cubic, and a
// word with neither is linear.
KeyInterpolation InterpolationOf(std::uint32_t flags);

// Unweighted tangents span a third of their segment each.
inline constexpr double kDefaultTangentWeight = 1.0 / 3.0;

// The four attribute words of a key, as stored. What they hold depends on
// the flags: for a cubic key with stored tangents the right slope and the
// next key's left slope (value per second); for an auto key the biases of
// those two sides (percent); for a TCB key its tension, continuity and bias.
// The third word of other cubic keys is not a number but two 16-bit weights
// in ten-thousandths, the right one low; the fourth holds velocities, which
// do not shape the curve.
using KeyWords = std::array<float, 4>;
inline constexpr std::size_t kWordRight = 0;
inline constexpr std::size_t kWordNextLeft = 1;
inline constexpr std::size_t kWordWeights = 2;
inline constexpr std::size_t kWordTcbTension = 0;
inline constexpr std::size_t kWordTcbContinuity = 1;
inline constexpr std::size_t kWordTcbBias = 2;
inline constexpr std::uint32_t kDefaultPackedWeights = 0x0D050D05;  // 3333 and 3333
inline constexpr KeyWords kDefaultKeyWords = {0.0f, 0.0f,
                                              std::bit_cast<float>(kDefaultPackedWeights), 0.0f};

// The segment from a key to the next as it is evaluated: the slopes at its
// two ends (value per second) and the share of the segment's time that each
// tangent spans. Derived from the words and the neighbouring keys; files
// never store it. Single precision, as the key values are, keeps a key to
// 48 bytes.
struct SegmentShape {
  float rightSlope = 0.0f;
  float nextLeftSlope = 0.0f;
  float rightWeight = kDefaultWeight;
  float nextLeftWeight = kDefaultWeight;

  static constexpr auto kDefaultWeight = static_cast<float>(kDefaultTangentWeight);
};

struct CurveKey {
  std::int64_t time = 0;  // ticks
  float value = 0.0f;
  std::uint32_t flags = key_flags::kConstant;
  KeyWords words = kDefaultKeyWords;  // written back as they were read
  SegmentShape shape;                 // see DeriveTangents
};

// How a curve goes on past an end key; the letters are those files store.
enum class Extrapolation : char {
  Constant = 'C',            // the end key's value
  Repetition = 'R',          // the keys again, as a cycle
  RelativeRepetition = 'A',  // cycles, each offset by the last value less the first
  Mirror = 'M',              // cycles, every other one backwards
  KeepSlope = 'K',           // a line on with the end key's slope
};

struct CurveEnd {
  Extrapolation mode = Extrapolation::Constant;
  // Cycles before the value they end on holds: negative for no end, 0 for
  // none at all. Constant and keep-slope ignore it.
  std::int32_t repetitions = -1;
};

struct CurveData {
  double defaultValue = 0.0;
  std::vector<CurveKey> keys;  // increasing times
  CurveEnd before;
  CurveEnd after;
  bool edited = false;  // written back into the records on save
};

// Decodes the key and extrapolation records of an AnimationCurve object and
// derives its tangents. False, with a reason, when they are damaged or
// larger than maxKeys.
bool DecodeCurve(const std::vector<Node>& records, CurveData& out, std::string& error,
                 std::size_t maxKeys);
// Replaces the key records with the curve's keys and stored words, and the
// extrapolation records with the curve's ends where these differ from them.
void EncodeCurve(const CurveData& curve, std::vector<Node>& records);

// Derives every key's segment shape from the stored words and the
// neighbouring keys. Decoding and the editing functions below do this
// themselves; code that changes `keys` directly calls it afterwards.
void DeriveTangents(CurveData& curve);

// The value at a time in ticks. Past the end keys the curve extrapolates as
// it says; a curve without keys gives its default value.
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
  double Within(std::int64_t ticks);  // ticks within the first and last key
  double Extrapolated(const CurveEnd& end, bool before, std::int64_t ticks);

  const CurveData* curve_;
  std::size_t segment_ = 0;  // the key that starts the segment of the last time
};

// Editing, as tools key a curve: add a key at a time (replacing one there),
// set its value and interpolation.
std::size_t AddKey(CurveData& curve, std::int64_t ticks);
void SetKey(CurveData& curve, std::size_t index, float value, KeyInterpolation interpolation);
void ClearKeys(CurveData& curve);
// Multiplies the values and stored slopes by a factor (a change of units or
// a reversed axis), so that the curve scales as a whole: auto keys whose
// strong bias pushes their slopes on by a fixed amount store their slopes
// first.
void ScaleCurve(CurveData& curve, double factor);

// Flag bits of an interpolation, as tools write new keys.
std::uint32_t FlagsOf(KeyInterpolation interpolation);

}  // namespace KSVodoRoviv::fbx
