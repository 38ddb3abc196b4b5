// The model FBX calls and the settings-file call as a host sees them,
// through the shared library.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <unordered_set>

#include "export/fbx/used_nodes.h"
#include "export/progress_of.h"
#include "export/temp_folder.h"
#include "export/walk_take.h"
#include "export_fbx/model_test_rig.h"
#include "fbxio/animation.h"
#include "fbxio/fbx_time.h"
#include "fbxio/samples.h"
#include "fbxio/scene_settings.h"
#include "fbxio/transform.h"
#include "kinovar/kinovar.h"
#include "platform/text_encoding.h"
#include "support/allocation_control.h"

namespace KSVodoRoviv {
namespace {

using testing::CheckModelExport;
using testing::ModelExportCheck;
using testing::TempFolder;
using testing::WalkOptions;
using testing::WalkTake;
using testing::WriteFile;

constexpr double kAngleTolerance = 0.01;  // degrees
constexpr double kRootTolerance = 0.01;   // centimetres

ExportProgress Progress() { return testing::ProgressOf(GetExportProgressFBXSkin); }

void ExpectJudgementA(const ModelExportCheck& check) {
  ASSERT_TRUE(check.loaded) << check.error;
  EXPECT_GT(check.keyedNodes, 0);
  EXPECT_LT(check.worstDegrees, kAngleTolerance);
  EXPECT_LT(check.worstRootCm, kRootTolerance);
}

// Runs first in this executable: nothing has been exported yet.
TEST(ModelFbxExports, ProgressBeforeAnyExportIsIdle) {
  EXPECT_EQ(Progress().stage, 0);
  EXPECT_EQ(Progress().fraction, 0.0f);
  GetExportProgressFBXSkin(nullptr);
  GetExportProgressFBXWithBS(nullptr);
  CancelExportFBXWithBS();  // changes nothing the next export sees
}

// Paths without ".fbx" get it, the model list is split at every ';', and
// both persons end up on their models as the take says.
TEST(ModelFbxExports, BothCallsKeyTheTakeOntoTheModels) {
  const TempFolder folder;
  ASSERT_TRUE(testing::SaveTestRig(folder.File("rig.fbx")));
  ASSERT_TRUE(testing::SaveTestRig(folder.File("bare.FBX"), {.fingers = false}));
  WalkOptions options;
  options.frames = 12;
  WalkTake first(options), second(options);

  EXPECT_TRUE(ExportFBXWithBS(folder.File("rig").c_str(), &first.md(), folder.File("one").c_str()));
  const ExportProgress finished = Progress();
  EXPECT_EQ(finished.stage, 4);
  EXPECT_EQ(finished.fraction, 1.0f);
  EXPECT_EQ(Progress().stage, 0);  // the finish is reported once
  ExpectJudgementA(CheckModelExport(folder.File("rig.fbx"), folder.File("one.fbx"), first.md()));

  MotionData persons[] = {first.md(), second.md()};
  int count = 2;
  const std::string list = folder.File("rig") + ";" + folder.File("bare.FBX");
  ASSERT_EQ(ExportFBXSkin(folder.File("two.FBX").c_str(), persons, list.c_str(), &count, 1), 0);
  EXPECT_FALSE(folder.Exists("two.FBX.fbx"));
  ExpectJudgementA(CheckModelExport(folder.File("rig.fbx"), folder.File("two.FBX"), first.md()));
  ExpectJudgementA(
      CheckModelExport(folder.File("bare.FBX"), folder.File("two.FBX"), second.md(), 1));
}

TEST(ModelFbxExports, UnusableArgumentsFailWithALine) {
  const TempFolder folder;
  ASSERT_TRUE(testing::SaveTestRig(folder.File("rig.fbx"), {.fingers = false}));
  WalkOptions options;
  options.frames = 3;
  WalkTake walk(options);
  int count = 1;
  int two = 2;
  const std::string model = folder.File("rig.fbx");
  const std::string out = folder.File("a");
  const struct {
    const char* name;
    std::function<int()> call;
    int code;
    const char* line;
  } cases[] = {
      {"null path", [&] { return ExportFBXSkin(nullptr, &walk.md(), model.c_str(), &count, 0); },
       15, "Error(ExportFBXSkin): output path is null\n"},
      {"null count",
       [&] { return ExportFBXSkin(out.c_str(), &walk.md(), model.c_str(), nullptr, 0); }, 15,
       "Error(ExportFBXSkin): person count is null\n"},
      {"null persons",
       [&] { return ExportFBXSkin(out.c_str(), nullptr, model.c_str(), &count, 0); }, 15,
       "Error(ExportFBXSkin): persons are null\n"},
      {"null model list",
       [&] { return ExportFBXSkin(out.c_str(), &walk.md(), nullptr, &count, 0); }, 15,
       "Error(ExportFBXSkin): model list is null\n"},
      {"list shorter than the count",
       [&] {
         MotionData persons[] = {walk.md(), walk.md()};
         return ExportFBXSkin(out.c_str(), persons, model.c_str(), &two, 0);
       },
       14, "Error(ExportFBXSkin): no model path for person 1\n"},
      {"ExportFBXWithBS, null record",
       [&] { return ExportFBXWithBS(model.c_str(), nullptr, out.c_str()) ? 0 : 15; }, 15,
       "Error(ExportFBXWithBS): a path or the record is null\n"},
      {"ExportFBXWithBS, missing model",
       [&] {
         return ExportFBXWithBS(folder.File("missing").c_str(), &walk.md(), out.c_str()) ? 0 : 14;
       },
       14, "cannot open"},
  };
  for (const auto& c : cases) {
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(c.call(), c.code) << c.name;
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed.rfind(c.line, 0), 0u) << c.name << ": " << printed;
    EXPECT_EQ(Progress().stage, 3) << c.name;
    EXPECT_FALSE(folder.Exists("a.fbx")) << c.name;
  }
}

// A second thread follows the export and cancels it; a second export or a
// settings load while one runs is refused as busy. Nothing is written.
TEST(ModelFbxExports, ProgressBusyAndCancelFromAnotherThread) {
  const TempFolder folder;
  const std::string model = folder.File("rig.fbx");
  ASSERT_TRUE(testing::SaveTestRig(model));
  WalkOptions options;
  options.frames = 20000;
  WalkTake walk(options);
  const std::string out = folder.File("long.fbx");

  std::atomic<bool> started{false};
  int code = -1;
  std::thread worker([&] {
    int count = 1;
    started = true;
    code = ExportFBXSkin(out.c_str(), &walk.md(), model.c_str(), &count, 0);
  });
  while (!started) std::this_thread::yield();
  float last = 0.0f;
  bool sawFrames = false;
  for (;;) {
    const ExportProgress p = Progress();
    ASSERT_LE(p.fraction, 0.99f);
    if (p.stage == 2) {
      EXPECT_GE(p.fraction, last);
      last = p.fraction;
      if (p.fraction > 0.05f) {
        sawFrames = true;
        break;
      }
    }
    std::this_thread::yield();
  }
  // The settings a running export reads cannot be loaded under it, and the
  // attempt leaves its progress alone.
  const std::string settings = folder.File("settings.json");
  WriteFile(settings, R"({"FaceBlendShapeNodesName": ["Body"]})");
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(LoadWriteMotionSettingsJsonWithBS(settings.c_str()));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Error(LoadWriteMotionSettingsJsonWithBS): a model export is running\n");
  EXPECT_EQ(Progress().stage, 2);
  WalkOptions small;
  small.frames = 2;
  WalkTake other(small);
  EXPECT_FALSE(ExportFBXWithBS(model.c_str(), &other.md(), folder.File("other").c_str()));
  CancelExportFBXSkin();
  worker.join();
  EXPECT_TRUE(sawFrames);
  EXPECT_EQ(code, 2);
  EXPECT_EQ(Progress().stage, 3);
  EXPECT_EQ(Progress().stage, 3);  // a failure is reported until the next export
  EXPECT_FALSE(folder.Exists("long.fbx"));
  EXPECT_FALSE(folder.Exists("other.fbx"));
}

// The names in force steer the face search of the next export: a mesh
// filter that leaves out the rig's face mesh takes its face keys away, and a
// file that cannot be read brings the defaults back.
TEST(ModelFbxExports, SettingsFileSteersTheFaceSearch) {
  const TempFolder folder;
  const std::string model = folder.File("rig.fbx");
  ASSERT_TRUE(testing::SaveTestRig(model, {.fingers = false}));
  WalkOptions options;
  options.frames = 2;
  WalkTake walk(options);
  const auto faceKeys = [&] {
    EXPECT_TRUE(ExportFBXWithBS(model.c_str(), &walk.md(), folder.File("out").c_str()));
    return CheckModelExport(model, folder.File("out.fbx"), walk.md(), 0, 0, 24).faceKeys.size();
  };
  ASSERT_EQ(faceKeys(), 3u);

  WriteFile(folder.File("body only.json"), R"({"FaceBlendShapeNodesName": ["Body"]})");
  EXPECT_TRUE(LoadWriteMotionSettingsJsonWithBS(("  " + folder.File("body only") + " ").c_str()));
  EXPECT_EQ(faceKeys(), 0u);

  WriteFile(folder.File("broken.json"), "{");
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(LoadWriteMotionSettingsJsonWithBS(folder.File("broken.json").c_str()));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Error: Have format error in this json file!\n\n");
  EXPECT_EQ(faceKeys(), 3u);

  const std::string noFile = platform::Utf8ToGbk("请输入正确的配置文件路径！") + "\n";
  const char* unusable[] = {"   ", nullptr, "no/such/settings"};
  for (const char* path : unusable) {
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(LoadWriteMotionSettingsJsonWithBS(path));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), noFile);
  }
}

