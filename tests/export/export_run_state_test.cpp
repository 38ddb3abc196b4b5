#include "export/export_run_state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace KSVodoRoviv {
namespace {

void ExpectProgress(const ExportProgress& p, int stage, float fraction) {
  EXPECT_EQ(p.stage, stage);
  EXPECT_EQ(p.fraction, fraction);
}

TEST(ExportRunState, StartsIdle) {
  ExportRunState run;
  ExpectProgress(run.Peek(), 0, 0.0f);
  ExpectProgress(run.Report(), 0, 0.0f);
  EXPECT_FALSE(run.Running());
}

TEST(ExportRunState, ReportHandsOutTheFinishOnce) {
  ExportRunState run;
  ASSERT_TRUE(run.TryClaim(true));
  run.Publish(ExportStage::Working, 0.5f);
  ExpectProgress(run.Report(), 2, 0.5f);
  run.PublishFraction(0.99f);
  ExpectProgress(run.Report(), 2, 0.99f);
  ExpectProgress(run.Report(), 2, 0.99f);  // 0.99 does not end the reporting
  run.Publish(ExportStage::Finished, 1.0f);
  run.Release();
  ExpectProgress(run.Report(), 4, 1.0f);
  ExpectProgress(run.Report(), 0, 0.0f);
  ExpectProgress(run.Peek(), 4, 1.0f);
}

TEST(ExportRunState, FailureStaysReportedUntilTheNextClaim) {
  ExportRunState run;
  ASSERT_TRUE(run.TryClaim(true));
  run.Publish(ExportStage::Working, 0.25f);
  run.PublishStage(ExportStage::Failed);
  ExpectProgress(run.Peek(), 3, 0.25f);  // failed where it stood
  run.Release();
  ExpectProgress(run.Report(), 3, 0.25f);
  ExpectProgress(run.Report(), 3, 0.25f);
  ASSERT_TRUE(run.TryClaim(false));  // leaves the flag as it was
  EXPECT_TRUE(run.ReportFlag());
  run.Release();
}

// A second start while the first still runs is refused, even after a cancel:
// the kind stays busy until the first has returned, and the first keeps
// seeing its cancel.
TEST(ExportRunState, BusyUntilTheWorkerReturns) {
  ExportRunState run;
  ASSERT_TRUE(run.TryClaim(true));
  run.Publish(ExportStage::Working, 0.4f);
  run.Cancel();
  EXPECT_FALSE(run.TryClaim(true));
  EXPECT_FALSE(run.Running());
  ExpectProgress(run.Report(), 3, 0.4f);  // refused: stage 3, the running fraction
  run.Publish(ExportStage::Working, 0.5f);
  ExpectProgress(run.Report(), 2, 0.5f);
  run.Release();
  EXPECT_TRUE(run.TryClaim(true));
  EXPECT_TRUE(run.Running());
  run.Release();
  EXPECT_FALSE(run.Running());
}

TEST(ExportRunState, ClaimReleasesOnEveryWayOut) {
  ExportRunState run;
  {
    ExportClaim first(run, true);
    EXPECT_TRUE(first.claimed());
    ExportClaim second(run, true);
    EXPECT_FALSE(second.claimed());
  }
  ExportClaim third(run, true);
  EXPECT_TRUE(third.claimed());
}

// A quiet claim publishes nothing: refused, it leaves the running operation's
// stage, fraction and report flag; held, it still keeps every other claim out.
TEST(ExportRunState, QuietClaimsLeaveTheProgressAlone) {
  ExportRunState run;
  {
    ExportClaim running(run, true);
    run.Publish(ExportStage::Working, 0.3f);
    const ExportClaim quiet(run, ExportClaim::Quiet{});
    EXPECT_FALSE(quiet.claimed());
    EXPECT_TRUE(run.Running());
    EXPECT_TRUE(run.ReportFlag());
    ExpectProgress(run.Peek(), 2, 0.3f);
  }
  {
    const ExportClaim quiet(run, ExportClaim::Quiet{});
    EXPECT_TRUE(quiet.claimed());
    EXPECT_FALSE(ExportClaim(run, ExportClaim::Quiet{}).claimed());
    EXPECT_FALSE(ExportClaim(run, true).claimed());
  }
  EXPECT_TRUE(ExportClaim(run, ExportClaim::Quiet{}).claimed());
}

TEST(ExportRunState, OutcomesOfCsvAndBvh) {
  ExportRunState run;
  for (const auto& [outcome, stage] :
       std::vector<std::pair<ExportOutcome, int>>{{ExportOutcome::Finished, 4},
                                                  {ExportOutcome::Cancelled, 4},
                                                  {ExportOutcome::NoFrames, 3},
                                                  {ExportOutcome::BadArgument, 3},
                                                  {ExportOutcome::OpenFailed, 3},
                                                  {ExportOutcome::WriteFailed, 3}}) {
    PublishOutcome(run, outcome);
    ExpectProgress(run.Peek(), stage, 1.0f);
  }
}

// Of starts at the same time only one runs at a time; a poller on a third thread sees
// only stages with the fraction they were published with.
TEST(ExportRunState, ConcurrentClaimsAndPolls) {
  ExportRunState run;
  std::atomic<bool> stop{false};
  std::atomic<int> torn{0};
  std::thread poller([&] {
    while (!stop.load()) {
      const ExportProgress p = run.Report();
      // The workers below publish stage 2 with fractions below 1 and 4 with 1.0.
      if ((p.stage == 4) != (p.fraction == 1.0f) && p.stage != 3) torn.fetch_add(1);
    }
  });
  std::atomic<int> active{0};
  std::atomic<int> overlaps{0};
  for (int round = 0; round < 200; ++round) {
    std::atomic<int> winners{0};
    std::vector<std::thread> starters;
    for (int t = 0; t < 4; ++t) {
      starters.emplace_back([&] {
        ExportClaim claim(run, true);
        if (!claim.claimed()) return;
        winners.fetch_add(1);
        if (active.fetch_add(1) != 0) overlaps.fetch_add(1);
        run.Publish(ExportStage::Working, 0.0f);
        for (int i = 1; i < 50 && run.Running(); ++i) run.PublishFraction(i / 100.0f);
        run.Publish(ExportStage::Finished, 1.0f);
        active.fetch_sub(1);
      });
    }
    for (auto& t : starters) t.join();
    EXPECT_GE(winners.load(), 1);
    EXPECT_FALSE(run.Running());
  }
  EXPECT_EQ(overlaps.load(), 0);
  stop = true;
  poller.join();
  EXPECT_EQ(torn.load(), 0);
}

TEST(ExportRunState, CancelFromAnotherThreadStopsTheWorker) {
  ExportRunState run;
  ASSERT_TRUE(run.TryClaim(true));
  std::thread canceller([&] { run.Cancel(); });
  canceller.join();
  while (run.Running()) {
  }
  run.Release();
  EXPECT_FALSE(run.Running());
}

}  // namespace
}  // namespace KSVodoRoviv
