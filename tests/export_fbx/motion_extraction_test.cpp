/*
 * Checks ExtractFbxMotion by a round trip through real files. A rig is built and animated in
 * memory, saved to a temporary folder and listed, and the extraction then fills one record per
 * listed model. Listing has to come first, because it prepares the FbxImportState that the
 * extraction works on. The pose tests load the file a second time into a scene of their own and
 * compare its joints with those that the record reproduces. The last test makes allocations fail
 * at various depths and looks at what is left behind.
 */
#include "export/fbx/motion_extraction.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "export/temp_folder.h"
#include "export_fbx/import_extraction_checks.h"
#include "fbxio/scene_settings.h"
#include "support/allocation_control.h"

namespace KSVodoRoviv {
namespace {

using testing::KeyChannel;
using testing::List;
using testing::Listing;
using testing::NodeNamed;
using testing::Records;
using testing::RigScene;

// The animation starts away from frame 0, so a record that began at the file's time zero would be
// noticed. Frames 10 to 40 are 31 frames, both ends included.
constexpr int kFirstFrame = 10;
constexpr int kLastFrame = 40;
constexpr double kTightMetres = 1e-6;

// Uses EXPECT because a gtest ASSERT cannot return from a function with a result. After a failed
// save the path is still returned and the test goes on.
std::string Save(const fbx::Scene& scene, const testing::TempFolder& folder,
                 const std::string& name,
                 fbx::DocumentFormat format = fbx::DocumentFormat::Binary) {
  const std::string path = folder.File(name);
  std::string error;
  EXPECT_TRUE(scene.Save(path, format, error)) << error;
  return path;
}

// One value per frame, computed from the index rather than summed up, so rounding does not build
// up. Ramp(5, 1) runs from 5 to 35 over the default 31 frames.
std::vector<float> Ramp(float from, float step, int count = kLastFrame - kFirstFrame + 1) {
  std::vector<float> v;
  for (int k = 0; k < count; ++k) v.push_back(from + step * static_cast<float>(k));
  return v;
}

// Animation from frame 10 to `lastFrame` on the Hips, the spine, an arm, a
// leg and a finger; frame 10 is already away from the unanimated pose.
void Animate(RigScene& rig, int lastFrame = kLastFrame) {
  const int count = lastFrame - kFirstFrame + 1;
  const auto ramp = [count](float from, float step) { return Ramp(from, step, count); };
  fbx::Scene& s = rig.scene;
  fbx::Object& layer = *rig.layer;
  // The hips' resting height gives the scale of the scene: 100 at length scale 1 and 1 at 0.01.
  // The ramps below are written for the first case, so a start of 5 becomes 0.05 in the second. It
  // must be read while the property still holds that resting height.
  const double unit = fbx::VectorProperty(*rig.hips, "Lcl Translation").y / 100.0;
  KeyChannel(s, layer, *rig.hips, "Lcl Translation", "X", kFirstFrame,
             ramp(5.0f * unit, 1.0f * unit));
  KeyChannel(s, layer, *rig.hips, "Lcl Translation", "Y", kFirstFrame,
             ramp(98.0f * unit, 0.2f * unit));
  KeyChannel(s, layer, *rig.hips, "Lcl Translation", "Z", kFirstFrame,
             ramp(-3.0f * unit, 2.0f * unit));
  // In the long take this ramp has 1091 values and ends at 20 + 4 * 1090 = 4380 degrees, so the
  // extraction has to cope with angles far beyond one turn.
  KeyChannel(s, layer, *rig.hips, "Lcl Rotation", "Y", kFirstFrame, ramp(20.0f, 4.0f));
  // The Spine is keyed about two axes, so a wrong rotation order there changes the pose. It is
  // also one of the nodes that get an order of their own.
  const struct {
    const char* node;
    const char* channel;
    float from, step;
  } turns[] = {{"Spine", "X", 15.0f, 1.0f},           {"Spine", "Z", -10.0f, 2.0f},
               {"Spine1", "Y", 5.0f, -1.5f},          {"RightArm", "Z", -60.0f, 3.0f},
               {"LeftForeArm", "Y", 30.0f, 2.0f},     {"LeftUpLeg", "X", -25.0f, 2.5f},
               {"RightHandIndex1", "Z", 10.0f, 2.0f}, {"LeftHandThumb2", "Y", 5.0f, 1.0f}};
  for (const auto& t : turns) {
    KeyChannel(s, layer, *NodeNamed(s, t.node), "Lcl Rotation", t.channel, kFirstFrame,
               ramp(t.from, t.step));
  }
}

// The order is the FBX number, where 2 is YZX, 5 is ZYX and 6 is spheric. RotationActive has to be
// on, or FBX ignores the order and both extra rotations.
void SetOwnRotationOrder(fbx::Object& node, int order, const Vec3& pre, const Vec3& post) {
  fbx::SetIntegerProperty(node, "RotationActive", 1, "bool", "");
  fbx::SetIntegerProperty(node, "RotationOrder", order, "enum", "");
  fbx::SetVectorProperty(node, "PreRotation", pre, "Vector3D", "Vector", "");
  fbx::SetVectorProperty(node, "PostRotation", post, "Vector3D", "Vector", "");
}

struct RigVariant {
  const char* name;
  double lengthScale;  // joint offsets; the rig node scales them back by its inverse
  bool zUp;            // the file stands z up, facing -y
  bool ownOrders;      // nodes with their own rotation orders and pre- and post-rotations
  fbx::DocumentFormat format = fbx::DocumentFormat::Binary;
  int lastFrame = kLastFrame;
};

class ExtractedRig : public ::testing::TestWithParam<RigVariant> {};

// gtest appends this to the test's name, so the variant names must be unique and made of letters,
// digits and underscores.
std::string VariantName(const ::testing::TestParamInfo<RigVariant>& variant) {
  return variant.param.name;
}

// Runs the same motion through each variant. The scene is finished, curves included, before the
// axes are converted and the file is saved.
TEST_P(ExtractedRig, ForwardKinematicsReproducesTheFilesJoints) {
  const RigVariant v = GetParam();
  RigScene rig = testing::MakeRigScene({.lengthScale = v.lengthScale});
  if (v.lengthScale != 1.0) {
    // A length scale of 0.01 gets a parent scale of 100, so the joints stand where the plain rig
    // has them and the same expected positions hold.
    const double s = 1.0 / v.lengthScale;
    fbx::SetVectorProperty(*rig.model, "Lcl Scaling", {s, s, s}, "Lcl Scaling", "", "A");
  }
  if (v.ownOrders) {
    SetOwnRotationOrder(*NodeNamed(rig.scene, "Spine"), 5, {10.0, 20.0, 0.0}, {0.0, 0.0, 15.0});
    SetOwnRotationOrder(*NodeNamed(rig.scene, "RightArm"), 6, {0.0, 0.0, -30.0}, {});
    SetOwnRotationOrder(*NodeNamed(rig.scene, "LeftForeArm"), 2, {}, {5.0, 0.0, 0.0});
  }
  Animate(rig, v.lastFrame);
  if (v.zUp) fbx::ConvertAxes(rig.scene, fbx::kZUpRightHanded);
  testing::TempFolder folder;
  const std::string path = Save(rig.scene, folder, "rig.fbx", v.format);

  FbxImportState state;
  Listing listing;
  ASSERT_EQ(List(state, path, listing), kImportDone);
  ASSERT_EQ(listing.modelCount, 1u);
  Records records(1);
  ASSERT_EQ(ExtractFbxMotion(state, records.takes().data()), kImportDone);
  const MotionData& md = records[0];
  EXPECT_EQ(md.frameCount, v.lastFrame - kFirstFrame + 1);
  EXPECT_EQ(md.frequency, 30.0);
  ASSERT_NE(md.body, nullptr);
  // Frame 0 holds frame 10, which is not the unanimated pose.
  EXPECT_LT(std::abs(md.body[0].segmentQuat[Index(Joint::Spine)][0]), 0.999);

  // A scene of its own, read again from disk, keeps the expected joints independent of whatever
  // the import did to the scene in its state.
  fbx::Scene file;
  std::string error;
  ASSERT_TRUE(fbx::Scene::Load(path, file, error)) << error;
  // A z-up file faces -y with its right side at -x, so half a turn about z and the step from
  // centimetres to metres lead to the system: (-67, 0, 140) becomes (0.67, 0, 1.4). The explicit
  // casts give both branches of the conditional one type, which a lambda and a function would not
  // have.
  const testing::FileToSystem toSystem = v.zUp ? testing::FileToSystem([](const Vec3& p) {
    return Vec3{-p.x, -p.y, p.z} * 0.01;
  })
                                               : testing::FileToSystem(testing::YUpCentimetres);
  testing::ExpectRecordReproducesJoints(state, md, file, fbx::CurrentStack(file), kFirstFrame,
                                        testing::kRigRate, toSystem, kTightMetres);
  // The reference skeleton is the unanimated one, in metres.
  EXPECT_NEAR(md.bodyRefPos[Index(Joint::Hips)][2], 1.0, kTightMetres);
  // The pre- and post-rotations also bend the unanimated pose, for example the right arm by -30
  // degrees, so the hand's plain position holds only without them.
  if (!v.ownOrders) {
    EXPECT_NEAR(md.bodyRefPos[Index(Joint::RightHand)][0], 0.67, kTightMetres);
  }
  EXPECT_EQ(state.referencePositions[Index(Joint::Head)][2], md.bodyRefPos[Index(Joint::Head)][2]);
}

// The ascii and longTake variants keep the settings of ownOrders and change only the format or the
// length, so a failure in just one of them points to that difference.
INSTANTIATE_TEST_SUITE_P(
    Variants, ExtractedRig,
    ::testing::Values(RigVariant{"plain", 1.0, false, false},
                      RigVariant{"scaledParent", 0.01, false, false},
                      RigVariant{"zUp", 1.0, true, false},
                      RigVariant{"ownOrders", 1.0, false, true},
                      RigVariant{"ascii", 1.0, false, true, fbx::DocumentFormat::Ascii},
                      RigVariant{"longTake", 1.0, false, true, fbx::DocumentFormat::Binary, 1100}),
    VariantName);

// Two characters in one file: one record each, in the order of the listing.
TEST(MotionExtraction, TwoCharactersGiveTwoRecords) {
  RigScene rig = testing::MakeRigScene();
  Animate(rig);
  fbx::Object& second =
      testing::AddNode(rig.scene, rig.scene.RootNode(), "Second", {80.0, 0, 0}, false);
  // The prefix keeps the two sets of names apart, so NodeNamed can reach the second character's
  // arm.
  fbx::Object& hips = testing::AddHumanoid(rig.scene, second, {.prefix = "B_", .fingers = false});
  KeyChannel(rig.scene, *rig.layer, hips, "Lcl Rotation", "Z", kFirstFrame, Ramp(-5.0f, 3.0f));
  KeyChannel(rig.scene, *rig.layer, *NodeNamed(rig.scene, "B_LeftArm"), "Lcl Rotation", "X",
             kFirstFrame, Ramp(40.0f, -2.0f));
  testing::TempFolder folder;
  const std::string path = Save(rig.scene, folder, "two.fbx");
  FbxImportState state;
  Listing listing;
  ASSERT_EQ(List(state, path, listing), kImportDone);
  ASSERT_EQ(listing.ModelText(), "Rig;Second");
  Records records(2);
  ASSERT_EQ(ExtractFbxMotion(state, records.takes().data()), kImportDone);
  fbx::Scene file;
  std::string error;
  ASSERT_TRUE(fbx::Scene::Load(path, file, error)) << error;
  // Runs backwards because the joint check reads the nodes in the state, which still belong to
  // model 1 after the extraction.
  for (int m = 1; m >= 0; --m) {
    SCOPED_TRACE(m);
    // The node context holds the last model's discovery; the first is made again.
    if (m == 0) {
      GetUsedNodes(state.nodes, *state.scene, state.models[0], fbx::AnimTime::Unanimated());
    }
    EXPECT_EQ(records[m].frameCount, kLastFrame - kFirstFrame + 1);
    testing::ExpectRecordReproducesJoints(state, records[m], file, fbx::CurrentStack(file),
                                          kFirstFrame, testing::kRigRate, testing::YUpCentimetres,
                                          kTightMetres);
  }
  // The second rig stands at x = 80 cm in the file. The system's x points the other way, so it
  // comes out as -0.8 m.
  EXPECT_NEAR(records[1].bodyRefPos[Index(Joint::Hips)][0], -0.8, kTightMetres);
}

TEST(MotionExtraction, HipsThatOnlyTheAnimationPlacesStandWhereTheyAreAtTimeZero) {
  RigScene rig = testing::MakeRigScene();
  // With the property at zero, a reference taken from the unanimated pose would put the hips at
  // the origin. Only the curves hold their place.
  fbx::SetVectorProperty(*rig.hips, "Lcl Translation", {}, "Lcl Translation", "", "A");
  KeyChannel(rig.scene, *rig.layer, *rig.hips, "Lcl Translation", "Y", 0, {90.0f, 95.0f});
  KeyChannel(rig.scene, *rig.layer, *rig.hips, "Lcl Translation", "X", 0, {-20.0f, -20.0f});
  testing::TempFolder folder;
  const std::string path = Save(rig.scene, folder, "rig.fbx");
  FbxImportState state;
  Listing listing;
  ASSERT_EQ(List(state, path, listing), kImportDone);
  Records records(1);
  ASSERT_EQ(ExtractFbxMotion(state, records.takes().data()), kImportDone);
  const MotionData& md = records[0];
  // (-20, 90, 0) cm, y up: the system's (0.2, 0, 0.9) m.
  EXPECT_NEAR(md.bodyRefPos[Index(Joint::Hips)][0], 0.2, kTightMetres);
  EXPECT_NEAR(md.bodyRefPos[Index(Joint::Hips)][2], 0.9, kTightMetres);
  // The whole reference skeleton moves along with the hips, so the head keeps its 0.55 m above
  // them.
  EXPECT_NEAR(md.bodyRefPos[Index(Joint::Head)][2], 0.9 + 0.55, kTightMetres);
  EXPECT_NEAR(md.body[1].jointPos[0][2], 0.95, kTightMetres);
}

// A mesh whose blend-shape channels carry face channels, one of them keyed.
TEST(MotionExtraction, FaceWeightsAreTheirCurvesValues) {
  RigScene rig = testing::MakeRigScene({.fingers = false});
  fbx::Object& mesh = testing::AddNode(rig.scene, *rig.model, "Face", {}, false);
  fbx::Object& geometry = rig.scene.Create("Geometry", "Geometry", "Mesh", "Face");
  fbx::SetAttribute(rig.scene, mesh, geometry);
  fbx::Object& shape = rig.scene.Create("Deformer", "Deformer", "BlendShape", "Face");
  rig.scene.Connect(shape.id, geometry.id);
  fbx::Object* channels[2];
  const char* names[2] = {"Face.jawOpen", "Face.eyeBlinkLeft"};
  for (int c = 0; c < 2; ++c) {
    channels[c] = &rig.scene.Create("Deformer", "SubDeformer", "BlendShapeChannel", names[c]);
    rig.scene.Connect(channels[c]->id, shape.id);
  }
  // This is the only curve in the file, so its three keys alone give the take its three frames.
  KeyChannel(rig.scene, *rig.layer, *channels[0], "DeformPercent", "", 0, {0.0f, 50.0f, 100.0f});
  testing::TempFolder folder;
  FbxImportState state;
  Listing listing;
  ASSERT_EQ(List(state, Save(rig.scene, folder, "face.fbx"), listing), kImportDone);
  Records records(1);
  ASSERT_EQ(ExtractFbxMotion(state, records.takes().data()), kImportDone);
  const MotionData& md = records[0];
  // Has to stop the test on a mismatch, since frames 1 and 2 are indexed below.
  ASSERT_EQ(md.frameCount, 3);
  EXPECT_EQ(md.face[1].weights[24], 50.0);  // JawOpen, as the curve holds it
  EXPECT_EQ(md.face[2].weights[24], 100.0);
  EXPECT_EQ(md.face[2].weights[8], 0.0);  // EyeBlinkLeft has no curve
  // Without fingers every finger turns with its hand.
  for (int j = 0; j < kHandJointCount; ++j) {
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(md.rightHand[1].jointQuat[j][i],
                md.body[1].segmentQuat[Index(Joint::RightHand)][i]);
    }
  }
}

// Allocations that fail anywhere in an extraction: the record stays as it
// was, the run ends at stage 3, and the next extraction works or finds no
// file (when the scene's conversion was cut short).
TEST(MotionExtraction, RunningOutOfMemoryLeavesTheRecordAsItWas) {
  RigScene rig = testing::MakeRigScene();
  Animate(rig);
  testing::TempFolder folder;
  const std::string path = Save(rig.scene, folder, "rig.fbx");
  int failures = 0;
  // The steps grow tenfold to reach early, middle and late allocations without trying each one. A
  // large skip may lie beyond the last allocation, and then the run must simply succeed.
  for (const long skip : {0L, 5L, 50L, 500L, 5000L, 50000L, 500000L}) {
    SCOPED_TRACE(skip);
    // State, listing and record are made before the failures are armed, so only the extraction
    // itself can hit one.
    FbxImportState state;
    Listing listing;
    ASSERT_EQ(List(state, path, listing), kImportDone);
    Records records(1);
    testing::ArmAllocationFailures(skip, 1);
    bool threw = false;
    int code = -1;
    try {
      code = ExtractFbxMotion(state, records.takes().data());
    } catch (const std::bad_alloc&) {
      threw = true;
    }
    // Must come before the checks, because gtest allocates too and could otherwise take the
    // failure.
    testing::DisarmAllocationFailures();
    EXPECT_FALSE(state.run.Running());
    if (!threw) {
      EXPECT_EQ(code, kImportDone);
      continue;
    }
    ++failures;
    EXPECT_EQ(records[0].body, nullptr);
    EXPECT_EQ(records[0].frameCount, 0);
    EXPECT_EQ(state.run.Peek().stage, static_cast<int>(ExportStage::Failed));
    const int again = ExtractFbxMotion(state, records.takes().data());
    // A missing stack is accepted only when the state has dropped its scene. With a scene still
    // there, the second run has to succeed.
    EXPECT_TRUE(again == kImportDone || (again == kImportNoStack && state.scene == nullptr));
  }
  // At least four of the seven rounds must really have failed, or the test would pass without
  // having tried much.
  EXPECT_GT(failures, 3);
}

}  // namespace
}  // namespace KSVodoRoviv
