#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "fbxio/anim_curve.h"
#include "fbxio/animation.h"
#include "fbxio/fbx_time.h"
#include "fbxio/node_named.h"
#include "fbxio/samples.h"
#include "fbxio/scene.h"
#include "fbxio/scene_nodes.h"

namespace KSVodoRoviv::fbx {
namespace {

using namespace key_flags;

constexpr std::uint32_t kAuto = kCubic | kTangentAuto;
constexpr std::uint32_t kAutoTimeIndependent = kAuto | kTimeIndependent;
constexpr std::uint32_t kClamped = kAutoTimeIndependent | kClamp;
constexpr std::uint32_t kProgressive = kAutoTimeIndependent | kClampProgressive;
constexpr std::uint32_t kTcb = kCubic | kTangentTcb;
constexpr std::uint32_t kUser = kCubic | kTangentUser;

float PackedWeights(std::uint32_t right, std::uint32_t nextLeft) {
  return std::bit_cast<float>(right | (nextLeft << 16));
}

struct Key {
  double seconds;
  float value;
  std::uint32_t flags;
  KeyWords words = kDefaultKeyWords;
};

CurveData CurveFrom(std::initializer_list<Key> keys) {
  CurveData curve;
  for (const Key& k : keys) {
    curve.keys.push_back(CurveKey{
        .time = SecondsToTicks(k.seconds), .value = k.value, .flags = k.flags, .words = k.words});
  }
  DeriveTangents(curve);
  return curve;
}

// Three time-independent auto keys: up to 10 and back to 4, a second apart.
CurveData Spline() {
  return CurveFrom(
      {{0, 0, kAutoTimeIndependent}, {1, 10, kAutoTimeIndependent}, {2, 4, kAutoTimeIndependent}});
}

// Words of an auto key whose right side has bias `right` percent and whose
// next key's left side has `nextLeft` (stored with the opposite sign).
KeyWords Biases(float right, float nextLeft = 0.0f) {
  return {right, -nextLeft, std::bit_cast<float>(kDefaultPackedWeights), 0.0f};
}

KeyWords Tcb(float tension, float continuity, float bias) {
  return {tension, continuity, bias, 0.0f};
}

// The slopes that tools give keys whose tangents they derive, and the
// stored slopes that take their place elsewhere, at one key of a small curve.
TEST(FbxCurve, DerivedSlopesFollowTheNeighbouringKeys) {
  constexpr double kNone = std::numeric_limits<double>::quiet_NaN();  // side not checked
  struct Case {
    const char* what;
    CurveData curve;
    std::size_t key;
    double left;
    double right;
  };
  const Case cases[] = {
      {"time-independent: the chord across", Spline(), 1, 2.0, 2.0},
      {"first key points at its neighbour",
       CurveFrom({{0, 0, kAutoTimeIndependent}, {1, 10, kAutoTimeIndependent}}), 0, kNone, 10.0},
      {"last key points at its neighbour",
       CurveFrom({{0, 0, kAutoTimeIndependent}, {1, 10, kAutoTimeIndependent}}), 1, 10.0, kNone},
      {"uneven spacing weighs the chords",
       CurveFrom({{0, 0, kAuto}, {1, 10, kAuto}, {3, 4, kAuto}}), 1, 3.5, 3.5},
      {"bias pulls both sides towards the outgoing chord",
       CurveFrom({{0, 0, kAuto, Biases(0, 50)}, {1, 10, kAuto, Biases(50)}, {3, 4, kAuto}}), 1,
       0.25, 0.25},
      {"negative bias pulls towards the incoming chord",
       CurveFrom({{0, 0, kAuto, Biases(0, -50)}, {1, 10, kAuto, Biases(-50)}, {3, 4, kAuto}}), 1,
       6.75, 6.75},
      {"a broken auto key biases each side on its own",
       CurveFrom({{0, 0, kAuto}, {1, 10, kAuto | kTangentBreak, Biases(50)}, {3, 4, kAuto}}), 1,
       3.5, 0.25},
      {"a bias past 500 percent pushes on by the square of the excess",
       CurveFrom({{0, 0, kAuto, Biases(0, 600)}, {1, 10, kAuto, Biases(600)}, {3, 4, kAuto}}), 1,
       -75.5, -75.5},
      {"an end key's strong bias pushes its chord",
       CurveFrom({{0, 0, kAuto, Biases(600)}, {1, 10, kAuto}, {3, 4, kAuto}}), 0, kNone, 50.0},
      {"time-independent keys ignore the bias",
       CurveFrom({{0, 0, kAutoTimeIndependent, Biases(0, 600)},
                  {1, 10, kAutoTimeIndependent, Biases(600)},
                  {3, 4, kAutoTimeIndependent}}),
       1, 4.0 / 3.0, 4.0 / 3.0},
      {"a TCB key's continuity is no bias for an auto key after it",
       CurveFrom({{0, 0, kTcb, Tcb(0, 0.5f, 0)}, {1, 10, kAuto}, {3, 4, kAuto}}), 1, 3.5, 3.5},
      {"clamped beside an equal neighbour",
       CurveFrom({{0, 6, kClamped}, {1, 6, kClamped}, {2, 8, kClamped}}), 1, 0.0, 0.0},
      {"clamped but not flattened at an extreme",
       CurveFrom({{0, 6, kClamped}, {1, 8, kClamped}, {2, -1, kClamped}}), 1, -3.5, -3.5},
      {"clamp-progressive flattens an extreme",
       CurveFrom({{0, 0, kProgressive}, {1, 10, kProgressive}, {2, 4, kProgressive}}), 1, 0.0, 0.0},
      {"clamp-progressive flattens an end key",
       CurveFrom({{0, 0, kProgressive}, {1, 10, kProgressive}}), 0, kNone, 0.0},
      {"clamp-progressive keeps the handle short of a neighbour",
       CurveFrom({{0, 0, kProgressive}, {1, 1, kProgressive}, {2, 10, kProgressive}}), 1, 3.0, 3.0},
      {"clamp-progressive measures the handle with the key's own left weight",
       CurveFrom(
           {{0, 0, kProgressive | kWeightedNextLeft, KeyWords{0, 0, PackedWeights(3333, 1000), 0}},
            {1, 1, kProgressive},
            {2, 10, kProgressive}}),
       1, 5.0, 5.0},
      {"TCB from tension, continuity and bias",
       CurveFrom({{0, 0, kTcb, Tcb(0, 0, 0)},
                  {1, 10, kTcb, Tcb(0.5, 0.5, 0.5)},
                  {2, 4, kTcb, Tcb(0, 0, 0)}}),
       1, 0.75, 5.25},
      {"a TCB end key takes its one chord whole",
       CurveFrom({{0, 0, kTcb, Tcb(0, 0, 0)}, {1, 10, kTcb, Tcb(0.5, 0.5, 0.5)}}), 0, kNone, 10.0},
      {"a TCB key's continuity is no slope for a stored key after it",
       CurveFrom({{0, 0, kTcb, Tcb(0, 0.7f, 0)}, {1, 10, kUser}}), 1, 0.0, kNone},
      {"a linear key arrives with the slope the key before stores",
       CurveFrom({{0, 0, kUser, KeyWords{1, 7, kDefaultKeyWords[2], 0}}, {1, 10, kLinear}}), 1, 7.0,
       kNone},
      {"a broken stored key keeps both stored sides",
       CurveFrom({{0, 0, kUser | kTangentBreak, KeyWords{1, 7, kDefaultKeyWords[2], 0}},
                  {1, 10, kUser | kTangentBreak, KeyWords{-2, 0, kDefaultKeyWords[2], 0}},
                  {2, 4, kUser}}),
       1, 7.0, -2.0},
      // The key before stores the last key's left bias with the opposite sign.
      {"a last key's strong left bias pushes its chord",
       CurveFrom({{0, 0, kAuto, Biases(0, 600)}, {1, 10, kAuto}}), 1, 50.0, kNone},
      {"a first key's side without bias is its chord",
       CurveFrom({{0, 0, kAuto, Biases(0, 600)}, {1, 10, kAuto}}), 0, kNone, 10.0},
      // Along a straight line the bias has nothing to pull towards; a strong
      // one still pushes, by its own sign.
      {"a strong bias along a line pushes up",
       CurveFrom({{0, 0, kAuto, Biases(0, 600)}, {1, 10, kAuto, Biases(600)}, {2, 20, kAuto}}), 1,
       50.0, 50.0},
      {"a strong negative bias along a line pushes down",
       CurveFrom({{0, 0, kAuto, Biases(0, -600)}, {1, 10, kAuto, Biases(-600)}, {2, 20, kAuto}}), 1,
       -30.0, -30.0},
      {"a clamped first key beside an equal neighbour is flat",
       CurveFrom({{0, 6, kClamped}, {1, 6, kClamped}, {2, 8, kClamped}}), 0, kNone, 0.0},
      {"a clamped last key beside another value points at it",
       CurveFrom({{0, 6, kClamped}, {1, 6, kClamped}, {2, 8, kClamped}}), 2, 2.0, kNone},
      {"clamp-progressive measures the handle with the key's own right weight",
       CurveFrom(
           {{0, 0, kProgressive},
            {1, 9, kProgressive | kWeightedRight, KeyWords{0, 0, PackedWeights(9000, 3333), 0}},
            {2, 10, kProgressive}}),
       1, 1.0 / 0.9, 1.0 / 0.9},
      {"clamp-progressive limits a falling slope too",
       CurveFrom({{0, 10, kProgressive}, {1, 9, kProgressive}, {2, 0, kProgressive}}), 1, -3.0,
       -3.0},
      {"a TCB end key at the last key takes its chord whole",
       CurveFrom({{0, 0, kTcb, Tcb(0, 0, 0)}, {1, 10, kTcb, Tcb(0.5, 0.5, 0.5)}}), 1, 3.75, kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<CurveKey>& keys = c.curve.keys;
    if (!std::isnan(c.left)) {
      EXPECT_NEAR(keys[c.key - 1].shape.nextLeftSlope, c.left, 1e-6);
    }
    if (!std::isnan(c.right)) {
      EXPECT_NEAR(keys[c.key].shape.rightSlope, c.right, 1e-6);
    }
  }
}

// Tangent weights stretch a segment's handles in time: the value at a time
// comes from solving the Bezier's time for its parameter.
TEST(FbxCurve, WeightedSegmentsSolveTimeForTheirParameter) {
  constexpr std::uint32_t kWeighted = kUser | kWeightedRight | kWeightedNextLeft;
  struct Case {
    const char* what;
    std::uint32_t flags;
    float weights;
    double seconds;
    double value;
  };
  const Case cases[] = {
      // Both handles half the segment long: u = 1/4 falls at x = 0.296875.
      {"even weights", kWeighted, PackedWeights(5000, 5000), 0.296875, 1.5625},
      // Right 0.1, next left 0.9: u = 1/2 falls at x = 0.2.
      {"right and next-left halves", kWeighted, PackedWeights(1000, 9000), 0.2, 5.0},
      // Weights without their flags are 1/3: x = u, smoothstep.
      {"weights without flags", kUser, PackedWeights(1000, 9000), 0.2, 1.04},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CurveData curve =
        CurveFrom({{0, 0, c.flags, KeyWords{0, 0, c.weights, 0}}, {1, 10, kUser}});
    EXPECT_NEAR(EvaluateCurve(curve, SecondsToTicks(c.seconds)), c.value, 1e-6);
  }
}

// Past its end keys a curve holds, cycles, mirrors, cycles with an offset or
// goes on in a line, for as many cycles as it says.
TEST(FbxCurve, ExtrapolationRepeatsMirrorsAndKeepsSlope) {
  using E = Extrapolation;
  struct Case {
    const char* what;
    CurveEnd before;
    CurveEnd after;
    double seconds;
    double value;
  };
  // A line from 0 at 0 s to 10 at 1 s.
  const Case cases[] = {
      {"constant after", {}, {}, 5.0, 10.0},
      {"constant before", {}, {}, -5.0, 0.0},
      {"repetition", {}, {E::Repetition, -1}, 3.25, 2.5},
      {"repetition before", {E::Repetition, -1}, {}, -0.25, 7.5},
      {"relative repetition", {}, {E::RelativeRepetition, -1}, 3.5, 35.0},
      {"relative repetition before", {E::RelativeRepetition, -1}, {}, -0.25, -2.5},
      {"mirror: the first cycle backwards", {}, {E::Mirror, -1}, 1.25, 7.5},
      {"mirror: the second forwards", {}, {E::Mirror, -1}, 2.25, 2.5},
      {"mirror before", {E::Mirror, -1}, {}, -0.25, 2.5},
      {"two repetitions end on the last key", {}, {E::Repetition, 2}, 5.0, 10.0},
      {"two relative repetitions end two offsets up", {}, {E::RelativeRepetition, 2}, 5.0, 30.0},
      {"two relative repetitions before end two offsets down",
       {E::RelativeRepetition, 2},
       {},
       -5.0,
       -20.0},
      {"one mirrored cycle ends on the first key", {}, {E::Mirror, 1}, 5.0, 0.0},
      {"two mirrored cycles end on the last key", {}, {E::Mirror, 2}, 5.0, 10.0},
      {"no repetitions hold the end", {}, {E::Repetition, 0}, 1.25, 10.0},
      {"keep slope after", {}, {E::KeepSlope, -1}, 2.0, 20.0},
      {"keep slope before", {E::KeepSlope, 3}, {}, -1.5, -15.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CurveData curve = CurveFrom({{0, 0, kLinear}, {1, 10, kLinear}});
    curve.before = c.before;
    curve.after = c.after;
    EXPECT_NEAR(EvaluateCurve(curve, SecondsToTicks(c.seconds)), c.value, 1e-6);
  }
}

// A curve whose cycles tell their direction and parity apart: 0 at 0 s, 10 at
// 1 s, 4 at 2 s, linear, so a cycle is 2 s long and ends 4 higher than it
// starts. Past either end it cycles from the nearer end (a cycle boundary
// starts a new cycle), counts its cycles in both directions, and holds where
// the last counted cycle ends.
TEST(FbxCurve, ExtrapolationCountsCyclesInBothDirections) {
  using E = Extrapolation;
  struct Case {
    const char* what;
    CurveEnd end;
    double seconds;
    double value;
  };
  const Case cases[] = {
      {"repetition, inside the first cycle after", {E::Repetition, -1}, 2.5, 5.0},
      {"repetition, on a cycle boundary after", {E::Repetition, -1}, 4.0, 0.0},
      {"repetition, far after", {E::Repetition, -1}, 2003.5, 7.0},
      {"repetition, inside the first cycle before", {E::Repetition, -1}, -0.5, 7.0},
      {"repetition, on a cycle boundary before", {E::Repetition, -1}, -2.0, 4.0},
      {"repetition, far before", {E::Repetition, -1}, -2000.5, 7.0},
      {"one repetition, inside it", {E::Repetition, 1}, 2.5, 5.0},
      {"one repetition, where it ends", {E::Repetition, 1}, 4.0, 4.0},
      {"one repetition, after it", {E::Repetition, 1}, 4.5, 4.0},
      {"one repetition before, after it", {E::Repetition, 1}, -2.5, 0.0},
      {"two repetitions, inside the second", {E::Repetition, 2}, 4.5, 5.0},
      {"two repetitions, after them", {E::Repetition, 2}, 6.5, 4.0},
      {"no repetition after", {E::Repetition, 0}, 2.5, 4.0},
      {"no repetition before", {E::Repetition, 0}, -0.5, 0.0},
      {"relative, inside the first cycle after", {E::RelativeRepetition, -1}, 2.5, 9.0},
      {"relative, inside the second cycle after", {E::RelativeRepetition, -1}, 4.5, 13.0},
      {"relative, on a cycle boundary after", {E::RelativeRepetition, -1}, 4.0, 8.0},
      {"relative, far after", {E::RelativeRepetition, -1}, 2003.5, 4011.0},
      {"relative, inside the first cycle before", {E::RelativeRepetition, -1}, -0.5, 3.0},
      {"relative, inside the second cycle before", {E::RelativeRepetition, -1}, -2.5, -1.0},
      {"relative, on a cycle boundary before", {E::RelativeRepetition, -1}, -2.0, -4.0},
      {"one relative cycle, after it", {E::RelativeRepetition, 1}, 10.0, 8.0},
      {"one relative cycle before, after it", {E::RelativeRepetition, 1}, -10.0, -4.0},
      {"two relative cycles before, after them", {E::RelativeRepetition, 2}, -10.0, -8.0},
      {"no relative cycle before", {E::RelativeRepetition, 0}, -10.0, 0.0},
      {"mirror, the first cycle after runs back", {E::Mirror, -1}, 2.5, 7.0},
      {"mirror, the second cycle after runs on", {E::Mirror, -1}, 4.5, 5.0},
      {"mirror, on a cycle boundary after", {E::Mirror, -1}, 4.0, 0.0},
      {"mirror, the third cycle after runs back", {E::Mirror, -1}, 6.5, 7.0},
      {"mirror, the first cycle before runs back", {E::Mirror, -1}, -0.5, 5.0},
      {"mirror, the second cycle before runs on", {E::Mirror, -1}, -2.5, 7.0},
      {"mirror, on a cycle boundary before", {E::Mirror, -1}, -2.0, 4.0},
      {"one mirrored cycle after ends on the first key", {E::Mirror, 1}, 10.0, 0.0},
      {"two mirrored cycles after end on the last key", {E::Mirror, 2}, 10.0, 4.0},
      {"three mirrored cycles after end on the first key", {E::Mirror, 3}, 10.0, 0.0},
      {"one mirrored cycle before ends on the last key", {E::Mirror, 1}, -10.0, 4.0},
      {"two mirrored cycles before end on the first key", {E::Mirror, 2}, -10.0, 0.0},
      {"keep slope after ignores the count", {E::KeepSlope, 0}, 3.0, -2.0},
      {"keep slope before ignores the count", {E::KeepSlope, 0}, -1.0, -10.0},
      {"constant ignores the count", {E::Constant, 3}, 10.0, 4.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CurveData curve = CurveFrom({{0, 0, kLinear}, {1, 10, kLinear}, {2, 4, kLinear}});
    (c.seconds < 0 ? curve.before : curve.after) = c.end;
    EXPECT_NEAR(EvaluateCurve(curve, SecondsToTicks(c.seconds)), c.value, 1e-6);
  }
}

// At its first and last key a curve has their values whatever it does past
// them, and a lone key holds at every time, as no cycle has a length.
TEST(FbxCurve, EndKeysAndLoneKeysHoldTheirValues) {
  for (const Extrapolation mode :
       {Extrapolation::Constant, Extrapolation::Repetition, Extrapolation::RelativeRepetition,
        Extrapolation::Mirror, Extrapolation::KeepSlope}) {
    for (const std::int32_t repetitions : {-1, 0, 1, 2}) {
      SCOPED_TRACE(std::string(1, static_cast<char>(mode)) + " " + std::to_string(repetitions));
      CurveData curve = CurveFrom({{0, 0, kLinear}, {1, 10, kLinear}, {2, 4, kLinear}});
      curve.before = curve.after = {mode, repetitions};
      EXPECT_EQ(EvaluateCurve(curve, 0), 0.0);
      EXPECT_EQ(EvaluateCurve(curve, SecondsToTicks(2.0)), 4.0);
      CurveData lone = CurveFrom({{1, 3, kAutoTimeIndependent}});
      lone.before = lone.after = {mode, repetitions};
      for (const double seconds : {-7.5, 0.0, 1.0, 2.0, 9.25}) {
        EXPECT_EQ(EvaluateCurve(lone, SecondsToTicks(seconds)), 3.0) << seconds << " s";
      }
    }
  }
}

// Keep slope goes on with the end key's own tangent: a derived one, a stored
// one, none past a constant segment, and none for a lone key.
TEST(FbxCurve, KeepSlopeUsesTheEndTangents) {
  const CurveEnd keep{Extrapolation::KeepSlope, -1};
  struct Case {
    const char* what;
    CurveData curve;
    double seconds;
    double value;
  };
  const Case cases[] = {
      {"derived at the first key", Spline(), -1.0, -10.0},
      {"derived at the last key", Spline(), 3.0, -2.0},
      {"stored for the next key's left side",
       CurveFrom({{0, 0, kUser, KeyWords{1, -3, kDefaultKeyWords[2], 0}}, {1, 10, kUser}}), 2.0,
       7.0},
      {"flat past a constant segment", CurveFrom({{0, 0, kConstant}, {1, 10, kConstant}}), 3.0,
       10.0},
      {"a lone key holds", CurveFrom({{0, 3, kUser, KeyWords{5, 5, kDefaultKeyWords[2], 0}}}), 10.0,
       3.0},
      // A linear end segment goes on with its chord, not with the slopes the
      // keys at its ends store or derive.
      {"the chord of a linear first segment",
       CurveFrom({{0, 0, kLinear, KeyWords{3, 5, kDefaultKeyWords[2], 0}},
                  {1, 10, kUser, KeyWords{-1, 0, kDefaultKeyWords[2], 0}}}),
       -1.0, -10.0},
      {"the chord of a linear last segment",
       CurveFrom({{0, 0, kAutoTimeIndependent},
                  {1, 10, kLinear, KeyWords{3, 5, kDefaultKeyWords[2], 0}},
                  {2, 4, kUser}}),
       3.0, -2.0},
      // Weights stretch the handles in time, not the slope they end on.
      {"weighted first key",
       CurveFrom({{0, 0, kUser | kWeightedRight | kWeightedNextLeft,
                   KeyWords{2, -3, PackedWeights(5000, 2000), 0}},
                  {1, 10, kUser}}),
       -1.0, -2.0},
      {"weighted last key",
       CurveFrom({{0, 0, kUser | kWeightedRight | kWeightedNextLeft,
                   KeyWords{2, -3, PackedWeights(5000, 2000), 0}},
                  {1, 10, kUser}}),
       2.0, 7.0},
      // A strong bias on an auto end key pushes its chord on.
      {"biased auto first key",
       CurveFrom({{0, 0, kAuto, Biases(600)}, {1, 10, kAuto}, {3, 4, kAuto}}), -1.0, -50.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CurveData curve = c.curve;
    curve.before = keep;
    curve.after = keep;
    EXPECT_NEAR(EvaluateCurve(curve, SecondsToTicks(c.seconds)), c.value, 1e-9);
  }
}

// Times at the ends of the tick range, far past keys that are themselves far
// apart, give finite values in every mode.
TEST(FbxCurve, ExtrapolationIsFiniteAtTheEndsOfTime) {
  constexpr std::int64_t kFar = 7'700'000'000'000'000;  // about 1.7e5 s
  CurveData curve;
  for (const auto& [t, v] : {std::pair{-kFar, -1.0f}, std::pair{kFar, 3e38f}}) {
    curve.keys.push_back(CurveKey{.time = t, .value = v, .flags = kAutoTimeIndependent});
  }
  DeriveTangents(curve);
  for (const Extrapolation mode :
       {Extrapolation::Constant, Extrapolation::Repetition, Extrapolation::RelativeRepetition,
        Extrapolation::Mirror, Extrapolation::KeepSlope}) {
    for (const std::int32_t repetitions : {-1, 0, 1, std::numeric_limits<std::int32_t>::max()}) {
      curve.before = curve.after = {mode, repetitions};
      for (const std::int64_t t :
           {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()}) {
        EXPECT_TRUE(std::isfinite(EvaluateCurve(curve, t)))
            << static_cast<char>(mode) << " " << repetitions << " at " << t;
      }
    }
  }
}

// Keys at both ends of the float range, a second apart, give finite values
// between them whatever the segment.
TEST(FbxCurve, KeysAtTheEndsOfFloatGiveFiniteValues) {
  for (const std::uint32_t flags :
       {kLinear, kUser, kAuto, kAutoTimeIndependent, kProgressive, kTcb}) {
    const CurveData curve = CurveFrom({{0, -3e38f, flags}, {1, 3e38f, flags}, {2, -3e38f, flags}});
    for (const double seconds : {0.0, 0.25, 0.5, 1.0, 1.75}) {
      EXPECT_TRUE(std::isfinite(EvaluateCurve(curve, SecondsToTicks(seconds))))
          << std::hex << flags << std::dec << " at " << seconds << " s";
    }
  }
}

// A curve writes back the words it read, biases and velocities included, not
// the slopes derived from them, whether or not it was edited since.
TEST(FbxCurve, SavingKeepsTheStoredWordsAndExtrapolation) {
  const KeyWords biased = {50.0f, -25.0f, PackedWeights(3333, 3333), PackedWeights(0xf449, 7)};
  CurveData curve = CurveFrom(
      {{0, 0, kAuto, biased}, {1, 10, kAuto | kTangentBreak, biased}, {3, 4, kAuto, biased}});
  curve.before = {Extrapolation::Mirror, 2};
  curve.after = {Extrapolation::RelativeRepetition, -1};
  std::vector<Node> records;
  EncodeCurve(curve, records);
  CurveData back;
  std::string error;
  ASSERT_TRUE(DecodeCurve(records, back, error, 100)) << error;
  SetKey(back, 2, 5.0f, KeyInterpolation::Linear);
  std::vector<Node> again = records;
  EncodeCurve(back, again);
  CurveData edited;
  ASSERT_TRUE(DecodeCurve(again, edited, error, 100)) << error;
  ASSERT_EQ(edited.keys.size(), 3u);
  for (std::size_t k = 0; k < 2; ++k) {
    for (std::size_t w = 0; w < biased.size(); ++w) {
      EXPECT_EQ(std::bit_cast<std::uint32_t>(edited.keys[k].words[w]),
                std::bit_cast<std::uint32_t>(biased[w]))
          << "key " << k << " word " << w;
    }
  }
  EXPECT_EQ(edited.keys[2].flags, FlagsOf(KeyInterpolation::Linear));
  EXPECT_EQ(edited.before.mode, Extrapolation::Mirror);
  EXPECT_EQ(edited.before.repetitions, 2);
  EXPECT_EQ(edited.after.mode, Extrapolation::RelativeRepetition);
  EXPECT_EQ(edited.after.repetitions, -1);
  // Ends changed after loading replace the records they were read from.
  edited.before = {};
  edited.after = {Extrapolation::KeepSlope, 0};
  EncodeCurve(edited, again);
  CurveData changed;
  ASSERT_TRUE(DecodeCurve(again, changed, error, 100)) << error;
  EXPECT_EQ(changed.before.mode, Extrapolation::Constant);
  EXPECT_EQ(changed.before.repetitions, -1);
  EXPECT_EQ(changed.after.mode, Extrapolation::KeepSlope);
  EXPECT_EQ(changed.after.repetitions, 0);
}

// A change of units scales the values and the stored slopes with them, so
// the curve scales as a whole; biases, tension and weights are no values.
TEST(FbxCurve, ScalingLeavesBiasesAndTcbWordsAlone) {
  const KeyWords userSlopes = {2.0f, -3.0f, PackedWeights(1000, 9000), 0.0f};
  // The second word of a stored key before an auto key is that key's bias.
  const KeyWords beforeAuto = {1.0f, -50.0f, kDefaultKeyWords[kWordWeights], 0.0f};
  const KeyWords tcb = Tcb(0.5f, 0.5f, 0.5f);
  // The second word of an auto key before a stored key is that key's slope.
  const KeyWords autoBeforeStored = {50.0f, 4.0f, kDefaultKeyWords[kWordWeights], 0.0f};
  const CurveData curve = CurveFrom({{0, 0, kUser | kWeightedRight | kWeightedNextLeft, userSlopes},
                                     {1, 10, kUser, beforeAuto},
                                     {3, 4, kAuto, Biases(50)},
                                     {4, 6, kTcb, tcb},
                                     {5, 2, kTcb, tcb},
                                     {6, 3, kAuto, autoBeforeStored},
                                     {7, 8, kUser}});
  CurveData scaled = curve;
  ScaleCurve(scaled, 10.0);
  EXPECT_TRUE(scaled.edited);
  const KeyWords expected[] = {{20.0f, -30.0f, userSlopes[2], 0.0f},
                               {10.0f, -50.0f, beforeAuto[2], 0.0f},
                               Biases(50),
                               tcb,
                               tcb,
                               {50.0f, 40.0f, autoBeforeStored[2], 0.0f},
                               kDefaultKeyWords};
  for (std::size_t k = 0; k < scaled.keys.size(); ++k) {
    for (std::size_t w = 0; w < expected[k].size(); ++w) {
      EXPECT_EQ(std::bit_cast<std::uint32_t>(scaled.keys[k].words[w]),
                std::bit_cast<std::uint32_t>(expected[k][w]))
          << "key " << k << " word " << w;
    }
  }
  for (const double seconds : {0.25, 0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5}) {
    const std::int64_t t = SecondsToTicks(seconds);
    EXPECT_NEAR(EvaluateCurve(scaled, t), 10.0 * EvaluateCurve(curve, t), 1e-4) << seconds;
  }
}

// A bias past 500 percent pushes a slope by an amount of its own, not a share
// of the values: a change of units or a turned axis still scales such a
// curve as a whole, at its keys, between them and on past its ends.
TEST(FbxCurve, ScalingKeepsTheShapeOfStronglyBiasedKeys) {
  const CurveData curve = CurveFrom({{0, 0, kAuto, Biases(600, 600)},
                                     {1, 10, kAuto, Biases(-700, 650)},
                                     {2, 20, kAuto | kTangentBreak, Biases(550)},
                                     {3, 4, kUser, KeyWords{2, -580, kDefaultKeyWords[2], 0}},
                                     {5, 6, kAuto, Biases(620)},
                                     {6, 6, kAuto}});
  for (const double factor : {0.01, -1.0, -100.0}) {
    SCOPED_TRACE(factor);
    CurveData original = curve;
    original.before = original.after = {Extrapolation::KeepSlope, -1};
    CurveData scaled = original;
    ScaleCurve(scaled, factor);
    for (const double seconds : {-1.0, 0.25, 0.5, 1.0, 1.5, 2.5, 3.5, 4.5, 5.5, 7.0}) {
      const std::int64_t t = SecondsToTicks(seconds);
      const double expected = factor * EvaluateCurve(original, t);
      EXPECT_NEAR(EvaluateCurve(scaled, t), expected, 1e-5 * std::max(1.0, std::fabs(expected)))
          << seconds << " s";
    }
  }
}

// Saved in either form and loaded again, a curve extrapolates as before.
TEST(FbxCurve, ExtrapolationSurvivesSavingInEitherForm) {
  Scene scene;
  Object& stack = CreateStack(scene, "Take");
  Object& layer = CreateLayer(scene, "Layer");
  AddLayer(scene, stack, layer);
  Object& node = CreateNode(scene, "A");
  scene.AttachChild(scene.RootNode(), node);
  CurveData& keys = KeysOf(*CurveOf(scene, node, "Lcl Translation", "X", layer, true));
  SetKey(keys, AddKey(keys, 0), 0.0f, KeyInterpolation::Linear);
  SetKey(keys, AddKey(keys, kTicksPerSecond), 10.0f, KeyInterpolation::Linear);
  keys.before = {Extrapolation::KeepSlope, -1};
  keys.after = {Extrapolation::Mirror, 3};
  const std::int64_t times[] = {-kTicksPerSecond, kTicksPerSecond * 9 / 4, 10 * kTicksPerSecond};
  for (const DocumentFormat format : {DocumentFormat::Binary, DocumentFormat::Ascii}) {
    const std::string path = testing::TempPath("curve_ends.fbx");
    std::string error;
    ASSERT_TRUE(scene.Save(path, format, error)) << error;
    Scene loaded;
    ASSERT_TRUE(Scene::Load(path, loaded, error)) << error;
    std::filesystem::remove(path);
    const Object* a = testing::NodeNamed(loaded, "A");
    ASSERT_NE(a, nullptr);
    const Object* curve =
        FindCurve(loaded, *a, "Lcl Translation", "X", *Layers(loaded, *Stacks(loaded).front())[0]);
    ASSERT_NE(curve, nullptr);
    for (const std::int64_t t : times) {
      EXPECT_NEAR(EvaluateCurve(KeysOf(*curve), t), EvaluateCurve(keys, t), 1e-9) << t;
    }
  }
}

struct ToolValue {
  std::string node, property, channel;
  double seconds = 0.0;
  double value = 0.0;
};

// Columns: node, property, channel, seconds, value.
std::vector<ToolValue> ReadToolCsv(const std::string& path) {
  std::vector<ToolValue> rows;
  for (const std::vector<std::string>& cells : testing::CsvRows(path)) {
    rows.push_back(
        {cells.at(0), cells.at(1), cells.at(2), std::stod(cells.at(3)), std::stod(cells.at(4))});
  }
  return rows;
}

// A stored tangent weight is read as whole ten-thousandths, as the world
// matrices beside the files require. The tools' own samples fit a scale of
// 1/9999 better (3333 is then exactly a third, 4999 a half), which lies
// within one step above ours, so on segments with stored weights the test
// allows what one step of weight changes at that time; 0 elsewhere.
double WeightStepSlack(const CurveData& curve, std::int64_t ticks, double value) {
  CurveData stepped = curve;
  for (CurveKey& k : stepped.keys) {
    if ((k.flags & (kWeightedRight | kWeightedNextLeft)) == 0) continue;
    const auto packed = std::bit_cast<std::uint32_t>(k.words[kWordWeights]);
    const auto step = [](std::uint32_t half) { return std::min<std::uint32_t>(half + 1, 10000); };
    k.words[kWordWeights] = PackedWeights(step(packed & 0xffff), step(packed >> 16));
  }
  DeriveTangents(stepped);
  return std::fabs(EvaluateCurve(stepped, ticks) - value);
}

// The values that the authoring tools themselves sampled from one curve of
// each sample file: the first layer's curve, at the listed seconds.
TEST(FbxCurve, CurvesMatchTheValuesTheirToolsSampled) {
  std::vector<std::string> tables;
  for (const std::string& fbx : testing::FbxFilesIn(testing::AnimationSampleFolder())) {
    const std::string table = std::filesystem::path(fbx).replace_extension(".tool.csv").string();
    if (std::filesystem::exists(table)) tables.push_back(table);
  }
  if (tables.empty()) {
    GTEST_SKIP() << "no tool values: set KINOSDK_FBX_ANIMATION_SAMPLES";
  }
  for (const std::string& table : tables) {
    SCOPED_TRACE(table);
    Scene scene;
    std::string error;
    const std::string fbx =
        std::filesystem::path(table).replace_extension().replace_extension(".fbx").string();
    ASSERT_TRUE(Scene::Load(fbx, scene, error)) << error;
    const std::vector<Object*> stacks = Stacks(scene);
    ASSERT_FALSE(stacks.empty());
    const std::vector<Object*> layers = Layers(scene, *stacks.front());
    ASSERT_FALSE(layers.empty());
    const std::vector<ToolValue> rows = ReadToolCsv(table);
    ASSERT_FALSE(rows.empty());
    for (const ToolValue& row : rows) {
      const Object* node = testing::NodeNamed(scene, row.node);
      ASSERT_NE(node, nullptr) << row.node;
      const Object* curve = FindCurve(scene, *node, row.property, row.channel, *layers.front());
      ASSERT_NE(curve, nullptr) << row.property << " " << row.channel;
      const std::int64_t ticks = SecondsToTicks(row.seconds);
      const double ours = EvaluateCurve(KeysOf(*curve), ticks);
      EXPECT_NEAR(ours, row.value, 1e-3 + WeightStepSlack(KeysOf(*curve), ticks, ours))
          << row.seconds << " s";
    }
  }
}

}  // namespace
}  // namespace KSVodoRoviv::fbx
