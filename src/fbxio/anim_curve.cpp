/*
 * Converts an animation curve between its file records and its keys in memory, and edits those
 * keys. Decoding gathers the records in one pass, checks times against values, spreads the
 * attribute runs over the keys and derives tangents last, since these depend on neighbouring keys.
 * Encoding folds equal attributes back into runs and replaces records by name, so records of other
 * names stay as they were. Edits keep the keys in time order, mark the curve as edited and derive
 * tangents again where a key was added or changed.
 */
#include "fbxio/anim_curve.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "fbxio/curve_tangents.h"

namespace KSVodoRoviv::fbx {

namespace {

// The version of the key layout that the curve records are written in.
constexpr std::int32_t kKeyVersion = 4009;
constexpr std::string_view kBeforeRecord = "Pre-Extrapolation";
constexpr std::string_view kAfterRecord = "Post-Extrapolation";

// Gives the first record of that name, or appends an empty one. The reference holds only until the
// next append to records, which may move them all, so callers use it before asking for another.
Node& RecordFor(std::vector<Node>& records, std::string_view name) {
  for (Node& r : records) {
    if (r.name == name) return r;
  }
  Node& r = records.emplace_back();
  r.name = std::string(name);
  return r;
}

// An extrapolation record: a letter for the mode (a byte in binary files, a
// bare letter in ASCII ones) and a count of cycles. Anything else is constant.
CurveEnd DecodeEnd(const Node* record) {
  CurveEnd end;
  if (record == nullptr) return end;
  if (const Node* type = record->Child("Type"); type != nullptr && !type->values.empty()) {
    const Value& v = type->values.front();
    const std::string_view text = v.AsText();
    const char letter = v.type() == ValueType::Bool ? static_cast<char>(v.RawChar())
                        : !text.empty()             ? text.front()
                                                    : '\0';
    for (const Extrapolation mode :
         {Extrapolation::Constant, Extrapolation::Repetition, Extrapolation::RelativeRepetition,
          Extrapolation::Mirror, Extrapolation::KeepSlope}) {
      if (letter == static_cast<char>(mode)) end.mode = mode;
    }
  }
  if (const Node* count = record->Child("Repetition"); count != nullptr && !count->values.empty()) {
    constexpr std::int64_t kMost = std::numeric_limits<std::int32_t>::max();
    const std::int64_t n = count->values.front().AsInt();
    // Clamping before the cast keeps large counts from wrapping: 5000000000 becomes 2147483647,
    // and every negative count becomes -1, which means no end.
    end.repetitions = static_cast<std::int32_t>(std::clamp<std::int64_t>(n, -1, kMost));
  }
  return end;
}

// A record that already says what the curve does is left as the file had it;
// a curve without one that does the default needs none.
void EncodeEnd(const CurveEnd& end, std::string_view name, std::vector<Node>& records) {
  const CurveEnd stored = DecodeEnd(FirstNamed(records, name));
  if (end.mode == stored.mode && end.repetitions == stored.repetitions) return;
  Node& record = RecordFor(records, name);
  // Old content goes first, so the record ends up with exactly one Type and one Repetition.
  record.values.clear();
  record.children.clear();
  record.AddChild("Type").values = {Value::Char(static_cast<std::uint8_t>(end.mode))};
  record.AddChild("Repetition").values = {Value::Int32(end.repetitions)};
}

bool SameWords(const KeyWords& a, const KeyWords& b) {
  // Bit for bit: the weights are integers stored in a float's bits.
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Compared as floats, a NaN pattern would not even equal itself and would split runs, while 0
    // and -0 would count as equal and one of them would be lost on save.
    if (std::bit_cast<std::uint32_t>(a[i]) != std::bit_cast<std::uint32_t>(b[i])) return false;
  }
  return true;
}

// The records that a curve is decoded from, found in one pass: of each name
// the first, and for the values the first that holds one.
struct CurveRecords {
  // These pointers lead into the searched records and hold only while that vector is unchanged;
  // null means that nothing suitable was found.
  const Value* defaultValue = nullptr;
  const Value* times = nullptr;
  const Value* values = nullptr;
  const Value* flags = nullptr;
  const Value* data = nullptr;
  const Value* refCounts = nullptr;
  const Node* before = nullptr;
  const Node* after = nullptr;
};

CurveRecords FindCurveRecords(const std::vector<Node>& records) {
  CurveRecords found;
  const std::pair<std::string_view, const Value**> valueRecords[] = {
      {"Default", &found.defaultValue},  {"KeyTime", &found.times},
      {"KeyValueFloat", &found.values},  {"KeyAttrFlags", &found.flags},
      {"KeyAttrDataFloat", &found.data}, {"KeyAttrRefCount", &found.refCounts}};
  for (const Node& r : records) {
    if (r.name == kBeforeRecord && found.before == nullptr) found.before = &r;
    if (r.name == kAfterRecord && found.after == nullptr) found.after = &r;
    // The extrapolation records keep their data in children and may have no values, so they have
    // to be matched before this skip.
    if (r.values.empty()) continue;
    for (const auto& [name, slot] : valueRecords) {
      if (r.name == name && *slot == nullptr) *slot = &r.values.front();
    }
  }
  return found;
}

}  // namespace

