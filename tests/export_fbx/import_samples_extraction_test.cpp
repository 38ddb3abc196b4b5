// Extraction from files that animation tools wrote. The cases need the sample
// folders and say so when they are missing.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "export/fbx/motion_extraction.h"
#include "export_fbx/import_extraction_checks.h"
#include "fbxio/samples.h"
#include "fbxio/scene_settings.h"

namespace KSVodoRoviv {
namespace {

using testing::List;
using testing::Listing;
using testing::Records;

// What users measure: joints within 0.2 mm.
constexpr double kJointTolerance = 0.0002;

TEST(SampleExtraction, TheHumanoidReproducesItsJointsInTheSystemsAxes) {
  const std::string folder = fbx::testing::SampleFolder();
  if (folder.empty()) GTEST_SKIP() << "KINOSDK_FBX_SAMPLES is not set";
  for (const char* name : {"maya_character_7500_binary.fbx", "maya_character_7500_ascii.fbx"}) {
    SCOPED_TRACE(name);
    const std::string path = folder + "/" + name;
    FbxImportState state;
    Listing listing;
    // The file holds its pose without animation: one frame.
    ASSERT_EQ(List(state, path, listing), kImportNoFrames);
    EXPECT_EQ(listing.ModelText(), "Character1_Reference");
    Records records(1);
    ASSERT_EQ(ExtractFbxMotion(state, records.takes().data()), kImportDone);
    const MotionData& md = records[0];
    EXPECT_EQ(md.frequency, 24.0);
    ASSERT_EQ(md.frameCount, 1);
    // Every body slot but the fourth spine, and every finger slot, has its own node.
    for (int s = 0; s < kUsedSlotCount; ++s) {
      EXPECT_EQ(state.nodes.ownNode[s], s != Index(Joint::Spine3)) << s;
    }
    fbx::Scene file;
    std::string error;
    ASSERT_TRUE(fbx::Scene::Load(path, file, error)) << error;
    ASSERT_EQ(fbx::UnitScaleFactor(file), 1.0);  // centimetres, y up, facing +z
    testing::ExpectRecordReproducesJoints(state, md, file, fbx::CurrentStack(file),
                                          ReadStackTiming(state).start, 24.0,
                                          testing::YUpCentimetres, kJointTolerance);
  }
}

// The distance of each matched joint from the Hips is the same in the record
// (by forward kinematics) and in the file, whatever the axes. Only joints
// whose node hangs right below their slot parent's node can be compared: a
// record holds one turn per slot, so nodes in between (control and roll
// bones) that turn on their own are not in it.
void ExpectDistancesFromTheHips(const FbxImportState& state, const MotionData& md,
                                const fbx::Scene& file, std::int64_t firstFrame) {
  const fbx::Object* stack = fbx::CurrentStack(file);
  const double metresPerUnit = fbx::UnitScaleFactor(file) / 100.0;
  const double rate = fbx::SceneFrameRate(file);
  const SkeletonGeometry geometry(md.bodyRefPos);
  const fbx::Object* hips = testing::NodeNamed(file, state.nodes.usedNodes[0]->name);
  std::vector<int> slots;
  for (int s = 1; s < kBodyJointCount; ++s) {
    for (int up = s; up > 0 && state.nodes.ownNode[up];) {
      const int parent = kBodyParents[up];
      if (state.nodes.usedNodes[parent] != state.scene->Parent(*state.nodes.usedNodes[up])) break;
      if (parent == 0) slots.push_back(s);
      up = parent;
    }
  }
  for (int k = 0; k < md.frameCount; k += std::max(1, md.frameCount / 7)) {
    double body[kBodyJointCount][3];
    BodyJointPositions(geometry, md.body[k].jointPos[0], md.body[k].segmentQuat, body);
    const fbx::AnimTime t{stack, fbx::FrameToTicks(static_cast<double>(firstFrame + k), rate),
                          true};
    const Vec3 root = fbx::GlobalTransform(file, *hips, t).translation;
    for (const int s : slots) {
      const fbx::Object* node = testing::NodeNamed(file, state.nodes.usedNodes[s]->name);
      const double want =
          Length(fbx::GlobalTransform(file, *node, t).translation - root) * metresPerUnit;
      const double got = Length(LoadVec3(body[s]) - LoadVec3(body[0]));
      EXPECT_NEAR(got, want, kJointTolerance + 1e-6 * want) << "slot " << s << " frame " << k;
    }
  }
}

bool AllFinite(const MotionData& md) {
  const auto finite = [](const double* v, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      if (!std::isfinite(v[i])) return false;
    }
    return true;
  };
  bool ok = finite(&md.bodyRefPos[0][0], sizeof md.bodyRefPos / sizeof(double)) &&
            finite(&md.rightHandRefPos[0][0], 60) && finite(&md.leftHandRefPos[0][0], 60);
  for (int k = 0; ok && k < md.frameCount; ++k) {
    ok = finite(&md.body[k].segmentQuat[0][0], 4 * kBodyJointCount) &&
         finite(md.body[k].jointPos[0], 3) && finite(&md.rightHand[k].jointQuat[0][0], 80) &&
         finite(&md.leftHand[k].jointQuat[0][0], 80) && finite(md.face[k].weights, 52);
  }
  return ok;
}

TEST(SampleExtraction, EveryToolsFileListsAndExtractsSafely) {
  std::vector<std::string> files = fbx::testing::FbxFilesIn(fbx::testing::SampleFolder());
  const std::vector<std::string> assimp =
      fbx::testing::FbxFilesIn(fbx::testing::AssimpModelFolder());
  files.insert(files.end(), assimp.begin(), assimp.end());
  if (files.empty()) GTEST_SKIP() << "neither KINOSDK_FBX_SAMPLES nor assimp-testmodels";
  int extracted = 0;
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    FbxImportState state;
    Listing listing;
    const int code = List(state, path, listing);
    if (code != kImportDone && code != kImportNoFrames) continue;
    Records records(listing.modelCount);
    ASSERT_EQ(ExtractFbxMotion(state, records.takes().data()), kImportDone);
    for (std::uint32_t m = 0; m < listing.modelCount; ++m) EXPECT_TRUE(AllFinite(records[m]));
    if (listing.modelCount != 1 || state.nodes.usedNodes[0] == nullptr) continue;
    fbx::Scene file;
    std::string error;
    ASSERT_TRUE(fbx::Scene::Load(path, file, error)) << error;
    ExpectDistancesFromTheHips(state, records[0], file, ReadStackTiming(state).start);
    ++extracted;
  }
  // The tools' samples hold characters; Debian's models alone may not.
  if (!fbx::testing::SampleFolder().empty()) {
    EXPECT_GT(extracted, 0);
  }
  std::printf("extracted and checked %d of %zu files\n", extracted, files.size());
}

