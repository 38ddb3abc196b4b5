#include "fbxio/curve_tangents.h"

#include <algorithm>
#include <cmath>

namespace KSVodoRoviv::fbx {

namespace {

// Packed tangent weights: two 16-bit halves in ten-thousandths.
constexpr double kWeightScale = 10000.0;
constexpr int kNextLeftWeightShift = 16;
constexpr std::uint32_t kWeightMask = 0xffff;
// Auto biases are percents; below this share of the slope a bias is none,
// and two sides whose biases differ by less than this many percent are one
// unbroken bias.
constexpr double kBiasPercent = 100.0;
constexpr double kNoBiasShare = 1e-4;
constexpr double kSameBiasPercent = 1e-4;
// A bias beyond this share pushes the slope on by a square of the excess,
// in the direction in which the bias pulled it (or the bias's own sign
// when it hardly pulled at all).
constexpr double kStrongBias = 5.0;
constexpr double kStrongBiasGain = 40.0;
constexpr double kNoPull = 1e-5;
// Keys this close in value count as equal for a clamped tangent.
constexpr double kClampTolerance = 0.0;

enum class TangentKind { Stored, Auto, Tcb };

TangentKind TangentOf(std::uint32_t flags) {
  if ((flags & key_flags::kTangentTcb) != 0) return TangentKind::Tcb;
  if ((flags & key_flags::kTangentUser) != 0) return TangentKind::Stored;
  if ((flags & key_flags::kTangentAuto) != 0) return TangentKind::Auto;
  return TangentKind::Stored;
}

bool IsCubic(const CurveKey& k) { return InterpolationOf(k.flags) == KeyInterpolation::Cubic; }

bool IsCubicWith(const CurveKey& k, TangentKind kind) {
  return IsCubic(k) && TangentOf(k.flags) == kind;
}

// A stored word read as a number; damaged words read as 0.
double Word(const CurveKey& k, std::size_t index) {
  const float w = k.words[index];
  return std::isfinite(w) ? w : 0.0;
}

// One of the two weights packed into a key's third word, if its flag says it
// is stored; a TCB key's third word is its bias, so its weights are the default.
double Weight(const CurveKey& k, std::uint32_t flag, int shift) {
  if ((k.flags & flag) == 0 || !IsCubic(k) || TangentOf(k.flags) == TangentKind::Tcb) {
    return kDefaultTangentWeight;
  }
  const auto packed = std::bit_cast<std::uint32_t>(k.words[kWordWeights]);
  return std::min(static_cast<double>((packed >> shift) & kWeightMask) / kWeightScale, 1.0);
}

double Sign(double x) { return x < 0.0 ? -1.0 : 1.0; }

// A key with the keys beside it, where they exist at other times.
struct Neighbourhood {
  const CurveKey* previous = nullptr;
  const CurveKey& key;
  const CurveKey* next = nullptr;
};

Neighbourhood Around(const std::vector<CurveKey>& keys, std::size_t k) {
  Neighbourhood n{nullptr, keys[k], nullptr};
  if (k > 0 && keys[k - 1].time < keys[k].time) n.previous = &keys[k - 1];
  if (k + 1 < keys.size() && keys[k + 1].time > keys[k].time) n.next = &keys[k + 1];
  return n;
}

double StrongBiasPush(double share) {
  const double excess = share - kStrongBias;
  return excess > 0.0 ? kStrongBiasGain * excess * excess : 0.0;
}

// The slope of one side of an auto key, biased towards the chord on one side.
double AutoSlope(const Neighbourhood& n, double bias, double leftWeight, double rightWeight) {
  const std::uint32_t flags = n.key.flags;
  const bool timeIndependent = (flags & key_flags::kTimeIndependent) != 0;
  const double share = std::fabs(bias) / kBiasPercent;
  if (n.previous == nullptr && n.next == nullptr) return 0.0;
  if (n.previous == nullptr || n.next == nullptr) {
    // An end key points at its one neighbour.
    if ((flags & key_flags::kClampProgressive) != 0) return 0.0;
    const CurveKey& other = n.previous != nullptr ? *n.previous : *n.next;
    const double rise = std::fabs(static_cast<double>(other.value) - n.key.value);
    if ((flags & key_flags::kClamp) != 0 && rise <= kClampTolerance) return 0.0;
    const double chord = n.previous != nullptr ? Chord(other, n.key) : Chord(n.key, other);
    return timeIndependent ? chord : chord + Sign(bias) * StrongBiasPush(share);
  }
  const CurveKey& prev = *n.previous;
  const CurveKey& next = *n.next;
  const double riseIn = static_cast<double>(n.key.value) - prev.value;
  const double riseOut = static_cast<double>(next.value) - n.key.value;
  if ((flags & key_flags::kClamp) != 0 &&
      std::min(std::fabs(riseIn), std::fabs(riseOut)) <= kClampTolerance) {
    return 0.0;
  }
  const double chordIn = Chord(prev, n.key);
  const double chordOut = Chord(n.key, next);
  const double across = Chord(prev, next);
  double slope = across;
  if (!timeIndependent) {
    // The chord across, averaged with the two chords weighted by how close
    // the key sits to each neighbour.
    const double spanIn = SecondsBetween(prev.time, n.key.time);
    const double spanAll = SecondsBetween(prev.time, next.time);
    const double d = spanAll > 0.0 ? spanIn / spanAll : 0.5;
    slope = 0.5 * across + 0.5 * ((1.0 - d) * chordIn + d * chordOut);
    if (share > kNoBiasShare) {
      const double target = bias > 0.0 ? chordOut : chordIn;
      const double pull = target - slope;
      slope = (1.0 - share) * slope + share * target;
      slope += (std::fabs(pull) <= kNoPull ? Sign(bias) : Sign(pull)) * StrongBiasPush(share);
    }
  }
  if ((flags & key_flags::kClampProgressive) != 0) {
    // The tangent's handle may reach no further than either neighbour's value.
    const double sign = Sign(slope);
    const auto limit = [sign](double rise, double handle) {
      return handle > 0.0 ? std::max(sign * rise / handle, 0.0) : 0.0;
    };
    const double maxIn = limit(riseIn, leftWeight * SecondsBetween(prev.time, n.key.time));
    const double maxOut = limit(riseOut, rightWeight * SecondsBetween(n.key.time, next.time));
    slope = sign * std::min({std::fabs(slope), maxIn, maxOut});
  }
  return slope;
}

// The two slopes of a TCB key from its tension, continuity and bias.
struct Sides {
  double left = 0.0;
  double right = 0.0;
};

Sides TcbSlopes(const Neighbourhood& n) {
  const double tension = Word(n.key, kWordTcbTension);
  const double continuity = Word(n.key, kWordTcbContinuity);
  const double bias = Word(n.key, kWordTcbBias);
  const double in = n.previous != nullptr ? Chord(*n.previous, n.key) : 0.0;
  const double out = n.next != nullptr ? Chord(n.key, *n.next) : 0.0;
  const double f = (n.previous != nullptr && n.next != nullptr ? 0.5 : 1.0) * (1.0 - tension);
  return {f * ((1.0 + bias) * (1.0 - continuity) * in + (1.0 - bias) * (1.0 + continuity) * out),
          f * ((1.0 + bias) * (1.0 + continuity) * in + (1.0 - bias) * (1.0 - continuity) * out)};
}

// Whether a key's second word speaks of the next key's left side: constant
// and TCB keys use it for something else.
bool HasNextLeftWord(const CurveKey& k) {
  return InterpolationOf(k.flags) != KeyInterpolation::Constant &&
         !IsCubicWith(k, TangentKind::Tcb);
}

// The second word of the key before key k, where it speaks of key k's left side.
double StoredLeft(const std::vector<CurveKey>& keys, std::size_t k) {
  return k > 0 && HasNextLeftWord(keys[k - 1]) ? Word(keys[k - 1], kWordNextLeft) : 0.0;
}

// The biases of an auto key's two sides in percent. The previous key stores
// the left one with the opposite sign.
Sides AutoBiases(const std::vector<CurveKey>& keys, std::size_t k) {
  const double right = Word(keys[k], kWordRight);
  const double left = -StoredLeft(keys, k);
  return {std::fabs(right - left) <= kSameBiasPercent ? right : left, right};
}

// Both slopes of key k, for the segments on either side of it.
Sides SlopesOf(const std::vector<CurveKey>& keys, std::size_t k) {
  const CurveKey& key = keys[k];
  const double storedLeft = StoredLeft(keys, k);
  if (!IsCubic(key)) return {storedLeft, 0.0};
  const Neighbourhood n = Around(keys, k);
  switch (TangentOf(key.flags)) {
    case TangentKind::Tcb:
      return TcbSlopes(n);
    case TangentKind::Auto: {
      const Sides bias = AutoBiases(keys, k);
      const double leftWeight =
          k > 0 ? Weight(keys[k - 1], key_flags::kWeightedNextLeft, kNextLeftWeightShift)
                : kDefaultTangentWeight;
      const double rightWeight = Weight(key, key_flags::kWeightedRight, 0);
      return {AutoSlope(n, bias.left, leftWeight, rightWeight),
              AutoSlope(n, bias.right, leftWeight, rightWeight)};
    }
    case TangentKind::Stored:
      break;
  }
  return {storedLeft, Word(key, kWordRight)};
}

// Whether a bias beyond kStrongBias pushes a slope of the key on: by an
// amount in value units that is no share of the values.
bool PushedByStrongBias(const std::vector<CurveKey>& keys, std::size_t k) {
  if (!IsCubicWith(keys[k], TangentKind::Auto) ||
      (keys[k].flags & key_flags::kTimeIndependent) != 0) {
    return false;
  }
  const Sides bias = AutoBiases(keys, k);
  return std::max(std::fabs(bias.left), std::fabs(bias.right)) / kBiasPercent > kStrongBias;
}

// A slope in single precision; one too steep for it is none.
float Narrowed(double slope) {
  const auto f = static_cast<float>(slope);
  return std::isfinite(f) ? f : 0.0f;
}

// The shape of the segment that key k starts, from the slopes of its two ends.
SegmentShape ShapeOf(const CurveKey& key, const Sides& start, const Sides* end) {
  SegmentShape shape;
  shape.rightSlope = Narrowed(start.right);
  if (end != nullptr) shape.nextLeftSlope = Narrowed(end->left);
  shape.rightWeight = static_cast<float>(Weight(key, key_flags::kWeightedRight, 0));
  shape.nextLeftWeight =
      static_cast<float>(Weight(key, key_flags::kWeightedNextLeft, kNextLeftWeightShift));
  return shape;
}

void DeriveRange(std::vector<CurveKey>& keys, std::size_t first, std::size_t end) {
  end = std::min(end, keys.size());
  // A key's slopes serve the segment it ends and the one it starts: each is
  // worked out once for a run of cubic keys.
  Sides slopes;
  bool slopesOfK = false;
  for (std::size_t k = first; k < end; ++k) {
    CurveKey& key = keys[k];
    if (!IsCubic(key)) {  // only a cubic segment has a shape
      key.shape = SegmentShape{};
      slopesOfK = false;
      continue;
    }
    if (!slopesOfK) slopes = SlopesOf(keys, k);
    const Sides start = slopes;
    slopesOfK = k + 1 < keys.size();
    if (slopesOfK) slopes = SlopesOf(keys, k + 1);
    key.shape = ShapeOf(key, start, slopesOfK ? &slopes : nullptr);
  }
}

}  // namespace

double Chord(const CurveKey& from, const CurveKey& to) {
  if (to.time <= from.time) return 0.0;
  return (static_cast<double>(to.value) - from.value) / SecondsBetween(from.time, to.time);
}

bool DerivesSlopes(const CurveKey& key) {
  return IsCubic(key) && TangentOf(key.flags) != TangentKind::Stored;
}

bool StoresNextLeftSlope(const std::vector<CurveKey>& keys, std::size_t k) {
  return HasNextLeftWord(keys[k]) && (k + 1 == keys.size() || !DerivesSlopes(keys[k + 1]));
}

void StoreStronglyBiasedSlopes(std::vector<CurveKey>& keys) {
  // Every slope is found before a word changes: a key's second word may be
  // the bias of the key after it.
  std::vector<std::pair<std::size_t, Sides>> pushed;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    if (!PushedByStrongBias(keys, k)) continue;
    // A TCB key's second word is its continuity, no room for a slope.
    if (k > 0 && IsCubicWith(keys[k - 1], TangentKind::Tcb)) continue;
    pushed.emplace_back(k, SlopesOf(keys, k));
  }
  constexpr std::uint32_t kAutoBits = key_flags::kTangentAuto | key_flags::kClamp |
                                      key_flags::kTimeIndependent | key_flags::kClampProgressive;
  for (const auto& [k, slopes] : pushed) {
    CurveKey& key = keys[k];
    key.flags = (key.flags & ~kAutoBits) | key_flags::kTangentUser;
    if (Narrowed(slopes.left) != Narrowed(slopes.right)) key.flags |= key_flags::kTangentBreak;
    key.words[kWordRight] = Narrowed(slopes.right);
    if (k > 0 && HasNextLeftWord(keys[k - 1])) {
      keys[k - 1].words[kWordNextLeft] = Narrowed(slopes.left);
    }
  }
}

void DeriveTangentsAround(std::vector<CurveKey>& keys, std::size_t index) {
  DeriveRange(keys, index >= 2 ? index - 2 : 0, index + 2);
}

void DeriveTangents(CurveData& curve) { DeriveRange(curve.keys, 0, curve.keys.size()); }

}  // namespace KSVodoRoviv::fbx