// Memory that runs out anywhere in an export fails the call with one line
// (out of memory, or what could not be done for want of it); nothing is
// written, the kind is free again and, under the address sanitizer, nothing
// leaks.
TEST(ModelFbxExports, RunningOutOfMemoryFailsTheCallAndKeepsNothing) {
#if defined(_WIN32)
  // The DLL carries its own runtime: the test's operator new does not reach it.
  GTEST_SKIP() << "allocations inside the DLL cannot be made to fail from the test";
#endif
  const TempFolder folder;
  const std::string model = folder.File("rig.fbx");
  ASSERT_TRUE(testing::SaveTestRig(model, {.fingers = false}));
  WalkOptions options;
  options.frames = 4;
  WalkTake walk(options);
  const std::string out = folder.File("out");
  testing::CountAllocationsOnThisThread(true);
  ASSERT_TRUE(ExportFBXWithBS(model.c_str(), &walk.md(), out.c_str()));
  testing::CountAllocationsOnThisThread(false);
  const int allocations = testing::AllocationCount();
  std::filesystem::remove(folder.File("out.fbx"));
  EXPECT_EQ(Progress().stage, 4);
  constexpr int kTries = 40;
  int failures = 0;
  for (int i = 0; i < kTries; ++i) {
    const long skip = static_cast<long>(allocations) * i / kTries;
    ::testing::internal::CaptureStdout();
    testing::ArmAllocationFailures(skip, 1);
    const bool written = ExportFBXWithBS(model.c_str(), &walk.md(), out.c_str());
    testing::DisarmAllocationFailures();
    const std::string printed = ::testing::internal::GetCapturedStdout();
    const int stage = Progress().stage;
    if (written) {
      // The allocation that failed had a way around it (a sort without its
      // buffer): then the file is whole.
      EXPECT_EQ(stage, 4) << skip;
      ExpectJudgementA(CheckModelExport(model, folder.File("out.fbx"), walk.md()));
      std::filesystem::remove(folder.File("out.fbx"));
      continue;
    }
    ++failures;
    EXPECT_EQ(printed.rfind("Error(ExportFBXWithBS): ", 0), 0u) << skip << ": " << printed;
    EXPECT_EQ(printed.find('\n'), printed.size() - 1) << skip << ": " << printed;
    // Failed, or never started when memory ran out before the claim.
    EXPECT_TRUE(stage == 3 || stage == 0) << skip << ": stage " << stage;
    EXPECT_FALSE(folder.Exists("out.fbx")) << skip;
  }
  EXPECT_GT(failures, kTries / 2);
  EXPECT_TRUE(ExportFBXWithBS(model.c_str(), &walk.md(), out.c_str()));
}

