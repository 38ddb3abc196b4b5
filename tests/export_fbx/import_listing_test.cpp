/*
 * Builds small FBX scenes in memory, saves them to a temporary folder and checks what listing,
 * selecting and extracting their motion return. A test usually saves a rig, loads it into the
 * fixture's import state by listing it or counting its models, then extracts into caller-owned
 * records. Extraction works on what the last load left in that state, so the order of calls
 * matters. The state also carries the run, whose claim, stage and fraction the tests read for
 * refusals, cancelling and progress.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "export/fbx/fbx_import_state.h"
#include "export/fbx/motion_extraction.h"
#include "export/temp_folder.h"
#include "export_fbx/import_extraction_checks.h"
#include "fbxio/scene_settings.h"

namespace KSVodoRoviv {
namespace {

using testing::AddNode;
using testing::KeyChannel;
using testing::List;
using testing::Listing;
using testing::Records;
using testing::RigScene;

class ImportListing : public ::testing::Test {
 protected:
  // A second save under the same name replaces the earlier file, so tests that need several files
  // at once pass their own names. A failed save is reported here, but the path is still returned.
  std::string Save(const fbx::Scene& scene, const std::string& name = "scene.fbx") {
    const std::string path = folder_.File(name);
    std::string error;
    EXPECT_TRUE(scene.Save(path, fbx::DocumentFormat::Binary, error)) << error;
    return path;
  }
  // A rig whose Hips turn from frame `first` to `last`.
  static RigScene AnimatedRig(int first = 0, int last = 2) {
    // Fingers are left out because these tests key the hips alone.
    RigScene rig = testing::MakeRigScene({.fingers = false});
    std::vector<float> values;
    // Both ends are included and the value equals the frame number: 10 to 40 gives 31 keys with
    // the values 10 to 40.
    for (int f = first; f <= last; ++f) values.push_back(static_cast<float>(f));
    KeyChannel(rig.scene, *rig.layer, *rig.hips, "Lcl Rotation", "X", first, values);
    return rig;
  }

  testing::TempFolder folder_;
  // Shared by the calls within one test, while gtest builds a fresh fixture for the next test.
  FbxImportState state_;
};

TEST_F(ImportListing, NamesAlikeAreNumberedAndSelectable) {
  RigScene rig = AnimatedRig();
  fbx::Object* stacks[3] = {rig.stack, nullptr, nullptr};
  rig.stack->name = "Take 001";
  for (int i = 1; i < 3; ++i) {
    stacks[i] = &fbx::CreateStack(rig.scene, "Take 001");
    fbx::AddLayer(rig.scene, *stacks[i], fbx::CreateLayer(rig.scene, "Layer"));
  }
  rig.model->name = "Take 001";  // models are numbered among models only
  Listing listing;
  ASSERT_EQ(List(state_, Save(rig.scene), listing), kImportDone);
  EXPECT_EQ(listing.stackCount, 3);
  EXPECT_EQ(listing.StackText(), "Take 001;Take 001(1);Take 001(2)");
  EXPECT_EQ(listing.modelCount, 1u);
  EXPECT_EQ(listing.ModelText(), "Take 001");
  // Listing already selects the first stack, before any explicit selection.
  EXPECT_EQ(state_.currentStack, state_.stacks[0]);
  // Selection goes by the numbered name from the listing. All three stacks are stored as "Take
  // 001", so the suffix (2) is what leads to index 2.
  SelectFbxMotion(state_, "Take 001(2)", "Take 001");
  EXPECT_EQ(state_.currentStack, state_.stacks[2]);
  EXPECT_EQ(state_.currentModel, state_.models[0]);
  // A name that is not listed leaves no stack selected, and then nothing is extracted.
  SelectFbxMotion(state_, "Take 002", "Take 001");
  EXPECT_EQ(state_.currentStack, nullptr);
  Records records(1);
  EXPECT_EQ(ExtractFbxMotion(state_, records.takes().data()), kImportNoStack);
  EXPECT_EQ(records[0].body, nullptr);
  EXPECT_EQ(state_.run.Peek().stage, static_cast<int>(ExportStage::Failed));
}

TEST_F(ImportListing, FailuresWriteWhatTheyReached) {
  struct Case {
    const char* name;
    int code;
    std::int32_t stackCount;
    std::uint32_t modelCount;
  };
  // No stack at all: the model count stays as the caller had it.
  fbx::Scene noStack;
  // The inner call makes a plain "Rig" node without a skeleton attribute and returns it as the
  // parent of the Hips.
  AddNode(noStack, AddNode(noStack, noStack.RootNode(), "Rig", {}, false), "Hips", {});
  // A skeleton without a node named for the hips.
  RigScene noHips = AnimatedRig();
  noHips.hips->name = "Pelvis";
  // Used nodes without curves: a span of 0 .. 0.
  RigScene still = testing::MakeRigScene();
  const std::pair<const Case, const fbx::Scene*> cases[] = {
      {{"noStack", kImportNoStack, 0, 12345u}, &noStack},
      {{"noHips", kImportNoModel, 1, 0u}, &noHips.scene},
      {{"still", kImportNoFrames, 1, 1u}, &still.scene},
  };
  // One state serves all the cases, so a listing also has to replace what the previous one left.
  // "still" must stay last, because the extraction after the loop uses its file.
  for (const auto& [c, scene] : cases) {
    Listing listing;
    EXPECT_EQ(List(state_, Save(*scene, std::string(c.name) + ".fbx"), listing), c.code) << c.name;
    EXPECT_EQ(listing.stackCount, c.stackCount) << c.name;
    EXPECT_EQ(listing.modelCount, c.modelCount) << c.name;
    EXPECT_EQ(state_.run.Peek().stage, static_cast<int>(ExportStage::Failed)) << c.name;
    EXPECT_FALSE(state_.run.Running()) << c.name;
  }
  // The still file is listed in full, and its one frame can still be extracted.
  Records records(1);
  EXPECT_EQ(ExtractFbxMotion(state_, records.takes().data()), kImportDone);
  // The span 0 .. 0 includes both ends: 0 - 0 + 1 = 1 frame.
  EXPECT_EQ(records[0].frameCount, 1);

  // A file that cannot be read empties the lists.
  std::int32_t count = -1;
  EXPECT_EQ(CountFbxModels(state_, &count, folder_.File("missing.fbx")), kImportNotLoaded);
  EXPECT_EQ(count, -1);
  // The still file had filled both lists, so finding them empty shows that the failed load cleared
  // them.
  EXPECT_TRUE(state_.models.empty());
  EXPECT_TRUE(state_.stacks.empty());
  Listing listing;
  EXPECT_EQ(List(state_, folder_.File("missing.fbx"), listing), kImportNotLoaded);
}

TEST_F(ImportListing, CharactersAreListedInTheOrderTheirHipsAreMet) {
  RigScene rig = AnimatedRig();
  fbx::Object& second = AddNode(rig.scene, rig.scene.RootNode(), "Second", {}, false);
  // The second hips hang below Group, which hangs below Second. The listing names the character
  // "Group", after the direct parent of its hips.
  fbx::Object& group = AddNode(rig.scene, second, "Group", {}, false);
  testing::AddHumanoid(rig.scene, group, {.fingers = false});
  Listing listing;
  ASSERT_EQ(List(state_, Save(rig.scene), listing), kImportDone);
  EXPECT_EQ(listing.ModelText(), "Rig;Group");
  std::int32_t count = 0;
  ASSERT_EQ(CountFbxModels(state_, &count, Save(rig.scene, "again.fbx")), kImportDone);
  EXPECT_EQ(count, 2);
  // Counting models loads the file without listing its stacks, so those of the earlier listing are
  // gone.
  EXPECT_TRUE(state_.stacks.empty());
  EXPECT_EQ(listing.ModelText(), "Rig;Group");  // the texts of the listing stay valid
}

TEST_F(ImportListing, RatesAreTruncatedAndSpansStartAtTheFirstKey) {
  RigScene rig = AnimatedRig(10, 40);
  fbx::SetTimeMode(rig.scene, static_cast<int>(fbx::TimeMode::NtscFullFrame));
  // Keys placed on frames of 30000 / 1001 frames a second.
  fbx::CurveData& keys =
      fbx::KeysOf(*fbx::CurveOf(rig.scene, *rig.hips, "Lcl Rotation", "X", *rig.layer, false));
  for (std::size_t k = 0; k < keys.keys.size(); ++k) {
    keys.keys[k].time = fbx::FrameToTicks(10.0 + static_cast<double>(k), 30000.0 / 1001.0);
  }
  Listing listing;
  ASSERT_EQ(List(state_, Save(rig.scene), listing), kImportDone);
  const StackTiming timing = ReadStackTiming(state_);
  // 30000 / 1001 is about 29.97, and truncating gives 29. Start and end still count at the exact
  // rate: the key of frame 10 lies at about 0.334 s, which at 29 would be frame 9.7.
  EXPECT_EQ(timing.rate, 29);
  EXPECT_EQ(timing.start, 10);
  EXPECT_EQ(timing.end, 40);
  Records records(1);
  ASSERT_EQ(ExtractFbxMotion(state_, records.takes().data()), kImportDone);
  EXPECT_EQ(records[0].frequency, 29.0);
  // 40 - 10 + 1 = 31, both end frames included.
  EXPECT_EQ(records[0].frameCount, 31);
}

TEST_F(ImportListing, ModelExtractionNeedsOneStackAndABoundedSpan) {
  RigScene two = AnimatedRig();
  fbx::AddLayer(two.scene, fbx::CreateStack(two.scene, "Other"),
                fbx::CreateLayer(two.scene, "Layer"));
  std::int32_t count = 0;
  ASSERT_EQ(CountFbxModels(state_, &count, Save(two.scene, "two.fbx")), kImportDone);
  Records records(1);
  // Counting accepts a file with two stacks; the refusal comes with this extraction, which has no
  // stack selection to go by.
  EXPECT_EQ(ExtractFbxMotionOfModel(state_, records.takes().data()), kImportSeveralStacks);
  EXPECT_EQ(records[0].body, nullptr);

  RigScene longSpan = AnimatedRig();
  KeyChannel(longSpan.scene, *longSpan.layer, *longSpan.hips, "Lcl Rotation", "Y", 0, {0.0f});
  // With a key at frame 0 and one at kMaxExtractedFrames, the inclusive span is one frame longer
  // than the constant.
  KeyChannel(longSpan.scene, *longSpan.layer, *longSpan.hips, "Lcl Rotation", "X",
             static_cast<int>(kMaxExtractedFrames), {1.0f});
  ASSERT_EQ(CountFbxModels(state_, &count, Save(longSpan.scene, "long.fbx")), kImportDone);
  EXPECT_EQ(ExtractFbxMotionOfModel(state_, records.takes().data()), kImportNoFrames);
  EXPECT_EQ(records[0].body, nullptr);
  EXPECT_EQ(state_.run.Report().stage, static_cast<int>(ExportStage::Failed));

  ASSERT_EQ(CountFbxModels(state_, &count, Save(AnimatedRig(0, 2).scene, "one.fbx")), kImportDone);
  ASSERT_EQ(ExtractFbxMotionOfModel(state_, records.takes().data()), kImportDone);
  EXPECT_EQ(records[0].frameCount, 3);
  // Report hands out the end of a run once and then falls back to stage 0, so the result is stored
  // before it is checked.
  const ExportProgress done = state_.run.Report();
  EXPECT_EQ(done.stage, static_cast<int>(ExportStage::Finished));
  EXPECT_EQ(done.fraction, 1.0f);
  EXPECT_EQ(state_.run.Report().stage, 0);
}

TEST_F(ImportListing, BusyCallsAreRefusedAndTheLoadedFileStays) {
  Listing listing;
  ASSERT_EQ(List(state_, Save(AnimatedRig().scene), listing), kImportDone);
  // Holds the claim until Release below, so the calls in between find the state busy.
  ASSERT_TRUE(state_.run.TryClaim(false));  // another import operation
  std::int32_t count = -1;
  EXPECT_EQ(CountFbxModels(state_, &count, folder_.File("scene.fbx")), kImportBusy);
  EXPECT_EQ(count, -1);
  Records records(1);
  EXPECT_EQ(ExtractFbxMotionOfModel(state_, records.takes().data()), kImportBusy);
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(ExtractFbxMotion(state_, records.takes().data()), kImportBusy);
  // This extraction waits at least a second for the claim before it gives up.
  EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(1000));
  EXPECT_EQ(records[0].body, nullptr);
  EXPECT_EQ(state_.run.Peek().stage, static_cast<int>(ExportStage::Failed));
  state_.run.Release();
  EXPECT_EQ(state_.models.size(), 1u);
  // Nothing is loaded again here: the refused count left the first file in place.
  ASSERT_EQ(ExtractFbxMotion(state_, records.takes().data()), kImportDone);
}

// A long take, cancelled from a second thread once frames are being read;
// a third thread polls the progress all along.
TEST_F(ImportListing, CancelStopsBeforeTheNextFrameAndProgressStaysBelowTheEnd) {
  constexpr int kFrames = 1500;
  std::int32_t count = 0;
  ASSERT_EQ(CountFbxModels(state_, &count, Save(AnimatedRig(0, kFrames - 1).scene)), kImportDone);
  // The cancelled pass runs first, so the full pass also shows that a cancel does not carry over
  // to the next run.
  for (const bool cancel : {true, false}) {
    Records records(1);
    std::atomic<bool> done{false};
    std::vector<ExportProgress> seen;
    std::thread poller([&] {
      while (!done.load()) {
        const ExportProgress p = state_.run.Peek();
        seen.push_back(p);
        // Waiting for 0.05 lets some frames be written first, which the check of the record's body
        // relies on.
        if (cancel && p.stage == static_cast<int>(ExportStage::Working) && p.fraction > 0.05f) {
          state_.run.Cancel();
        }
        std::this_thread::yield();
      }
    });
    const int code = ExtractFbxMotionOfModel(state_, records.takes().data());
    // Must be set before the join, or the poller would loop on and the join would not return. Only
    // after the join may this thread read the samples.
    done = true;
    poller.join();
    float last = 0.0f;
    for (const ExportProgress& p : seen) {
      // The poller can also catch the stage an earlier run left behind, so samples from outside
      // the working stage are skipped.
      if (p.stage == static_cast<int>(ExportStage::Working)) {
        EXPECT_LE(p.fraction, 0.99f);
        EXPECT_GE(p.fraction, last);
        last = p.fraction;
      }
    }
    if (cancel) {
      EXPECT_EQ(code, kImportCancelled);
      EXPECT_EQ(state_.run.Peek().stage, static_cast<int>(ExportStage::Failed));
      EXPECT_LT(state_.run.Peek().fraction, 0.99f);
      EXPECT_NE(records[0].body, nullptr);  // the frames done so far stay
    } else {
      EXPECT_EQ(code, kImportDone);
      EXPECT_EQ(records[0].frameCount, kFrames);
      EXPECT_EQ(state_.run.Peek().fraction, 1.0f);
    }
    EXPECT_FALSE(state_.run.Running());
  }
}

}  // namespace
}  // namespace KSVodoRoviv
