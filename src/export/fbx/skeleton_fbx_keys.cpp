// The animation curves of one person, keyed from its frame records.

#include <cmath>
#include <vector>

#include "export/fbx/fbx_session.h"
#include "export/fbx/skeleton_fbx_export.h"
#include "fbxio/animation.h"
#include "fbxio/fbx_time.h"

namespace KSVodoRoviv {

namespace {

// A frequency further than this share of its time mode's rate gets keys of its own spacing.
constexpr double kRateMismatch = 0.01;

constexpr int kTranslationSteps = 1;
// Progress steps of one person: the translation, then per rotation channel
// every body slot and both hands' slots 1 .. 19.
constexpr int kKeyingSteps = kTranslationSteps + 3 * (kBodyJointCount + 2 * (kHandJointCount - 1));

constexpr std::string_view kTranslation = "Lcl Translation";
constexpr std::string_view kRotation = "Lcl Rotation";
constexpr std::string_view kTranslationChannels[3] = {"X", "Y", "Z"};
// Rotation channels in keying order, with where each stands in a stored Z, Y, X triple.
struct RotationChannel {
  std::string_view name;
  int storedAt;
};
constexpr RotationChannel kRotationChannels[3] = {{"Z", 0}, {"Y", 1}, {"X", 2}};

fbx::KeyInterpolation InterpolationOf(std::uint32_t code) {
  switch (code & fbx::key_flags::kInterpolationMask) {
    case fbx::key_flags::kLinear:
      return fbx::KeyInterpolation::Linear;
    case fbx::key_flags::kCubic:
      return fbx::KeyInterpolation::Cubic;
    default:
      return fbx::KeyInterpolation::Constant;
  }
}

class PersonKeyer {
 public:
  PersonKeyer(SkeletonFbxExportState& state, double frequency, FractionSpan span)
      : state_(state), span_(span) {
    const double rate = KeyRate(frequency);
    times_.reserve(state.frames.size());
    for (std::size_t k = 0; k < state.frames.size(); ++k) {
      times_.push_back(fbx::FrameToTicks(static_cast<double>(k), rate));
    }
  }

  // One key per record on a channel of a node's property.
  template <typename ValueOf>
  void Key(fbx::Object& node, std::string_view property, std::string_view channel,
           ValueOf&& valueOf) {
    fbx::Object* curve = fbx::CurveOf(*state_.scene, node, property, channel, *state_.layer, true);
    fbx::CurveData& keys = fbx::KeysOf(*curve);
    keys.keys.reserve(keys.keys.size() + state_.frames.size());
    for (std::size_t k = 0; k < state_.frames.size(); ++k) {
      const SkeletonFrameRecord& record = state_.frames[k];
      fbx::SetKey(keys, KeyAt(keys, times_[k]), valueOf(record),
                  InterpolationOf(record.interpolation));
    }
  }

  // The index of the key at `ticks`. Keys come in time order, so a new
  // curve grows at its end without a search; a time that is not past the
  // last key (rates so high that frames share a tick) goes the general way.
  static std::size_t KeyAt(fbx::CurveData& keys, std::int64_t ticks) {
    if (!keys.keys.empty() && keys.keys.back().time >= ticks) return fbx::AddKey(keys, ticks);
    keys.keys.push_back(fbx::CurveKey{.time = ticks});
    return keys.keys.size() - 1;
  }

  void Step() {
    ++steps_;
    const float done = span_.from + (span_.to - span_.from) * static_cast<float>(steps_) /
                                        static_cast<float>(kKeyingSteps);
    state_.run.PublishFraction(CappedFraction(done));
  }

 private:
  SkeletonFbxExportState& state_;
  FractionSpan span_;
  std::vector<std::int64_t> times_;
  int steps_ = 0;
};

}  // namespace

double KeyRate(double frequency) {
  const double modeRate = fbx::FrameRateOf(FrameRateToTimeMode(frequency));
  const bool ownSpacing = std::isfinite(frequency) && frequency > 0.0 &&
                          std::abs(frequency - modeRate) > kRateMismatch * modeRate;
  return ownSpacing ? frequency : modeRate;
}

void WriteSkeletonKeys(SkeletonFbxExportState& state, double frequency, FractionSpan span) {
  PersonKeyer keyer(state, frequency, span);
  if (fbx::Object* hips = state.bodyNodes[0]) {
    for (int axis = 0; axis < 3; ++axis) {
      keyer.Key(*hips, kTranslation, kTranslationChannels[axis],
                [axis](const SkeletonFrameRecord& r) { return r.root[axis]; });
    }
  }
  keyer.Step();
  for (const RotationChannel& channel : kRotationChannels) {
    const int at = channel.storedAt;
    for (int j = 0; j < kBodyJointCount; ++j) {
      if (fbx::Object* node = state.bodyNodes[j]) {
        keyer.Key(*node, kRotation, channel.name,
                  [j, at](const SkeletonFrameRecord& r) { return r.body[j][at]; });
      }
      keyer.Step();
    }
    for (int k = 1; k < kHandJointCount; ++k) {
      if (fbx::Object* node = state.rightHandNodes[k]) {
        keyer.Key(*node, kRotation, channel.name,
                  [k, at](const SkeletonFrameRecord& r) { return r.rightHand[k][at]; });
      }
      keyer.Step();
      if (fbx::Object* node = state.leftHandNodes[k]) {
        keyer.Key(*node, kRotation, channel.name,
                  [k, at](const SkeletonFrameRecord& r) { return r.leftHand[k][at]; });
      }
      keyer.Step();
    }
  }
}

}  // namespace KSVodoRoviv