// Where our own FBX layer puts every node that the matching finds, at every
// key of the first stack: lines "key name x y z" in the file's centimetres,
// turned y up (front +z) where the file stands otherwise, for the outside
// readers to be held against.
void WriteExpectedJoints(const std::string& fbxPath, const std::string& jointsPath, int keys) {
  SCOPED_TRACE(fbxPath);
  fbx::Scene scene;
  std::string error;
  ASSERT_TRUE(fbx::Scene::Load(fbxPath, scene, error)) << error;
  fbx::ConvertAxes(scene, fbx::AxisSystem{});
  fbx::Object& stack = *fbx::Stacks(scene).front();
  std::ofstream out(jointsPath);
  out.precision(10);
  out << "keys " << keys << "\n";
  for (fbx::Object* reference : scene.Children(scene.RootNode())) {
    if (reference->name != "Reference") continue;
    UsedNodeContext found;
    GetUsedNodes(found, scene, reference, fbx::AnimTime{&stack, 0, true});
    std::unordered_set<const fbx::Object*> seen;
    for (int s = 0; s < kUsedSlotCount; ++s) {
      const fbx::Object* node = found.usedNodes[s];
      if (node == nullptr || !found.ownNode[s] || !seen.insert(node).second) continue;
      for (int k = 0; k < keys; ++k) {
        const fbx::AnimTime time{&stack, fbx::FrameToTicks(k, 60.0), true};
        const Vec3 p = fbx::GlobalTransform(scene, *node, time).translation;
        out << k << " " << node->name << " " << p.x << " " << p.y << " " << p.z << "\n";
      }
    }
  }
}

