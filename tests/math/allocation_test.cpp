/*
 * Checks that per-frame math runs without touching the heap, and that a failed allocation surfaces
 * as an exception. AllocationsOf switches counting on around a callable and returns the growth of
 * the total. The counting and failing switches belong to the calling thread while the total is
 * shared, so allocations made on other threads are not counted. One test proves that the counter
 * works, since the expectations of zero would otherwise pass with a dead counter.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "math/array_routines.h"
#include "math/body_model_state.h"
#include "math/forward_kinematics.h"
#include "math/mat_func.h"
#include "math/quat.h"
#include "math/reference_pose.h"
#include "math/rotation.h"
#include "support/allocation_control.h"

namespace KSVodoRoviv {
namespace {

using testing::kReferencePose;

// The number of allocations f makes on this thread.
template <typename F>
int AllocationsOf(F&& f) {
  // The total is not reset between tests, so the result is a difference of two readings.
  const int before = testing::AllocationCount();
  testing::CountAllocationsOnThisThread(true);
  f();
  testing::CountAllocationsOnThisThread(false);
  return testing::AllocationCount() - before;
}

// Volatile makes the store of the pointer an observable effect that the optimiser has to keep.
double* volatile gEscaped = nullptr;

TEST(Allocations, TheCounterSeesAnAllocation) {
  // The buffer escapes, so the allocation cannot be optimised away.
  EXPECT_EQ(AllocationsOf([] {
              // Eight doubles take one request to operator new; the release at the end of the
              // lambda is not counted.
              std::vector<double> v(8);
              gEscaped = v.data();
            }),
            1);
}

TEST(Allocations, ForwardKinematicsAndTheRefreshAllocateNothing) {
  const int frames = 50;
  std::vector<BodyFrame> body(frames);
  std::vector<HandFrame> right(frames), left(frames);
  MotionData md{};
  std::memcpy(md.bodyRefPos, kReferencePose, sizeof md.bodyRefPos);
  md.frameCount = frames;
  md.body = body.data();
  md.rightHand = right.data();
  md.leftHand = left.data();
  for (int i = 0; i < frames; ++i) {
    BodyFrame& f = body[static_cast<size_t>(i)];
    std::memset(&f, 0, sizeof f);
    for (int j = 0; j < kBodyJointCount; ++j) {
      // The quaternions vary with frame and joint and are brought to unit length, so the
      // kinematics run on real rotations instead of identities.
      StoreQuat(Normalized(Quat{1.0, 0.01 * i, -0.02 * j, 0.03}), f.segmentQuat[j]);
    }
    f.jointPos[0][2] = 1.0;
  }

  // The range includes both ends, so frames - 1 is the last frame. The buffers above are allocated
  // before counting starts.
  EXPECT_EQ(AllocationsOf([&] { UpdateKinematics(&md, 0, frames - 1); }), 0);
  const SkeletonGeometry geometry(kReferencePose);
  BodyFrame& f = body[7];
  EXPECT_EQ(AllocationsOf([&] {
              const SkeletonGeometry onTheStack(kReferencePose);
              BodyForwardKinematics(onTheStack, f.jointPos[0], f.segmentQuat, f.jointPos,
                                    f.contactPoints);
              BodyJointPositions(geometry, f.jointPos[0], f.segmentQuat, f.jointPos);
            }),
            0);
  // The frames were zeroed above, so a head height other than zero shows that the zero count does
  // not come from an early return.
  EXPECT_NE(body[frames - 1].jointPos[Index(Joint::Head)][2], 0.0);  // the refresh did run
}

TEST(Allocations, PlainArrayRoutinesAndTheBodyModelAllocateNothing) {
  // out has four elements so that it can take either a three-component vector or a quaternion.
  double q[4] = {0.9, 0.1, -0.2, 0.3}, q2[4] = {0.2, 0.7, 0.1, -0.4}, out[4], m[9];
  const double v[3] = {0.3, -0.2, 0.9}, p[3] = {0.1, 0.2, 0.3}, angles[3] = {10, -20, 30};
  double u[3], r[4], a[4], b[4], seg[4] = {1, 0, 0, 0};
  const BodyModelState model(kReferencePose);
  EXPECT_EQ(AllocationsOf([&] {
              NormalizeQuaternion(q);
              QuaternionToMatrix(q, m);
              RotateVectorByQuaternion(out, v, q, 1);
              EulerToQuaternion(out, v);
              QuaternionToEulerZyxDeg(q, out);
              RelativeRotationToEulerZyxDeg(q, q2, out);
              DirectionToQuaternion(v, a, u, b);
              SegmentQuaternionFromPoints(p, v, u, seg, a, b);
              RotateTowards(q, q2, q, seg, 0.1);
              model.QuaternionToEulerDegrees(q, out, "ZYX");
              model.RelativeRotationToEulerDegrees(q, q2, out, "XZY");
              model.EulerDegreesToQuaternion(angles, r, "ZXY");
              model.RotateByEulerDegrees(q, angles, r, "ZYX");
              model.ShortestArcQuaternion(p, v, v, p, r);
              model.RotatePointAbout(p, v, q2, out);
              (void)Slerp(LoadQuat(q), LoadQuat(q2), 0.3);
              (void)SlerpClamped(LoadQuat(q), LoadQuat(q2), 1.3);
            }),
            0);
}

}  // namespace
}  // namespace KSVodoRoviv

namespace KSVodoRoviv {
namespace {

// Memory that cannot be had must reach the exported call as std::bad_alloc, so
// that the call fails cleanly instead of computing on with an empty matrix.
TEST(Allocations, AFailedAllocationIsReportedAndLeavesTheTargetWhole) {
  // The lengths differ, four against two, so an assignment that got halfway would show in the
  // target's count.
  const double values[4] = {1.0, 2.0, 3.0, 4.0};
  const MatFunc source = MatFunc::Row(values, 4);
  MatFunc target = MatFunc::Row(values, 2);
  // Both matrices are built before this switch, because building them may need memory too.
  testing::FailAllocationsOnThisThread(true);
  EXPECT_THROW(target = source, std::bad_alloc);
  EXPECT_THROW(source.Cbn(), std::bad_alloc);
  EXPECT_THROW(source.normalize(), std::bad_alloc);
  // Switched off before the assertions below, since the test framework needs memory to describe a
  // failure.
  testing::FailAllocationsOnThisThread(false);
  ASSERT_EQ(target.count, 2);
  EXPECT_EQ(target.data[1], 2.0);
}

}  // namespace
}  // namespace KSVodoRoviv