KeyInterpolation InterpolationOf(std::uint32_t flags) {
  // The order of the tests settles mixed flags: 0x0000000a has both the constant and the cubic bit
  // and gives Constant, while 0 falls through to Linear.
  if ((flags & key_flags::kConstant) != 0) return KeyInterpolation::Constant;
  if ((flags & key_flags::kCubic) != 0) return KeyInterpolation::Cubic;
  return KeyInterpolation::Linear;
}

// On false, out holds whatever was decoded up to the failure, possibly with keys whose tangents
// are not derived, so it must not be used as a curve.
bool DecodeCurve(const std::vector<Node>& records, CurveData& out, std::string& error,
                 std::size_t maxKeys) {
  out = CurveData{};
  const CurveRecords found = FindCurveRecords(records);
  if (found.defaultValue != nullptr) out.defaultValue = found.defaultValue->AsDouble();
  if (!std::isfinite(out.defaultValue)) out.defaultValue = 0.0;
  out.before = DecodeEnd(found.before);
  out.after = DecodeEnd(found.after);
  const Value* timeValue = found.times;
  const Value* valueValue = found.values;
  // Neither times nor values is a valid curve without keys, which evaluates to its default value.
  if (timeValue == nullptr && valueValue == nullptr) return true;
  if (timeValue == nullptr || valueValue == nullptr) {
    error = "animation curve has key times without values or values without times";
    return false;
  }
  // Tested on the stored size, before a vector of that many times is filled.
  if (timeValue->ArraySize() > maxKeys) {
    error = "animation curve has too many keys";
    return false;
  }
  std::vector<std::int64_t> times;
  std::vector<float> values;
  if (!timeValue->ReadInt64s(times, &error) || !valueValue->ReadFloats(values, &error))
    return false;
  // The loops below index both arrays with the same k, so their lengths must match.
  if (times.size() != values.size()) {
    error = "animation curve has " + std::to_string(times.size()) + " key times and " +
            std::to_string(values.size()) + " values";
    return false;
  }
  std::vector<std::int32_t> flags, refCounts;
  std::vector<float> data;
  if (found.flags != nullptr && !found.flags->ReadInt32s(flags, &error)) return false;
  if (found.data != nullptr && !found.data->ReadFloats(data, &error)) return false;
  if (found.refCounts != nullptr && !found.refCounts->ReadInt32s(refCounts, &error)) return false;
  // Each attribute run covers the next refCount keys; keys past the runs
  // keep the CurveKey defaults (constant).
  out.keys.resize(times.size());
  std::size_t key = 0;
  // With flags {A, B}, counts {2, 1} and four keys, keys 0 and 1 take A, key 2 takes B and key 3
  // keeps the defaults. A missing, zero or negative count covers no key, and counts beyond the
  // last key are cut off.
  for (std::size_t attr = 0; attr < flags.size() && key < times.size(); ++attr) {
    const std::int64_t count = attr < refCounts.size() ? refCounts[attr] : 0;
    // The division counts whole groups of four, which keeps the copy below inside data: 10 floats
    // make 2 groups, so run 2 keeps the default words although two floats are left over.
    const bool hasWords = data.size() / kDefaultKeyWords.size() > attr;
    for (std::int64_t k = 0; k < count && key < times.size(); ++k, ++key) {
      CurveKey& ck = out.keys[key];
      ck.flags = static_cast<std::uint32_t>(flags[attr]);
      if (hasWords) std::copy_n(&data[attr * ck.words.size()], ck.words.size(), ck.words.begin());
    }
  }
  for (std::size_t k = 0; k < times.size(); ++k) {
    out.keys[k].time = times[k];
    out.keys[k].value = std::isfinite(values[k]) ? values[k] : 0.0f;
    // Equal times are refused too: AddKey's binary search and the length of each segment rely on
    // strictly increasing times.
    if (k > 0 && times[k] <= times[k - 1]) {
      error = "animation curve key times do not increase";
      return false;
    }
  }
  DeriveTangents(out);
  return true;
}

