// The skeleton FBX export as a worker: the files it writes, read back with
// our own FBX layer, and its run state.

#include "export/fbx/skeleton_fbx_export.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <thread>
#include <vector>

#include "export/temp_folder.h"
#include "export/walk_take.h"
#include "export_fbx/fbx_read_back.h"
#include "fbxio/animation.h"
#include "fbxio/document_io.h"
#include "fbxio/fbx_time.h"
#include "fbxio/scene_nodes.h"
#include "fbxio/scene_settings.h"
#include "motiondata/records.h"
#include "support/capture.h"

namespace KSVodoRoviv {
namespace {

using testing::FbxReadBack;
using testing::TempFolder;
using testing::WalkOptions;
using testing::WalkTake;

constexpr double kCentimetreTolerance = 1e-3;  // 0.01 mm

int Export(const std::string& path, std::span<const MotionData> persons, int writer,
           SkeletonFbxExportState& state) {
  return WriteSkeletonFbx(path, persons, writer, state);
}

// An ASSERT needs a function that returns void, so a failed load is recorded with EXPECT and the
// test goes on with the object it gets.
FbxReadBack ReadBack(const std::string& path) {
  FbxReadBack file;
  EXPECT_TRUE(file.Load(path)) << file.error();
  return file;
}

// Every key of a curve, as (frame at the rate, value).
std::vector<std::pair<double, float>> Keys(const fbx::Scene& scene, const fbx::Object& node,
                                           std::string_view property, std::string_view channel,
                                           double rate) {
  // Needs a scene with a current stack that holds at least one layer, since both are used
  // unchecked. Only the first layer is searched.
  const fbx::Object* stack = fbx::CurrentStack(scene);
  const fbx::Object* layer = fbx::Layers(scene, *stack).front();
  const fbx::Object* curve = fbx::FindCurve(scene, node, property, channel, *layer);
  std::vector<std::pair<double, float>> keys;
  // A channel without a curve gives an empty list, which the callers' size checks turn into a
  // failure.
  if (curve == nullptr) return keys;
  for (const fbx::CurveKey& k : fbx::KeysOf(*curve).keys) {
    // Ticks become seconds and then a frame number at the given rate: a key at 0.5 s reads as 30
    // at 60 frames a second.
    keys.emplace_back(fbx::TicksToSeconds(k.time) * rate, k.value);
    // Checked here so that a test reading keys also proves that they hold their value until the
    // next one, with no interpolation between frames.
    EXPECT_EQ(k.flags & fbx::key_flags::kInterpolationMask, fbx::key_flags::kConstant);
  }
  return keys;
}

// Writer 0 gives the binary form and writer 1 the ASCII one. Both exports use one state, so the
// second also needs the first to have released its claim.
TEST(SkeletonFbxExport, JointsOfTheFileFollowTheTakeInBothForms) {
  const WalkTake walk;
  TempFolder folder;
  SkeletonFbxExportState state;
  for (const int writer : {0, 1}) {
    const std::string path = folder.File("walk" + std::to_string(writer) + ".fbx");
    ASSERT_EQ(Export(path, {&walk.md(), 1}, writer, state), kSkeletonFbxFinished);
    const FbxReadBack file = ReadBack(path);
    EXPECT_EQ(file.scene().sourceVersion, 7400u);
    const auto roots = file.ReferenceRoots();
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(roots[0]->name, "KESTOR_Reference");
    EXPECT_LT(testing::LargestJointError(file, *roots[0], walk.md(), 60.0), kCentimetreTolerance);
  }
}

// The optical capture: jumps and turns at 120 Hz, the body alone.
TEST(SkeletonFbxExport, JointsOfARealCaptureFollowTheTake) {
  const std::string capturePath = testdata::RealCapturePath();
  if (capturePath.empty()) GTEST_SKIP() << "the real capture is not installed (assimp-testmodels)";
  MotionData capture{};
  ASSERT_TRUE(testdata::LoadCapture(capturePath, capture));
  TempFolder folder;
  SkeletonFbxExportState state;
  const std::string path = folder.File("capture.fbx");
  const int code = Export(path, {&capture, 1}, 0, state);
  const FbxReadBack file = ReadBack(path);
  // From here on the checks are EXPECT, so that a failed one still reaches FreeMotionData below.
  EXPECT_EQ(code, kSkeletonFbxFinished);
  EXPECT_EQ(fbx::TimeModeOf(file.scene()), static_cast<int>(fbx::TimeMode::Frames120));
  EXPECT_LT(testing::LargestJointError(file, *file.ReferenceRoots().at(0), capture, 120.0, 11),
            kCentimetreTolerance);
  FreeMotionData(&capture);
}

TEST(SkeletonFbxExport, SceneHoldsStackLayerUnitsTimelineAndRestPose) {
  WalkOptions options;
  options.frames = 12;
  options.frequency = 100.0;
  const WalkTake walk(options);
  TempFolder folder;
  SkeletonFbxExportState state;
  const std::string path = folder.File("walk.fbx");
  ASSERT_EQ(Export(path, {&walk.md(), 1}, 0, state), kSkeletonFbxFinished);
  const FbxReadBack file = ReadBack(path);
  const fbx::Scene& scene = file.scene();

  const auto stacks = fbx::Stacks(scene);
  ASSERT_EQ(stacks.size(), 1u);
  EXPECT_EQ(stacks[0]->name, kSkeletonStackName);
  const auto layers = fbx::Layers(scene, *stacks[0]);
  ASSERT_EQ(layers.size(), 1u);
  EXPECT_EQ(layers[0]->name, kSkeletonLayerName);
  EXPECT_EQ(fbx::UnitScaleFactor(scene), 1.0);
  EXPECT_EQ(fbx::TimeModeOf(scene), static_cast<int>(fbx::TimeMode::Frames100));
  // The rest pose is the key at frame 0 and the take's 12 frames follow at frames 1 to 12, so the
  // timeline ends at frame 12, which is 0.12 s at 100 Hz.
  EXPECT_EQ(fbx::TimeSpanOf(scene), std::make_pair(std::int64_t{0}, fbx::FrameToTicks(12, 100)));

  const fbx::Object& root = *file.ReferenceRoots().at(0);
  EXPECT_EQ(fbx::AttributeOf(scene, root)->subclass, "Root");
  const fbx::Object& hips = *file.FindJoint(root, "Hips");
  EXPECT_EQ(fbx::AttributeOf(scene, hips)->subclass, "LimbNode");
  EXPECT_EQ(
      fbx::NumberProperty(*fbx::AttributeOf(scene, *file.FindJoint(root, "LeftHand")), "Size"),
      100.0);
  EXPECT_EQ(fbx::NumberProperty(
                *fbx::AttributeOf(scene, *file.FindJoint(root, "RightIndexFinger2")), "Size"),
            30.0);

  // 23 body nodes and 19 of each hand, each with one key per frame and one
  // before them: the rest pose at frame 0.
  int rotated = 0;
  for (const auto& object : scene.objects()) {
    if (object->element != "Model" || object.get() == &root) continue;
    for (const char* channel : {"X", "Y", "Z"}) {
      const auto keys = Keys(scene, *object, "Lcl Rotation", channel, 100.0);
      ASSERT_EQ(keys.size(), 13u) << object->name;
      EXPECT_EQ(keys[0].second, 0.0f) << object->name;
      for (std::size_t k = 0; k < keys.size(); ++k) EXPECT_NEAR(keys[k].first, k, 1e-9);
    }
    ++rotated;
  }
  EXPECT_EQ(rotated, 23 + 2 * 19);
  const auto x = Keys(scene, hips, "Lcl Translation", "X", 100.0);
  const auto y = Keys(scene, hips, "Lcl Translation", "Y", 100.0);
  ASSERT_EQ(x.size(), 13u);
  // The file's Y is the take's third coordinate, and metres become centimetres: a hip height of
  // 0.9 is stored as 90. Key 0 holds the rest position from bodyRefPos.
  EXPECT_FLOAT_EQ(y[0].second, 100.0f * static_cast<float>(walk.md().bodyRefPos[0][2]));
  // The first coordinate changes sign, and key 5 belongs to body[4] because the rest key shifts
  // the frames by one.
  EXPECT_FLOAT_EQ(x[5].second, -100.0f * static_cast<float>(walk.md().body[4].jointPos[0][0]));

  std::vector<const fbx::Object*> poses;
  for (const auto& object : scene.objects()) {
    if (object->element == "Pose") poses.push_back(object.get());
  }
  ASSERT_EQ(poses.size(), 1u);
  EXPECT_EQ(poses[0]->name, "KESTOR_Reference");
  EXPECT_EQ(fbx::PoseTypeOf(*poses[0]), fbx::PoseType::Rest);
  const auto entries = fbx::PoseEntries(*poses[0]);
  // The pose lists the reference, the hips, the 22 other body nodes and 19 nodes per hand, 62 in
  // all. That is one more than the count of rotated nodes above, which leaves the reference out.
  ASSERT_EQ(entries.size(), 2u + 22u + 2u * 19u);
  EXPECT_EQ(entries[0].node, root.id);
  EXPECT_EQ(entries[1].node, hips.id);
}

// Where the keys of a take lie, and the scene's time mode and timeline.
TEST(SkeletonFbxExport, KeysLieAtTheFramesOfTheTakesRate) {
  struct Case {
    double frequency;
    int sceneMode;
    double keyRate;  // frames a second of the keys
  };
  // Rates close to 60 are taken as 60 (59.94 and 60.3), while 61 is kept. A rate of zero or below
  // falls back to 60. At 25, 50 and 61 Hz the scene takes mode 3, which is 60 frames a second, and
  // the keys still lie at the take's own rate.
  const Case cases[] = {
      {100.0, 2, 100.0}, {120.0, 1, 120.0}, {30.0, 6, 30.0}, {72.0, 16, 72.0},
      {96.0, 15, 96.0},  {59.94, 3, 60.0},  {25.0, 3, 25.0}, {50.0, 3, 50.0},
      {0.0, 3, 60.0},    {-5.0, 3, 60.0},   {60.3, 3, 60.0}, {61.0, 3, 61.0},
  };
  TempFolder folder;
  SkeletonFbxExportState state;
  for (const Case& c : cases) {
    WalkOptions options;
    options.frames = 6;
    options.frequency = c.frequency;
    const WalkTake walk(options);
    const std::string path = folder.File("rate.fbx");
    ASSERT_EQ(Export(path, {&walk.md(), 1}, 1, state), kSkeletonFbxFinished);
    const FbxReadBack file = ReadBack(path);
    EXPECT_EQ(fbx::TimeModeOf(file.scene()), c.sceneMode) << c.frequency;
    const fbx::Object& hips = *file.FindJoint(*file.ReferenceRoots()[0], "Hips");
    const auto keys = Keys(file.scene(), hips, "Lcl Rotation", "Z", c.keyRate);
    // One rest key and six frames. This must come before back(), which is undefined on an empty
    // vector.
    ASSERT_EQ(keys.size(), 7u);
    // Tight enough to tell close rates apart: keys laid at 59.94 Hz would end at about 6.006
    // frames of 60 Hz.
    EXPECT_NEAR(keys.back().first, 6.0, 1e-6) << c.frequency;
    // The timeline covers the scene's frames and the last key.
    const double sceneRate = fbx::FrameRateOf(c.sceneMode);
    // The later of two ends wins. At 25 Hz the last key lies at 0.24 s, beyond the scene's six
    // frames at 0.1 s; at 61 Hz the last key lies at about 0.098 s, so the scene's frame decides.
    EXPECT_EQ(fbx::TimeSpanOf(file.scene()).second,
              std::max(fbx::FrameToTicks(6, sceneRate), fbx::FrameToTicks(6, c.keyRate)))
        << c.frequency;
  }
}

// At a rate so high that frames share a tick, a tick holds one key, the last
// frame's, and key times increase.
TEST(SkeletonFbxExport, FramesThatShareATickGiveOneKey) {
  WalkOptions options;
  options.frames = 6;
  options.frequency = 4.0e11;  // about 0.12 ticks a frame
  const WalkTake walk(options);
  TempFolder folder;
  SkeletonFbxExportState state;
  const std::string path = folder.File("fast.fbx");
  ASSERT_EQ(Export(path, {&walk.md(), 1}, 0, state), kSkeletonFbxFinished);
  const FbxReadBack file = ReadBack(path);
  const fbx::Object& hips = *file.FindJoint(*file.ReferenceRoots()[0], "Hips");
  const auto keys = Keys(file.scene(), hips, "Lcl Rotation", "Z", 1.0);
  ASSERT_FALSE(keys.empty());
  // The state still holds the rest record and all six frames, seven in all. The six frames span
  // less than one tick, so some of their keys must have merged.
  EXPECT_LT(keys.size(), state.frames.size());
  for (std::size_t k = 1; k < keys.size(); ++k) EXPECT_LT(keys[k - 1].first, keys[k].first);
  // Angles are stored in the order Z, Y, X, so index 0 is the Z channel read above. The key is the
  // stored float itself, so the comparison can be exact.
  EXPECT_EQ(keys.back().second, state.frames.back().body[0][0]);
}

TEST(SkeletonFbxExport, SeveralPersonsShareTheSceneRateAndKeepTheirOwnKeys) {
  WalkOptions a;
  a.frames = 5;
  a.frequency = 59.94;
  WalkOptions b;
  b.frames = 9;
  b.frequency = 60.0;
  const WalkTake first(a), second(b);
  // Twelve records are enough to reach name suffixes of two digits. Copies of a record share its
  // tracks, so first and second must outlive the export.
  std::vector<MotionData> persons(12, first.md());
  persons[1] = second.md();
  TempFolder folder;
  SkeletonFbxExportState state;
  const std::string path = folder.File("crowd.fbx");
  ASSERT_EQ(Export(path, persons, 0, state), kSkeletonFbxFinished);
  const FbxReadBack file = ReadBack(path);
  EXPECT_EQ(fbx::TimeModeOf(file.scene()), 3);
  EXPECT_EQ(fbx::TimeSpanOf(file.scene()).second, fbx::FrameToTicks(9, 60.0));
  const auto roots = file.ReferenceRoots();
  ASSERT_EQ(roots.size(), 12u);
  EXPECT_EQ(roots[0]->name, "KESTOR_Reference");
  EXPECT_EQ(roots[1]->name, "KESTOR_Reference(1)");
  EXPECT_EQ(roots[9]->name, "KESTOR_Reference(9)");
  EXPECT_EQ(roots[10]->name, "KESTOR_Reference(10)");
  EXPECT_EQ(roots[11]->name, "KESTOR_Reference(11)");
  // Both persons are compared at 60, because the 59.94 Hz take is keyed at that rate too.
  EXPECT_LT(testing::LargestJointError(file, *roots[1], second.md(), 60.0), kCentimetreTolerance);
  EXPECT_LT(testing::LargestJointError(file, *roots[11], first.md(), 60.0), kCentimetreTolerance);
}

TEST(SkeletonFbxExport, NoPersonsAndPersonsWithoutFramesGiveTheRestPose) {
  TempFolder folder;
  SkeletonFbxExportState state;
  const std::string empty = folder.File("empty.fbx");
  ASSERT_EQ(Export(empty, {}, 0, state), kSkeletonFbxFinished);
  FbxReadBack file = ReadBack(empty);
  EXPECT_EQ(fbx::Stacks(file.scene()).size(), 1u);
  EXPECT_EQ(fbx::TimeModeOf(file.scene()), 3);
  EXPECT_EQ(fbx::TimeSpanOf(file.scene()), std::make_pair(std::int64_t{0}, std::int64_t{0}));
  EXPECT_TRUE(file.ReferenceRoots().empty());

  WalkOptions options;
  options.frames = 0;
  const WalkTake still(options);
  const std::string rest = folder.File("rest.fbx");
  ASSERT_EQ(Export(rest, {&still.md(), 1}, 0, state), kSkeletonFbxFinished);
  file = ReadBack(rest);
  const fbx::Object& root = *file.ReferenceRoots().at(0);
  const fbx::Object& toe = *file.FindJoint(root, "LeftToe");
  // Without frames a joint has just its rest key, at tick 0, where its position must equal the
  // reference position.
  EXPECT_EQ(Keys(file.scene(), toe, "Lcl Rotation", "X", 60.0).size(), 1u);
  const Vec3 at = file.WorldPosition(toe, 0);
  const Vec3 expected = testing::InFileAxes(still.md().bodyRefPos[Index(Joint::LeftToe)]);
  EXPECT_LT(Length(at - expected), kCentimetreTolerance);
}

TEST(SkeletonFbxExport, AbsentTracksAreNeverRead) {
  TempFolder folder;
  SkeletonFbxExportState state;
  for (const bool right : {false, true}) {
    WalkOptions options;
    options.frames = 10;
    options.rightHand = right;
    options.leftHand = !right;
    const WalkTake walk(options);
    const std::string path = folder.File("one_hand.fbx");
    ASSERT_EQ(Export(path, {&walk.md(), 1}, 0, state), kSkeletonFbxFinished);
    const FbxReadBack file = ReadBack(path);
    // The hand without a track is carried by the body's wrist.
    EXPECT_LT(testing::LargestJointError(file, *file.ReferenceRoots()[0], walk.md(), 60.0),
              kCentimetreTolerance);
  }

  // Hands without a body: the body stays in the rest pose, the fingers move.
  const WalkTake walk;
  // The pointer is cleared in a copy only: walk keeps its body, and bodyRefPos in the copy still
  // describes the rest pose.
  MotionData handsOnly = walk.md();
  handsOnly.body = nullptr;
  const std::string path = folder.File("hands_only.fbx");
  ASSERT_EQ(Export(path, {&handsOnly, 1}, 0, state), kSkeletonFbxFinished);
  const FbxReadBack file = ReadBack(path);
  const fbx::Object& root = *file.ReferenceRoots()[0];
  const fbx::Object& head = *file.FindJoint(root, "Head");
  const std::int64_t late = fbx::FrameToTicks(30, 60.0);
  EXPECT_LT(Length(file.WorldPosition(head, late) -
                   testing::InFileAxes(walk.md().bodyRefPos[Index(Joint::Head)])),
            kCentimetreTolerance);
  const auto curl =
      Keys(file.scene(), *file.FindJoint(root, "LeftMiddleFinger2"), "Lcl Rotation", "Z", 60.0);
  // The rest key and 48 frames: the hands keep their full length without a body.
  ASSERT_EQ(curl.size(), 49u);
  EXPECT_NE(curl[30].second, 0.0f);
}

// Values beyond what the file's single-precision keys hold become no
// infinity in the file.
TEST(SkeletonFbxExport, HugeFiniteValuesStayFiniteInTheFile) {
  WalkOptions options;
  options.frames = 3;
  WalkTake walk(options);
  // A copy of the record still points at the walk's tracks. The reference position below changes
  // in the copy alone, while the writes through body and rightHand change the walk's own frames.
  MotionData md = walk.md();
  md.bodyRefPos[Index(Joint::Head)][2] = 1e300;
  md.body[1].jointPos[0][0] = -1e300;
  md.rightHand[2].jointQuat[5][0] = 1e300;
  TempFolder folder;
  SkeletonFbxExportState state;
  const std::string path = folder.File("huge.fbx");
  ASSERT_EQ(Export(path, {&md, 1}, 0, state), kSkeletonFbxFinished);
  // The stored numbers themselves, before any reader could tidy them.
  fbx::Document document;
  std::string error;
  ASSERT_TRUE(fbx::LoadDocumentFile(path, document, error)) << error;
  // The node tree is walked with a list of pending nodes instead of recursion. The pointers stay
  // valid because the document is not changed meanwhile.
  std::vector<const fbx::Node*> pending;
  for (const fbx::Node& n : document.nodes) pending.push_back(&n);
  int numbers = 0;
  while (!pending.empty()) {
    const fbx::Node* node = pending.back();
    pending.pop_back();
    for (const fbx::Node& child : node->children) pending.push_back(&child);
    for (const fbx::Value& v : node->values) {
      std::vector<double> values;
      if (v.type() == fbx::ValueType::Float32 || v.type() == fbx::ValueType::Float64) {
        values.push_back(v.AsDouble());
      } else if (v.type() == fbx::ValueType::Float32Array ||
                 v.type() == fbx::ValueType::Float64Array) {
        ASSERT_TRUE(v.ReadDoubles(values));
      }
      for (const double d : values) ASSERT_TRUE(std::isfinite(d)) << node->name;
      numbers += static_cast<int>(values.size());
    }
  }
  // Proves that the walk found the keys at all. 61 nodes with three rotation channels and the
  // hips' three translation channels make 186 curves, each with 4 keys for the rest pose and 3
  // frames: 744 numbers.
  EXPECT_GT(numbers, 186 * 4);
}

TEST(SkeletonFbxExport, RefusedWhileBusyAndFailedWhenTheFileCannotBeWritten) {
  const WalkTake walk;
  TempFolder folder;
  SkeletonFbxExportState state;
  // Claims the state as a running export would, so that the call below finds it busy.
  ASSERT_TRUE(state.run.TryClaim(true));
  state.run.Publish(ExportStage::Working, 0.25f);
  EXPECT_EQ(Export(folder.File("busy.fbx"), {&walk.md(), 1}, 0, state),
            kSkeletonFbxBusyOrCancelled);
  EXPECT_TRUE(state.run.Running());
  const ExportProgress busy = state.run.Report();
  // The refusal shows as stage 3, but the claim and the fraction of the running export stay as
  // they were: 0.25 is still there.
  EXPECT_EQ(busy.stage, 3);
  EXPECT_EQ(busy.fraction, 0.25f);
  EXPECT_FALSE(folder.Exists("busy.fbx"));
  // Without this release the next call would be refused as busy and never try to write.
  state.run.Release();

  std::string reason;
  EXPECT_EQ(WriteSkeletonFbx(folder.File("missing/walk.fbx"), {&walk.md(), 1}, 0, state, &reason),
            kSkeletonFbxNotWritten);
  EXPECT_FALSE(reason.empty());
  const ExportProgress failed = state.run.Report();
  EXPECT_EQ(failed.stage, 3);
  EXPECT_LT(failed.fraction, 1.0f);
  EXPECT_FALSE(state.run.Running());
  EXPECT_EQ(state.run.Report().stage, 3);  // stays until the next export
}

TEST(SkeletonFbxExport, ProgressEndsAtOneOnceAndClaimsAreReleased) {
  WalkOptions options;
  options.frames = 4;
  const WalkTake walk(options);
  TempFolder folder;
  SkeletonFbxExportState state;
  EXPECT_EQ(state.run.Report().stage, 0);
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(Export(folder.File("walk.fbx"), {&walk.md(), 1}, 0, state), kSkeletonFbxFinished);
    // Reading the finish uses it up: this call returns stage 4 and sets the report back to idle,
    // so the result is kept in a variable. A failure, by contrast, stays readable.
    const ExportProgress done = state.run.Report();
    EXPECT_EQ(done.stage, 4);
    EXPECT_EQ(done.fraction, 1.0f);
    const ExportProgress after = state.run.Report();
    EXPECT_EQ(after.stage, 0);
    EXPECT_EQ(after.fraction, 0.0f);
    EXPECT_FALSE(state.run.Running());
  }
}

// A cancel is seen before the next person: nothing is written.
TEST(SkeletonFbxExport, CancelStopsBeforeTheNextPerson) {
  WalkOptions options;
  options.frames = 3000;
  const WalkTake walk(options);
  // The three records share one take's tracks. 3000 frames for each person give the other thread
  // time to see the progress.
  const std::vector<MotionData> persons(3, walk.md());
  TempFolder folder;
  SkeletonFbxExportState state;
  std::atomic<bool> done{false};
  std::thread canceller([&] {
    while (!done.load()) {
      const ExportProgress p = state.run.Report();
      // Waits until the work has begun but is still in its early part, so that there are persons
      // left to stop before.
      if (p.stage == 2 && p.fraction > 0.0f && p.fraction < 0.3f) {
        state.run.Cancel();
        return;
      }
    }
  });
  // No ASSERT may stand between the thread's start and its join: leaving the test with a joinable
  // std::thread would end the process.
  const int code = Export(folder.File("cancelled.fbx"), persons, 0, state);
  // Must come before the join: if the canceller never met its window, this flag is what ends its
  // loop.
  done = true;
  canceller.join();
  EXPECT_EQ(code, kSkeletonFbxBusyOrCancelled);
  EXPECT_EQ(state.run.Report().stage, 3);
  EXPECT_FALSE(folder.Exists("cancelled.fbx"));
  EXPECT_FALSE(state.run.Running());
}

}  // namespace
}  // namespace KSVodoRoviv
