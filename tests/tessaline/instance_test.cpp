#include "tessaline/instance.h"

#include <gtest/gtest.h>

#include <atomic>

#include "api_fixtures.h"
#include "doc_client/live_protocol_client.h"
#include "doc_client/loopback_socket.h"
#include "support/allocation_control.h"
#include "test_files.h"
#include "wait_until.h"

namespace KSVodoRoviv {
namespace {

TEST(InstanceFeeding, AllocatesNothingWhileRecordingAndServing) {
  const ScratchFolder folder("instance_alloc");
  VodoRovivInstance instance;
  const TposeInput tpose;
  ASSERT_TRUE(instance.InitialTpose(2, tpose.body, tpose.right, tpose.left));
  ASSERT_TRUE(instance.Server().OpenUdp(0));
  const int32_t ids[] = {3};
  instance.SetModelIds(1, ids);
  doc_client::LoopbackSocket client;
  ASSERT_TRUE(client.SendTo(instance.Server().BoundPort(), doc_client::MakeConnect(3)));
  ASSERT_TRUE(WaitUntil([&] { return instance.Server().SenderCount() == 1; }));
  ASSERT_TRUE(instance.StartRecording(0, folder.File("take").c_str()));

  auto frame = MakeFrame(1);
  auto plus = MakeFramePlus(3, 1);
  instance.InputFramePlus(*plus);  // a model id's first frame makes its entries
  const int before = KSVodoRoviv::testing::AllocationCount();
  KSVodoRoviv::testing::CountAllocationsOnThisThread(true);
  for (uint32_t i = 2; i < 500; ++i) {
    frame->frameIndex = i;
    plus->frameIndex = i;
    instance.InputFrame(*frame, nullptr);
    instance.InputFramePlus(*plus);
  }
  KSVodoRoviv::testing::CountAllocationsOnThisThread(false);
  EXPECT_EQ(KSVodoRoviv::testing::AllocationCount(), before);
  EXPECT_FALSE(client.Receive(2000).empty());
  instance.Shutdown();
}

TEST(InstanceFeeding, MultiActorFramesDetectTheirOwnFacing) {
  VodoRovivInstance instance;
  instance.InitialWithoutTpose(2);
  const int32_t ids[] = {5};
  instance.SetModelIds(1, ids);
  auto plus = MakeFramePlus(5, 1);
  for (auto& p : plus->bodyPositions) p[0] = p[1] = p[2] = 0.0f;
  instance.InputFramePlus(*plus);
  EXPECT_EQ(instance.Convention().axisCase, AxisCase::FacingMinusY);

  plus->frameIndex = 0xFFFFFFFFu;  // a model id's first frame with the unset index is dropped
  VodoRovivInstance other;
  other.InitialWithoutTpose(1);
  other.SetModelIds(1, ids);
  other.InputFramePlus(*plus);
  EXPECT_EQ(other.Convention().axisCase, AxisCase::FacingPlusY);
  plus->frameIndex = 2;
  other.InputFramePlus(*plus);
  EXPECT_EQ(other.Convention().axisCase, AxisCase::FacingMinusZ);

  VodoRovivInstance unlisted;
  unlisted.InitialWithoutTpose(2);
  unlisted.InputFramePlus(*plus);  // no ids set: nothing taken
  EXPECT_EQ(unlisted.Convention().axisCase, AxisCase::FacingPlusY);
}

}  // namespace
}  // namespace KSVodoRoviv
