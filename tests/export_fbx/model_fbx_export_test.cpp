// The model export on rigs built here and on files from animation tools,
// measured on the written files with our own FBX layer.

#include "export/fbx/model_fbx_export.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include "export/temp_folder.h"
#include "export/walk_take.h"
#include "export_fbx/model_test_rig.h"
#include "fbxio/animation.h"
#include "fbxio/fbx_time.h"
#include "fbxio/samples.h"
#include "fbxio/scene_settings.h"

namespace KSVodoRoviv {
namespace {

using testing::CheckModelExport;
using testing::ModelExportCheck;
using testing::TempFolder;
using testing::TestRigOptions;
using testing::WalkOptions;
using testing::WalkTake;

// Degrees and centimetres the file's single-precision keys leave.
constexpr double kAngleTolerance = 0.01;
constexpr double kRootTolerance = 0.01;

int Export(FbxModelExportState& state, const std::string& out, const MotionData& person,
           const std::string& model, std::string* reason = nullptr) {
  const std::string models[] = {model};
  return WriteMotionToModelFbx(out, std::span(&person, 1), models, 0, state, reason);
}

void ExpectJudgementA(const ModelExportCheck& check) {
  ASSERT_TRUE(check.loaded) << check.error;
  EXPECT_GT(check.keyedNodes, 0);
  EXPECT_LT(check.worstDegrees, kAngleTolerance);
  EXPECT_LT(check.worstRootCm, kRootTolerance);
  EXPECT_LE(check.largestAngleStep, 180.0);
}

// Objects of each kind in a file, animation left out.
std::map<std::string, int> ContentOf(const fbx::Scene& scene) {
  std::map<std::string, int> count;
  for (const auto& o : scene.objects()) {
    if (o->element.rfind("Animation", 0) == 0) continue;
    ++count[o->element + "/" + o->subclass];
  }
  return count;
}

struct RigCase {
  const char* name;
  TestRigOptions rig;
  WalkOptions walk;
  bool zeroFrame = false;  // one frame with zero orientations
};

// Every node the matching found turns to "the take's rotation of its slot,
// applied to its initial orientation" at every key, and the Hips stand at the
// take's root: with three spine joints (the fourth slot filled from the
// third), without fingers (the finger slots filled from the wrist), under a
// rig node that scales by 100, through a twist node the matching does not
// take, with nodes of their own rotation order and post-rotation.
TEST(ModelFbxExport, FoundNodesTakeTheTakesOrientationsOnTheirInitialPose) {
  WalkOptions noHands;
  noHands.rightHand = noHands.leftHand = false;
  const RigCase cases[] = {
      {"fingers, scaled rig", {}, {}},
      {"no fingers, plain rig", {.fingers = false, .rigScale = 1.0, .twistNode = false}, {}},
      {"z up, no twist", {.twistNode = false, .zUp = true}, {}},
      {"take without hands", {}, noHands},
      {"zero orientations in a frame", {.fingers = false}, {}, true},
  };
  TempFolder folder;
  for (const RigCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string model = folder.File("rig.fbx");
    ASSERT_TRUE(testing::SaveTestRig(model, c.rig));
    WalkTake walk(c.walk);
    if (c.zeroFrame) {
      for (auto& q : walk.md().body[5].segmentQuat) q[0] = q[1] = q[2] = q[3] = 0.0;
    }
    FbxModelExportState state;
    const std::string out = folder.File("out.fbx");
    ASSERT_EQ(Export(state, out, walk.md(), model), kModelFbxFinished);
    const ModelExportCheck check = CheckModelExport(model, out, walk.md());
    ExpectJudgementA(check);
    EXPECT_EQ(check.keys, walk.md().frameCount + 1);
  }
}

// The written file declares the axes its data stand in: those of the first
// model, which stands as its own file shows it; a later model of other axes
// is turned into them. The keys stay right either way.
TEST(ModelFbxExport, TheFileTakesTheAxesOfItsFirstModel) {
  const TestRigOptions yUp{.fingers = false};
  const TestRigOptions zUp{.fingers = false, .zUp = true, .declaresZUp = true};
  struct Case {
    const char* name;
    std::vector<TestRigOptions> models;
    fbx::AxisSystem written;
  };
  const Case cases[] = {
      {"z up", {zUp}, fbx::kZUpRightHanded},
      {"y up, then z up", {yUp, zUp}, fbx::AxisSystem{}},
      {"z up, then y up", {zUp, yUp}, fbx::kZUpRightHanded},
  };
  TempFolder folder;
  WalkOptions options;
  options.frames = 6;
  WalkTake walk(options);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> models;
    std::vector<MotionData> persons;
    for (std::size_t i = 0; i < c.models.size(); ++i) {
      models.push_back(folder.File("rig" + std::to_string(i) + ".fbx"));
      ASSERT_TRUE(testing::SaveTestRig(models.back(), c.models[i]));
      persons.push_back(walk.md());
    }
    FbxModelExportState state;
    const std::string out = folder.File("out.fbx");
    ASSERT_EQ(WriteMotionToModelFbx(out, persons, models, 0, state), kModelFbxFinished);
    fbx::Scene written;
    std::string error;
    ASSERT_TRUE(fbx::Scene::Load(out, written, error)) << error;
    EXPECT_EQ(fbx::AxesOf(written), c.written);
    for (std::size_t i = 0; i < models.size(); ++i) {
      ExpectJudgementA(CheckModelExport(models[i], out, walk.md(), static_cast<int>(i)));
    }
  }
}

TEST(ModelFbxExport, HumanoidFromAToolKeepsItsContent) {
  const std::string folderName = fbx::testing::SampleFolder();
  if (folderName.empty()) GTEST_SKIP() << "KINOSDK_FBX_SAMPLES is not set: no tool files";
  for (const char* name :
       {"maya_character_7500_binary.fbx", "maya_kenney_character_7700_binary.fbx"}) {
    SCOPED_TRACE(name);
    const std::string model = folderName + "/" + name;
    TempFolder folder;
    const std::string out = folder.File("out.fbx");
    WalkTake walk;
    FbxModelExportState state;
    std::string reason;
    ASSERT_EQ(Export(state, out, walk.md(), model, &reason), kModelFbxFinished) << reason;
    ExpectJudgementA(CheckModelExport(model, out, walk.md()));

    fbx::Scene before, after;
    std::string error;
    ASSERT_TRUE(fbx::Scene::Load(model, before, error)) << error;
    ASSERT_TRUE(fbx::Scene::Load(out, after, error)) << error;
    std::map<std::string, int> expected = ContentOf(before);
    ++expected["Model/Null"];  // the "Reference" node
    EXPECT_EQ(ContentOf(after), expected);
    // Only the export's stack: the model's own animation stays behind.
    ASSERT_EQ(fbx::Stacks(after).size(), 1u);
    EXPECT_EQ(fbx::Stacks(after).front()->name, kModelStackName);
  }
}

// Frame f is keyed when f + 1 is a multiple of the step; key n lies at the
// tick nearest n / rate, the initial pose at 0.
TEST(ModelFbxExport, KeysLieOnTheStepGrid) {
  TempFolder folder;
  const std::string model = folder.File("rig.fbx");
  ASSERT_TRUE(testing::SaveTestRig(model, {.fingers = false}));
  WalkOptions options;
  options.frames = 10;
  options.frequency = 119.9;
  WalkTake walk(options);
  FbxModelExportState state;
  state.settings.active().framesBetweenTwoExportFrames = 2;
  const std::string out = folder.File("out.fbx");
  ASSERT_EQ(Export(state, out, walk.md(), model), kModelFbxFinished);
  ExpectJudgementA(CheckModelExport(model, out, walk.md(), 0, 2));

  fbx::Scene scene;
  std::string error;
  ASSERT_TRUE(fbx::Scene::Load(out, scene, error)) << error;
  const fbx::Object* hips = nullptr;
  for (const auto& o : scene.objects()) {
    if (o->name == "Hips" && o->element == "Model") hips = o.get();
  }
  ASSERT_NE(hips, nullptr);
  fbx::Object& stack = *fbx::Stacks(scene).front();
  const fbx::Object* curve =
      fbx::FindCurve(scene, *hips, "Lcl Rotation", "X", *fbx::Layers(scene, stack).front());
  ASSERT_NE(curve, nullptr);
  const std::vector<fbx::CurveKey>& keys = fbx::KeysOf(*curve).keys;
  ASSERT_EQ(keys.size(), 4u);  // the initial pose, frames 2, 5 and 8
  for (std::size_t n = 0; n < keys.size(); ++n) {
    EXPECT_EQ(keys[n].time, fbx::FrameToTicks(static_cast<double>(n), 119.9 / 3.0));
    EXPECT_EQ(keys[n].flags & fbx::key_flags::kInterpolationMask, fbx::key_flags::kConstant);
  }
  // 119.9 frames a second truncate to 119, which has no mode of its own.
  EXPECT_EQ(fbx::TimeModeOf(scene), static_cast<int>(fbx::TimeMode::Frames60));
  EXPECT_GE(fbx::TimeSpanOf(scene).second, keys.back().time);
}

// The same model for two persons: each person's face keys go to its own
// copy, and the weights are keyed as the take holds them.
TEST(ModelFbxExport, FaceKeysGoToThePersonsOwnModel) {
  TempFolder folder;
  const std::string model = folder.File("rig.fbx");
  ASSERT_TRUE(testing::SaveTestRig(model, {.fingers = false}));
  WalkOptions options;
  options.frames = 4;
  WalkTake first(options), second(options);
  for (int f = 0; f < options.frames; ++f) {
    first.md().face[f].weights[24] = 0.37;
    second.md().face[f].weights[24] = 0.5 + 0.1 * f;
  }
  const MotionData persons[] = {first.md(), second.md()};
  const std::string models[] = {model, model};
  FbxModelExportState state;
  const std::string out = folder.File("out.fbx");
  ASSERT_EQ(WriteMotionToModelFbx(out, persons, models, 1, state), kModelFbxFinished);
  const ModelExportCheck a = CheckModelExport(model, out, first.md(), 0, 0, 24);
  const ModelExportCheck b = CheckModelExport(model, out, second.md(), 1, 0, 24);
  ExpectJudgementA(a);
  ExpectJudgementA(b);
  EXPECT_EQ(a.faceKeys, (std::vector<double>{0.0, 0.37f, 0.37f, 0.37f, 0.37f}));
  EXPECT_EQ(b.faceKeys, (std::vector<double>{0.0, 0.5f, 0.6f, 0.7f, 0.8f}));
}

TEST(ModelFbxExport, StackChoices) {
  TempFolder folder;
  const std::string model = folder.File("rig.fbx");
  ASSERT_TRUE(testing::SaveTestRig(model, {.fingers = false, .faceMesh = false}));
  WalkOptions options;
  options.frames = 3;
  WalkTake walk(options);
  const MotionData persons[] = {walk.md(), walk.md(), walk.md()};
  const std::string models[] = {model, model, model};
  struct Case {
    std::int32_t choice;
    std::size_t stacks;
    const char* keyedStack;  // the stack whose layer holds keys, by name prefix
  };
  const Case cases[] = {{0, 1, "KESTOR_Animation_Stack"},
                        {7, 1, "KESTOR_Animation_Stack"},
                        {1, 2, "KSAnimStack"},
                        {2, 4, "KSAnimStack_"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    FbxModelExportState state;
    state.settings.active().usedAnimStack = c.choice;
    const std::string out = folder.File("out.fbx");
    ASSERT_EQ(WriteMotionToModelFbx(out, persons, models, 1, state), kModelFbxFinished);
    fbx::Scene scene;
    std::string error;
    ASSERT_TRUE(fbx::Scene::Load(out, scene, error)) << error;
    const std::vector<fbx::Object*> stacks = fbx::Stacks(scene);
    ASSERT_EQ(stacks.size(), c.stacks);
    EXPECT_EQ(stacks.front()->name, kModelStackName);
    int keyedLayers = 0;
    for (const fbx::Object* stack : stacks) {
      for (const fbx::Object* layer : fbx::Layers(scene, *stack)) {
        const bool keyed = !scene.Sources(layer->id, "AnimationCurveNode").empty();
        if (!keyed) continue;
        ++keyedLayers;
        EXPECT_EQ(stack->name.rfind(c.keyedStack, 0), 0u) << stack->name;
        if (stack->name != kModelStackName) {
          EXPECT_EQ(layer->name, kKSAnimLayerName);
        }
      }
    }
    EXPECT_EQ(keyedLayers, c.choice == 2 ? 3 : 1);
  }
}

TEST(ModelFbxExport, DatedStackNames) {
  std::tm t{};
  t.tm_year = 2024 - 1900;
  t.tm_mon = 0;
  t.tm_mday = 31;
  t.tm_hour = 23;
  t.tm_min = 59;
  t.tm_sec = 59;
  EXPECT_EQ(DatedStackName(t), "KSAnimStack_20240131235959");
}

TEST(ModelFbxExport, FailuresWriteNoFileAndKeepAnOldOne) {
  TempFolder folder;
  const std::string model = folder.File("rig.fbx");
  ASSERT_TRUE(testing::SaveTestRig(model, {.fingers = false, .faceMesh = false}));
  WalkOptions options;
  options.frames = 5;
  WalkTake walk(options);
  const std::string out = folder.File("out.fbx");
  {
    std::ofstream old(out, std::ios::binary);
    old << "old file";
  }
  const auto oldKept = [&] {
    std::ifstream in(out, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str() == "old file";
  };

  FbxModelExportState state;
  EXPECT_EQ(Export(state, out, walk.md(), folder.File("missing.fbx")), kModelFbxModelNotLoaded);
  EXPECT_TRUE(oldKept());
  EXPECT_EQ(state.run.Report().stage, static_cast<int>(ExportStage::Failed));
  EXPECT_EQ(state.manager, nullptr);

  const MotionData two[] = {walk.md(), walk.md()};
  const std::string oneModel[] = {model};
  EXPECT_EQ(WriteMotionToModelFbx(out, two, oneModel, 0, state), kModelFbxModelNotLoaded);
  EXPECT_TRUE(oldKept());

  MotionData noRate = walk.md();
  noRate.frequency = 0.0;
  EXPECT_EQ(Export(state, out, noRate, model), kModelFbxNotWritten);
  noRate.frequency = std::nan("");
  EXPECT_EQ(Export(state, out, noRate, model), kModelFbxNotWritten);
  EXPECT_TRUE(oldKept());

  std::string reason;
  EXPECT_EQ(Export(state, folder.File("no/such/folder/out.fbx"), walk.md(), model, &reason),
            kModelFbxNotWritten);
  EXPECT_FALSE(reason.empty());

  {
    ExportClaim running(state.run, true);
    EXPECT_EQ(Export(state, out, walk.md(), model), kModelFbxBusy);
  }
  EXPECT_TRUE(oldKept());
  const ExportProgress busy = state.run.Report();
  EXPECT_EQ(busy.stage, static_cast<int>(ExportStage::Failed));
}

TEST(ModelFbxExport, NoPersonsGiveAnEmptyStackAndProgressEndsOnce) {
  TempFolder folder;
  FbxModelExportState state;
  const std::string out = folder.File("empty.fbx");
  ASSERT_EQ(WriteMotionToModelFbx(out, {}, {}, 0, state), kModelFbxFinished);
  const ExportProgress done = state.run.Report();
  EXPECT_EQ(done.stage, static_cast<int>(ExportStage::Finished));
  EXPECT_EQ(done.fraction, 1.0f);
  EXPECT_EQ(state.run.Report().stage, 0);
  fbx::Scene scene;
  std::string error;
  ASSERT_TRUE(fbx::Scene::Load(out, scene, error)) << error;
  ASSERT_EQ(fbx::Stacks(scene).size(), 1u);
  EXPECT_EQ(fbx::Layers(scene, *fbx::Stacks(scene).front()).front()->name, kModelLayerName);
  EXPECT_EQ(fbx::TimeSpanOf(scene).second, 0);
}

// A third thread polls a long export all along: while persons are keyed the
// fraction never falls below the preparation's and never reaches the end.
TEST(ModelFbxExport, ProgressOnlyMovesForward) {
  TempFolder folder;
  const std::string model = folder.File("rig.fbx");
  ASSERT_TRUE(testing::SaveTestRig(model, {.fingers = false, .faceMesh = false}));
  WalkOptions options;
  options.frames = 3000;
  WalkTake walk(options);
  FbxModelExportState state;
  std::atomic<bool> done{false};
  std::vector<ExportProgress> seen;
  std::thread poller([&] {
    while (!done.load()) {
      const ExportProgress p = state.run.Peek();
      if (seen.empty() || p.stage != seen.back().stage || p.fraction != seen.back().fraction) {
        seen.push_back(p);
      }
      std::this_thread::yield();
    }
  });
  const int code = Export(state, folder.File("out.fbx"), walk.md(), model);
  done = true;
  poller.join();
  ASSERT_EQ(code, kModelFbxFinished);
  float last = 0.0f;
  for (const ExportProgress& p : seen) {
    if (p.stage != static_cast<int>(ExportStage::Working)) continue;
    EXPECT_GE(p.fraction, last);
    EXPECT_GE(p.fraction, 0.01f);
    EXPECT_LE(p.fraction, 0.99f);
    last = p.fraction;
  }
}

// A person without frames is merged and found but gets no keys.
TEST(ModelFbxExport, PersonWithoutFramesGetsNoKeys) {
  TempFolder folder;
  const std::string model = folder.File("rig.fbx");
  ASSERT_TRUE(testing::SaveTestRig(model, {.fingers = false, .faceMesh = false}));
  MotionData empty{};
  empty.frequency = 0.0;  // no frames: no frequency needed
  FbxModelExportState state;
  const std::string out = folder.File("out.fbx");
  ASSERT_EQ(Export(state, out, empty, model), kModelFbxFinished);
  fbx::Scene scene;
  std::string error;
  ASSERT_TRUE(fbx::Scene::Load(out, scene, error)) << error;
  bool hips = false;
  for (const auto& o : scene.objects()) {
    EXPECT_NE(o->element, "AnimationCurve");
    hips = hips || o->name == "Hips";
  }
  EXPECT_TRUE(hips);
  // The export's scene is gone, and the node context points into it no more.
  EXPECT_EQ(state.manager, nullptr);
  EXPECT_EQ(state.nodes.usedNodes[0], nullptr);
}

}  // namespace
}  // namespace KSVodoRoviv