void EncodeCurve(const CurveData& curve, std::vector<Node>& records) {
  std::vector<std::int64_t> times;
  std::vector<float> values;
  std::vector<std::int32_t> flags, refCounts;
  std::vector<float> data;
  times.reserve(curve.keys.size());
  values.reserve(curve.keys.size());
  const CurveKey* runStart = nullptr;
  for (const CurveKey& k : curve.keys) {
    times.push_back(k.time);
    values.push_back(k.value);
    // Comparing with the run's first key is enough, since all keys in a run are equal. Two like
    // keys and a different one give counts {2, 1}, two flags and eight floats, the layout that
    // DecodeCurve spreads out again.
    if (runStart != nullptr && runStart->flags == k.flags && SameWords(runStart->words, k.words)) {
      ++refCounts.back();
    } else {
      runStart = &k;
      flags.push_back(static_cast<std::int32_t>(k.flags));
      data.insert(data.end(), k.words.begin(), k.words.end());
      refCounts.push_back(1);
    }
  }
  // The first record of each name receives the value, and that is also the one FindCurveRecords
  // picks on the next read. A curve without keys writes empty arrays.
  RecordFor(records, "Default").values = {Value::Float64(curve.defaultValue)};
  RecordFor(records, "KeyVer").values = {Value::Int32(kKeyVersion)};
  RecordFor(records, "KeyTime").values = {Value::Int64Array(std::move(times))};
  RecordFor(records, "KeyValueFloat").values = {Value::Float32Array(std::move(values))};
  RecordFor(records, "KeyAttrFlags").values = {Value::Int32Array(std::move(flags))};
  RecordFor(records, "KeyAttrDataFloat").values = {Value::Float32Array(std::move(data))};
  RecordFor(records, "KeyAttrRefCount").values = {Value::Int32Array(std::move(refCounts))};
  EncodeEnd(curve.before, kBeforeRecord, records);
  EncodeEnd(curve.after, kAfterRecord, records);
}

std::uint32_t FlagsOf(KeyInterpolation interpolation) {
  switch (interpolation) {
    case KeyInterpolation::Linear:
      return key_flags::kLinear;
    case KeyInterpolation::Cubic:
      // User tangents take their slopes from the stored words. SetKey resets those to zero, so a
      // cubic key set by it starts out with flat tangents.
      return key_flags::kCubic | key_flags::kTangentUser;
    default:
      return key_flags::kConstant;
  }
}

// Returns the index of the key at that time. A key already there keeps its value and flags; a new
// one is constant with value 0 until SetKey fills it. With keys at 10 and 20, adding 15 returns 1
// and moves the key at 20 to index 2, so indices held from before may be stale.
std::size_t AddKey(CurveData& curve, std::int64_t ticks) {
  curve.edited = true;
  auto at = std::lower_bound(curve.keys.begin(), curve.keys.end(), ticks,
                             [](const CurveKey& k, std::int64_t t) { return k.time < t; });
  if (at != curve.keys.end() && at->time == ticks) {
    return static_cast<std::size_t>(at - curve.keys.begin());
  }
  CurveKey key;
  key.time = ticks;
  // The insertion may reallocate the vector, so the iterator is taken anew before the index is
  // computed from it.
  at = curve.keys.insert(at, key);
  const auto index = static_cast<std::size_t>(at - curve.keys.begin());
  DeriveTangentsAround(curve.keys, index);
  return index;
}

// An index out of range changes nothing. Otherwise flags and words are replaced as a whole, so
// earlier tangents, biases and weights of this key are lost.
void SetKey(CurveData& curve, std::size_t index, float value, KeyInterpolation interpolation) {
  if (index >= curve.keys.size()) return;
  curve.edited = true;
  CurveKey& k = curve.keys[index];
  k.value = std::isfinite(value) ? value : 0.0f;
  k.flags = FlagsOf(interpolation);
  k.words = kDefaultKeyWords;
  // Neighbouring keys may derive their slopes from this value, so they are refreshed along with
  // it.
  DeriveTangentsAround(curve.keys, index);
}

// The default value and the extrapolation ends stay; without keys the curve evaluates to that
// default.
void ClearKeys(CurveData& curve) {
  curve.keys.clear();
  curve.edited = true;
}

void ScaleCurve(CurveData& curve, double factor) {
  // Has to come before any value changes, as it turns slopes derived from the unscaled values into
  // stored ones, which the loop then scales with the rest.
  if (factor != 1.0) StoreStronglyBiasedSlopes(curve.keys);
  curve.defaultValue *= factor;
  const auto scaled = [factor](float v) { return static_cast<float>(v * factor); };
  // Only slopes scale with the values; biases, tension, continuity and
  // packed weights are no values. An auto key's second word is the next
  // key's slope when that key stores its own.
  for (std::size_t i = 0; i < curve.keys.size(); ++i) {
    CurveKey& k = curve.keys[i];
    k.value = scaled(k.value);
    // With a factor of 100, a value of 1.5 becomes 150 and a stored slope of 0.2 becomes 20, but
    // an auto key's bias of 30 percent stays 30.
    if (!DerivesSlopes(k)) k.words[kWordRight] = scaled(k.words[kWordRight]);
    if (StoresNextLeftSlope(curve.keys, i)) {
      k.words[kWordNextLeft] = scaled(k.words[kWordNextLeft]);
    }
  }
  // The segment shapes still hold slopes of the old size here, and they can be derived only once
  // every key is scaled.
  DeriveTangents(curve);
  curve.edited = true;
}

}  // namespace KSVodoRoviv::fbx