// Takes that Blender animated and exported (tests/readers), with where
// Blender puts every bone at every frame. Blender's figures face -y with
// their right side at -x, z up: the system's (-x, -y, z).
TEST(SampleExtraction, BlendersTakesReproduceBlendersJoints) {
  const char* folder = std::getenv("KINOSDK_IMPORT_READER_SAMPLES");
  if (folder == nullptr) GTEST_SKIP() << "KINOSDK_IMPORT_READER_SAMPLES is not set";
  int checked = 0;
  for (const std::string& path : fbx::testing::FbxFilesIn(folder)) {
    const std::string jointsPath = path.substr(0, path.size() - 4) + ".joints";
    std::ifstream joints(jointsPath);
    if (!joints) continue;
    SCOPED_TRACE(path);
    std::string word;
    int frames = 0;
    joints >> word >> frames;
    std::map<std::pair<int, std::string>, Vec3> blender;
    int frame = 0;
    std::string bone;
    Vec3 p;
    while (joints >> frame >> bone >> p.x >> p.y >> p.z) blender[{frame, bone}] = {-p.x, -p.y, p.z};
    FbxImportState state;
    Listing listing;
    ASSERT_EQ(List(state, path, listing), kImportDone);
    ASSERT_EQ(listing.modelCount, 1u);
    Records records(1);
    ASSERT_EQ(ExtractFbxMotion(state, records.takes().data()), kImportDone);
    ASSERT_EQ(records[0].frameCount, frames);
    testing::ExpectRecordReproduces(
        state, records[0],
        [&](int slot, int k) {
          const auto it = blender.find({k, state.nodes.usedNodes[slot]->name});
          EXPECT_NE(it, blender.end()) << state.nodes.usedNodes[slot]->name;
          return it != blender.end() ? it->second : Vec3{};
        },
        kJointTolerance);
    // Blender's shape key runs from 0 to 1 over the take; the file and the
    // record hold it in percent.
    EXPECT_NEAR(records[0].face[frames - 1].weights[24], 100.0, 1e-3);  // JawOpen
    ++checked;
  }
  EXPECT_GT(checked, 0);
  std::printf("checked %d of Blender's takes\n", checked);
}

}  // namespace
}  // namespace KSVodoRoviv
