/*
 * Mixes two body, hand or face frames at weight w, where 0 stands for a and 1 for b. Quaternions
 * go through Slerp, plain numbers through Lerp, and the body's codes are taken whole from one
 * frame. Under OnTimeGrid out starts as a copy of b; under another rule the fields not written
 * here keep what out already held.
 */
#include "motiondata/frame_blend.h"

#include "math/quat.h"

namespace KSVodoRoviv {

namespace {

// (1 - w) a + w b, element by element.
template <std::size_t N>
void Lerp(const double (&a)[N], const double (&b)[N], double w, double (&out)[N]) {
  // This form gives exactly a at w = 0 and exactly b at w = 1 for finite values. The weight is not
  // clamped: from 0 to 2 at w = 1.5 it gives 3.
  for (std::size_t i = 0; i < N; ++i) out[i] = (1.0 - w) * a[i] + w * b[i];
}

template <std::size_t R, std::size_t C>
void Lerp(const double (&a)[R][C], const double (&b)[R][C], double w, double (&out)[R][C]) {
  for (std::size_t r = 0; r < R; ++r) Lerp(a[r], b[r], w, out[r]);
}

// Slerp clamps the weight to [0, 1], so outside that range rotations stop at an end while Lerp
// runs on. If one end is a zero quaternion, the result is the other end, normalised.
void SlerpOne(const double (&a)[4], const double (&b)[4], double w, double (&out)[4]) {
  StoreQuat(Slerp(LoadQuat(a), LoadQuat(b), w), out);
}

template <std::size_t R>
void SlerpEach(const double (&a)[R][4], const double (&b)[R][4], double w, double (&out)[R][4]) {
  for (std::size_t r = 0; r < R; ++r) SlerpOne(a[r], b[r], w, out[r]);
}

// The codes of a blend come from the later frame past the halfway weight; a
// frequency change also sends the tie there.
bool TakesLater(double w, BlendRule rule) {
  constexpr double kHalfway = 0.5;
  return rule == BlendRule::ByPosition ? w >= kHalfway : w > kHalfway;
}

}  // namespace

void BlendFrames(const BodyFrame& a, const BodyFrame& b, double w, BlendRule rule, BodyFrame& out) {
  if (rule == BlendRule::OnTimeGrid) {
    // The copy has to come before the blends, which overwrite parts of it. For the same reason out
    // must not be the same object as a here, or a would be lost before it is read.
    out = b;
    SlerpEach(a.extraQuats, b.extraQuats, w, out.extraQuats);
    Lerp(a.extraVectors, b.extraVectors, w, out.extraVectors);
  }
  SlerpEach(a.segmentQuat, b.segmentQuat, w, out.segmentQuat);
  Lerp(a.jointPos, b.jointPos, w, out.jointPos);
  Lerp(a.contactPoints, b.contactPoints, w, out.contactPoints);
  Lerp(a.storedBlockA, b.storedBlockA, w, out.storedBlockA);
  Lerp(a.storedBlockB, b.storedBlockB, w, out.storedBlockB);
  Lerp(a.rootVelocity, b.rootVelocity, w, out.rootVelocity);
  // Support, contacts and the airborne flag describe one instant: all from one frame.
  const BodyFrame& nearer = TakesLater(w, rule) ? b : a;
  out.supportCode = nearer.supportCode;
  out.supportSubCode = nearer.supportSubCode;
  out.rightFootContact = nearer.rightFootContact;
  out.leftFootContact = nearer.leftFootContact;
  out.airborne = nearer.airborne;
}

void BlendFrames(const HandFrame& a, const HandFrame& b, double w, BlendRule rule, HandFrame& out) {
  if (rule == BlendRule::OnTimeGrid) {
    out = b;
    SlerpOne(a.extraQuat, b.extraQuat, w, out.extraQuat);
    Lerp(a.extraVector, b.extraVector, w, out.extraVector);
  }
  SlerpEach(a.jointQuat, b.jointQuat, w, out.jointQuat);
  Lerp(a.wristPos, b.wristPos, w, out.wristPos);
  Lerp(a.storedVectorA, b.storedVectorA, w, out.storedVectorA);
  Lerp(a.storedVectorB, b.storedVectorB, w, out.storedVectorB);
}

void BlendFrames(const FaceFrame& a, const FaceFrame& b, double w, BlendRule rule, FaceFrame& out) {
  if (rule == BlendRule::OnTimeGrid) {
    out = b;
    Lerp(a.extraValues, b.extraValues, w, out.extraValues);
  }
  Lerp(a.weights, b.weights, w, out.weights);
  // Blended under every rule, unlike the extra quaternions of body and hand frames, which are
  // blended only under OnTimeGrid.
  SlerpOne(a.extraQuat, b.extraQuat, w, out.extraQuat);
}

}  // namespace KSVodoRoviv
