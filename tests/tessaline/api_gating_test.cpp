// The library's process-wide state from load on: these tests run in order, in
// a process of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "api_fixtures.h"
#include "tessaline/tessaline.h"

namespace {

TEST(TessalineLibrary, DoesNothingBeforeTheFirstInitialisation) {
  VersionInfo info;
  std::memset(&info, 0, sizeof(info));
  GetVersionInfo(&info);
  EXPECT_STREQ(info.name, "tessaline");
  EXPECT_STREQ(info.version, "3.0.3");
  EXPECT_EQ(info.major, 3);
  EXPECT_EQ(info.minor, 0);
  EXPECT_EQ(info.patch, 3);
  EXPECT_EQ(info.url[0], 0);
  EXPECT_GT(std::strlen(info.description), 10u);
  GetVersionInfo(nullptr);

  testing::internal::CaptureStdout();
  EXPECT_FALSE(StartRecord(0, "x", 0));
  EXPECT_FALSE(UdpOpen(0, 0));
  EXPECT_FALSE(UdpRemove("127.0.0.1", 1, 0));
  EXPECT_FALSE(Udp_SendAcceptConnect("127.0.0.1", 1, 0));
  InputMocapData(MakeFrame(1).get(), 0);
  SetBroadcastMode(1, 0);
  CloseAll();
  const std::string out = testing::internal::GetCapturedStdout();
  // Two lines, each in GBK: only the two calls that explain themselves print.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;
}

TEST(TessalineLibrary, AFailedInitialRemovesOnlyItsOwnIndex) {
  const TposeInput tpose;
  ASSERT_TRUE(Initial(2, tpose.body, tpose.right, tpose.left, 1));
  ASSERT_TRUE(Initial(2, tpose.body, tpose.right, tpose.left, 2));

  float zero[23][3] = {};
  EXPECT_FALSE(Initial(2, zero, tpose.right, tpose.left, 2));
  TposeInput notFinite;
  notFinite.body[5][1] = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(Initial(2, notFinite.body, notFinite.right, notFinite.left, 3));
  EXPECT_FALSE(Initial(3, tpose.body, tpose.right, tpose.left, 4));
  EXPECT_FALSE(Initial(0, nullptr, nullptr, nullptr, 5));

  // Index 1 still serves; 2 is gone.
  testing::internal::CaptureStdout();
  EXPECT_FALSE(UdpRemove("127.0.0.1", 9, 2));
  EXPECT_TRUE(UdpRemove("127.0.0.1", 9, 1));  // closed server: true, nothing sent
  EXPECT_FALSE(UdpRemove(nullptr, 9, 1));     // but no address is a failure all the same
  EXPECT_FALSE(UdpRemove("127.0.0.1", 9, 7));
  EXPECT_FALSE(Udp_SendAcceptConnect("127.0.0.1", 9, 1));  // not open
  EXPECT_TRUE(testing::internal::GetCapturedStdout().empty());

  // Absent hands read as zeros; re-initialising keeps the instance.
  EXPECT_TRUE(Initial(0, tpose.body, nullptr, nullptr, 1));
  EXPECT_TRUE(InitialPlus(3, 1));
  EXPECT_TRUE(InitialPlus(12345, 99));

  CloseAll();
  EXPECT_FALSE(UdpRemove("127.0.0.1", 9, 1));
  testing::internal::CaptureStdout();
  EXPECT_FALSE(StartRecord(0, "x", 1));  // still ready: no message
  EXPECT_TRUE(testing::internal::GetCapturedStdout().empty());

  // The last instance failing switches the library off again.
  ASSERT_TRUE(Initial(2, tpose.body, tpose.right, tpose.left, 1));
  EXPECT_FALSE(Initial(2, zero, tpose.right, tpose.left, 1));
  testing::internal::CaptureStdout();
  EXPECT_FALSE(StartRecord(0, "x", 1));
  EXPECT_FALSE(testing::internal::GetCapturedStdout().empty());
}

}  // namespace
