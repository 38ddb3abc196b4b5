#include "reconstruction/smoothing.h"

#include <array>
#include <vector>

#include "math/quat.h"
#include "math/skeleton_tables.h"
#include "reconstruction/line_fit_smoother.h"
#include "reconstruction/step_range.h"

namespace KSVodoRoviv::reconstruction {
namespace {

constexpr int kFootWindowHalf = 2;
constexpr int kHipsWindowHalf = 2;

// One part's quaternion track: `slots` quaternions a frame, reached through `at`.
template <typename At>
void SmoothQuaternionTrack(int first, int last, int k, int slots, At at) {
  const int window = 2 * k + 1;
  CentredLineFit filter(k, 4 * slots);
  std::vector<double> sample(4 * static_cast<size_t>(slots));
  std::vector<double> smoothed(sample.size());
  // Per slot the last non-zero sample pushed, and for the frames still in the window whether
  // their sample entered the filter negated.
  std::vector<Quat> hemisphere(slots, kZeroQuat);
  std::vector<uint8_t> negated(static_cast<size_t>(window) * slots, 0);
  const auto negatedAt = [&](int frame, int slot) -> uint8_t& {
    return negated[static_cast<size_t>((frame - first) % window) * slots + slot];
  };
  for (int i = first; i <= last; ++i) {
    for (int s = 0; s < slots; ++s) {
      Quat q = LoadQuat(at(i, s));
      // q and -q are the same turn; averaging across a sign change would cancel them.
      const bool flip = Dot(q, hemisphere[s]) < 0.0;
      if (flip) q = q * -1.0;
      if (!IsZero(q)) hemisphere[s] = q;
      negatedAt(i, s) = flip;
      StoreQuat(q, &sample[4 * s]);
    }
    filter.Push(sample.data());
    if (i - first <= k) continue;
    filter.Output(smoothed.data());
    const int target = i - k;
    for (int s = 0; s < slots; ++s) {
      double* stored = at(target, s);
      const Quat result = LoadQuat(&smoothed[4 * s]);
      // An absent orientation stays absent, and a fit that cancelled out has no direction.
      if (IsZero(LoadQuat(stored)) || NormSquared(result) == 0.0) continue;
      const Quat unit = Normalized(result);
      StoreQuat(negatedAt(target, s) ? unit * -1.0 : unit, stored);
    }
  }
}

// Positions of `points` joints a frame; a break frame restarts the filter and is not pushed.
template <size_t N>
void SmoothPositions(MotionData& md, int first, int last, int half,
                     const std::array<Joint, N>& points) {
  const auto range = BodyStepRange(md, first, last);
  if (!range) return;
  CentredLineFit filter(half, 3 * static_cast<int>(N));
  double sample[3 * N];
  double smoothed[3 * N];
  for (int i = range->first; i <= range->last; ++i) {
    BodyFrame& f = md.body[i];
    if (IsBreakFrame(f)) {
      filter.Reset();
      continue;
    }
    for (size_t p = 0; p < N; ++p) {
      for (int c = 0; c < 3; ++c) sample[3 * p + c] = f.jointPos[Index(points[p])][c];
    }
    filter.Push(sample);
    if (filter.pushed() <= half) continue;
    filter.Output(smoothed);
    BodyFrame& target = md.body[i - half];
    for (size_t p = 0; p < N; ++p) {
      for (int c = 0; c < 3; ++c) target.jointPos[Index(points[p])][c] = smoothed[3 * p + c];
    }
  }
}

constexpr std::array<Joint, 1> kRoot = {Joint::Hips};
constexpr std::array<Joint, 2> kAnkles = {Joint::RightFoot, Joint::LeftFoot};

}  // namespace

void SmoothOrientations(MotionData& md, int first, int last, int k) {
  const auto range = ClampStepRange(md, first, last);
  if (!range || k < 1) return;
  if (md.body != nullptr) {
    SmoothQuaternionTrack(range->first, range->last, k, kBodyJointCount,
                          [&](int i, int s) { return md.body[i].segmentQuat[s]; });
  }
  for (HandFrame* hand : {md.rightHand, md.leftHand}) {
    if (hand == nullptr) continue;
    SmoothQuaternionTrack(range->first, range->last, k, kHandJointCount,
                          [&](int i, int s) { return hand[i].jointQuat[s]; });
  }
  if (md.face != nullptr) {
    SmoothQuaternionTrack(range->first, range->last, k, 1,
                          [&](int i, int) { return md.face[i].extraQuat; });
  }
}

void SmoothHipsPosition(MotionData& md, int first, int last) {
  SmoothPositions(md, first, last, kHipsWindowHalf, kRoot);
}

void SmoothFootPositions(MotionData& md, int first, int last) {
  SmoothPositions(md, first, last, kFootWindowHalf, kAnkles);
}

void SmoothHipsPositionWindow(MotionData& md, int first, int last, int k) {
  if (k < 1) return;
  SmoothPositions(md, first, last, k, kRoot);
}

}  // namespace KSVodoRoviv::reconstruction