// The files that tests/readers/fbx_model_readers.sh opens with the outside
// readers, written into the folder it names: the humanoid from a tool (from
// its binary and its ASCII file, and written in both forms), two persons on
// two models, a rig without fingers, the z-up model from a tool, and the rig
// that the script made in Blender with its z-up twins (with and without toes)
// when they are there. NAME.source beside an export onto a model that does not
// stand y up names that model.
// (Our rigs with fingers turn them below a post-rotation, which Blender's
// importer reads otherwise than the FBX layer: they are checked there.)
TEST(ModelReaderSamples, WriteForOutsideReaders) {
  const char* folder = std::getenv("KINOSDK_READER_SAMPLES");
  if (folder == nullptr) GTEST_SKIP() << "KINOSDK_READER_SAMPLES is not set";
  const std::string at = std::string(folder) + "/";
  WalkOptions options;
  options.frames = 30;
  options.frequency = 60.0;
  WalkTake walk(options), second(options);
  for (int f = 0; f < options.frames; ++f) walk.md().face[f].weights[24] = 0.02 * f;
  const int keys = options.frames + 1;
  // NAME.models lists the models of NAME.fbx, one a line.
  const auto listModels = [&](const std::string& name, std::initializer_list<std::string> models) {
    std::ofstream out(at + name + ".models");
    for (const std::string& m : models) out << m << "\n";
  };
  const auto single = [&](const std::string& name, const std::string& model) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(ExportFBXWithBS(model.c_str(), &walk.md(), (at + name).c_str()));
    WriteExpectedJoints(at + name + ".fbx", at + name + ".joints", keys);
    listModels(name, {model});
  };
  ASSERT_TRUE(testing::SaveTestRig(at + "rig_no_fingers_model.fbx", {.fingers = false}));
  single("no_fingers", at + "rig_no_fingers_model.fbx");
  std::string secondModel = at + "rig_no_fingers_model.fbx";
  if (std::filesystem::exists(at + "blender_rig_model.fbx")) {
    single("blender_rig", at + "blender_rig_model.fbx");
    secondModel = at + "blender_rig_model.fbx";
  }
  const auto source = [&](const std::string& name, const std::string& model) {
    std::ofstream(at + name + ".source") << model << "\n";
  };
  for (const std::string twin : {"blender_rig_zup", "blender_rig_zup_notoes"}) {
    if (!std::filesystem::exists(at + twin + "_model.fbx")) continue;
    single(twin, at + twin + "_model.fbx");
    source(twin, at + twin + "_model.fbx");
  }
  const std::string samples = fbx::testing::SampleFolder();
  if (samples.empty()) {
    std::cout << "KINOSDK_FBX_SAMPLES is not set: no humanoid from a tool\n";
    return;
  }
  const std::string humanoid = samples + "/maya_character_7500_binary.fbx";
  single("humanoid", humanoid);
  single("humanoid_ascii_model", samples + "/maya_character_7500_ascii.fbx");
  int one = 1;
  ASSERT_EQ(
      ExportFBXSkin((at + "humanoid_ascii.fbx").c_str(), &walk.md(), humanoid.c_str(), &one, 1), 0);
  listModels("humanoid_ascii", {humanoid});
  const std::string zUp = samples + "/max_transformed_skin_7500_binary.fbx";
  ASSERT_TRUE(ExportFBXWithBS(zUp.c_str(), &walk.md(), (at + "max_skin").c_str()));
  source("max_skin", zUp);
  MotionData persons[] = {walk.md(), second.md()};
  int count = 2;
  const std::string list = humanoid + ";" + secondModel;
  ASSERT_EQ(ExportFBXSkin((at + "two_persons.fbx").c_str(), persons, list.c_str(), &count, 0), 0);
  WriteExpectedJoints(at + "two_persons.fbx", at + "two_persons.joints", keys);
  listModels("two_persons", {humanoid, secondModel});
  listModels("two_persons_ascii", {humanoid, secondModel});
  // The ASCII writer, for the readers that take it.
  ASSERT_EQ(ExportFBXSkin((at + "two_persons_ascii.fbx").c_str(), persons, list.c_str(), &count, 1),
            0);
}

}  // namespace
}  // namespace KSVodoRoviv
