// Small takes built in code for the reconstruction tests.
#pragma once

#include <cstdint>
#include <vector>

#include "kinovar/kinovar.h"
#include "motiondata/records.h"

namespace KSVodoRoviv::testing {

// A standing figure in metres, z up, facing +x, right side toward -y, hips 0.95 m high;
// the ankles stand 0.09 m and the toes 0.02 m above the ground.
extern const double kReferencePose[KINOVAR_BODY_JOINTS][3];

struct TakeParts {
  bool hands = false;
  bool face = false;
};

// A take of n frames in the reference pose: identity orientations, the root walking 1 cm a
// frame along x from (0.5, 0.2, 0.95), joint positions and contact points refreshed.
class SyntheticTake {
 public:
  SyntheticTake(int n, double frequency = 100.0, TakeParts parts = {});

  MotionData& md() { return take_.get(); }
  const MotionData& md() const { return take_.get(); }
  BodyFrame& frame(int i) { return take_->body[i]; }
  int size() const { return take_.get().frameCount; }

  void SetCodes(const std::vector<uint32_t>& codes);
  void SetSubCodes(const std::vector<uint32_t>& subCodes);
  void SetRoot(int i, double x, double y, double z);
  // Joint positions and contact points of every frame from the roots and orientations.
  void Refresh();

 private:
  WorkingTake take_;
};

// Every value of the record's frames is finite.
bool AllFinite(const MotionData& md);

// Body frames equal byte for byte.
bool SameBodyFrames(const MotionData& a, const MotionData& b);

}  // namespace KSVodoRoviv::testing
