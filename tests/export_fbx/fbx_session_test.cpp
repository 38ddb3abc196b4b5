// FBX contexts, time modes, and loading and saving a context's scene.

#include "export/fbx/fbx_session.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <vector>

#include "export/fbx/fbx_scene_check.h"
#include "export/fbx/fbx_scene_io.h"
#include "export/temp_folder.h"
#include "fbxio/samples.h"
#include "fbxio/scene_nodes.h"

namespace KSVodoRoviv {
namespace {

using testing::TempFolder;

std::string Head(const std::string& path, std::size_t bytes) {
  std::ifstream in(path, std::ios::binary);
  std::string text(bytes, '\0');
  // A file shorter than the request ends the read early, but gcount still tells how much arrived,
  // so the text is cut to that. A file that cannot be opened gives an empty string.
  in.read(text.data(), static_cast<std::streamsize>(bytes));
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

TEST(FbxSession, ContextsAreMadeOnlyIntoEmptyPointers) {
  std::unique_ptr<FbxManager> manager;
  // One filled pointer is enough for a refusal, even though the manager is still empty, and
  // neither pointer may change.
  fbx::Scene leftover;
  fbx::Scene* scene = &leftover;
  EXPECT_FALSE(CreateFbxSession(manager, scene));
  EXPECT_EQ(manager, nullptr);
  EXPECT_EQ(scene, &leftover);

  scene = nullptr;
  ASSERT_TRUE(CreateFbxSession(manager, scene));
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->sceneName, "KESTOR Scene");
  fbx::Scene* const first = scene;
  EXPECT_FALSE(CreateFbxSession(manager, scene));
  EXPECT_EQ(scene, first);

  // Unlike the call above, this one accepts pointers that are already filled.
  ASSERT_TRUE(CreateInfoFbxSession(manager, scene));
  EXPECT_EQ(scene->sceneName, "My Scene");
}

TEST(FbxSession, FrameRatesGiveTheirTimeModes) {
  // A rate may miss its whole number by a tiny amount: 30.0000005 still gives mode 6, while
  // 30.00001 does not. Rates without a match, including negative and non-finite ones, fall back to
  // 3, which is also the mode of 60.
  const struct {
    double rate;
    int mode;
  } cases[] = {{30.0, 6},
               {60.0, 3},
               {72.0, 16},
               {96.0, 15},
               {100.0, 2},
               {120.0, 1},
               {59.94, 3},
               {50.0, 3},
               {0.0, 3},
               {30.0000005, 6},
               {30.00001, 3},
               {119.9999995, 1},
               {-30.0, 3},
               {std::numeric_limits<double>::quiet_NaN(), 3},
               {std::numeric_limits<double>::infinity(), 3}};
  for (const auto& c : cases) EXPECT_EQ(FrameRateToTimeMode(c.rate), c.mode) << c.rate;
}

// A scene's rate is the largest whole rate of its persons: 120.5 frames a
// second keys in the 120 mode, and unusable frequencies do not count.
TEST(FbxSession, APersonsSceneTakesTheLargestWholeRate) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  // Fractions are dropped before the comparison: 30.9 counts as 30 and 120.5 as 120. The pair 30
  // and 120.5 appears in both orders because the result must not depend on who comes first. With
  // no person, or only the oversized 1e300, the fallback mode 3 remains.
  const struct {
    std::vector<double> frequencies;
    int mode;
  } cases[] = {{{}, 3},     {{30.0}, 6},       {{30.0, 120.5}, 1},     {{120.5, 30.0}, 1},
               {{30.9}, 6}, {{kNaN, 30.0}, 6}, {{30.0, kInfinity}, 6}, {{-120.0, 30.0}, 6},
               {{1e300}, 3}};
  for (const auto& c : cases) {
    std::vector<MotionData> persons(c.frequencies.size());
    for (std::size_t i = 0; i < persons.size(); ++i) persons[i].frequency = c.frequencies[i];
    EXPECT_EQ(SceneTimeMode(persons), c.mode) << ::testing::PrintToString(c.frequencies);
  }
}

TEST(FbxSession, SavingChoosesTheWriterByIndex) {
  EXPECT_EQ(WriterFormat(0), fbx::DocumentFormat::Binary);
  EXPECT_EQ(WriterFormat(1), fbx::DocumentFormat::Ascii);
  // Only index 0 selects the binary writer; an index out of range is no error and gives ASCII.
  EXPECT_EQ(WriterFormat(-1), fbx::DocumentFormat::Ascii);
  EXPECT_EQ(WriterFormat(2), fbx::DocumentFormat::Ascii);

  std::unique_ptr<FbxManager> manager;
  fbx::Scene* scene = nullptr;
  ASSERT_TRUE(CreateFbxSession(manager, scene));
  fbx::CreateNode(*scene, "Node");
  TempFolder folder;
  const std::string binary = folder.File("binary.fbx"), ascii = folder.File("ascii.fbx");
  ASSERT_TRUE(SaveFbxScene(manager.get(), scene, binary, 0));
  ASSERT_TRUE(SaveFbxScene(manager.get(), scene, ascii, -1));
  EXPECT_EQ(Head(binary, 18), "Kaydara FBX Binary");
  EXPECT_EQ(Head(ascii, 5), "; FBX");
  // The name given when the context was made must reach the file. Head returns at most 65536 bytes
  // here, and the whole file when it is smaller.
  EXPECT_NE(Head(ascii, 1 << 16).find("\"KESTOR Scene\", \"Scene\""), std::string::npos);

  std::string reason;
  EXPECT_FALSE(SaveFbxScene(nullptr, scene, binary, 0, &reason));
  EXPECT_FALSE(SaveFbxScene(manager.get(), nullptr, binary, 0, &reason));
  EXPECT_FALSE(reason.empty());
  // Cleared so that text left by the calls above cannot satisfy the next check.
  reason.clear();
  // The folder "missing" is never created here, so the file cannot be opened for writing.
  EXPECT_FALSE(SaveFbxScene(manager.get(), scene, folder.File("missing/out.fbx"), 0, &reason));
  EXPECT_FALSE(reason.empty());
}

TEST(FbxSession, LoadingReplacesTheSceneOrLeavesIt) {
  TempFolder folder;
  fbx::Scene written;
  fbx::CreateNode(written, "Written");
  std::string error;
  const std::string path = folder.File("scene.fbx");
  ASSERT_TRUE(written.Save(path, fbx::DocumentFormat::Binary, error)) << error;
  // This file exists but holds no FBX data, a different failure from an absent file. The temporary
  // stream closes at the end of the statement, so the text is on disk before the load.
  std::ofstream(folder.File("text.fbx")) << "no scene in here\n";

  fbx::Scene scene;
  // A marker object: finding it after the failed loads shows that they left the scene alone.
  fbx::CreateNode(scene, "Before");
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(LoadFbxScene(scene, folder.File("absent.fbx")));
  const std::string line = ::testing::internal::GetCapturedStdout();
  // Needed besides the next check, which an empty string would pass: find gives npos, and size() -
  // 1 wraps around to the same value.
  EXPECT_FALSE(line.empty());
  EXPECT_EQ(line.find('\n'), line.size() - 1);  // one line
  ::testing::internal::CaptureStdout();
  // Only the plain load of an absent file prints; a file without a scene and the password variant
  // fail silently.
  EXPECT_FALSE(LoadFbxScene(scene, folder.File("text.fbx")));
  EXPECT_FALSE(LoadFbxSceneWithPassword(scene, folder.File("absent.fbx")));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  ASSERT_EQ(scene.objects().size(), 1u);
  EXPECT_EQ(scene.objects()[0]->name, "Before");

  ASSERT_TRUE(LoadFbxScene(scene, path));
  // One object and not two: a successful load replaces the old content instead of adding to it.
  ASSERT_EQ(scene.objects().size(), 1u);
  EXPECT_EQ(scene.objects()[0]->name, "Written");
}

// A mesh whose polygons and layer elements index only what it holds.
fbx::Object& AddMesh(fbx::Scene& scene, std::vector<std::int32_t> polygons,
                     std::vector<std::int32_t> uvIndex) {
  fbx::Object& mesh = scene.Create("Geometry", "Geometry", "Mesh", "Triangle");
  // Three points and, below, three UV pairs, so the valid indices of both kinds are 0 to 2. The
  // caller's index lists decide whether the mesh is sound.
  mesh.records.push_back({"Vertices", {fbx::Value::Float64Array({0, 0, 0, 1, 0, 0, 0, 1, 0})}, {}});
  mesh.records.push_back({"PolygonVertexIndex", {fbx::Value::Int32Array(std::move(polygons))}, {}});
  fbx::Node uv{"LayerElementUV", {fbx::Value::Int32(0)}, {}};
  uv.children.push_back({"UV", {fbx::Value::Float64Array({0, 0, 1, 0, 0, 1})}, {}});
  uv.children.push_back({"UVIndex", {fbx::Value::Int32Array(std::move(uvIndex))}, {}});
  mesh.records.push_back(std::move(uv));
  return mesh;
}

TEST(FbxSceneCheck, MeshesMayIndexOnlyWhatTheyHold) {
  // The last corner of a polygon is stored as its bitwise complement, so ~2, which is -3, means
  // vertex 2 and closes the polygon. Thus ~3 and 3 both point past the last vertex, and {0, 1, 2}
  // never closes. Among the UV indices -1 is accepted, while -2 and 3 are not.
  const struct {
    std::vector<std::int32_t> polygons;
    std::vector<std::int32_t> uvIndex;
    bool sound;
  } cases[] = {
      {{0, 1, ~2}, {0, 1, 2}, true},   {{0, 1, ~2}, {0, -1, 2}, true},
      {{0, 1, ~3}, {0, 1, 2}, false},  {{0, 3, ~2}, {0, 1, 2}, false},
      {{0, 1, 2}, {0, 1, 2}, false},   {{0, 1, ~2}, {0, 1, 3}, false},
      {{0, 1, ~2}, {0, -2, 1}, false},
  };
  TempFolder folder;
  for (const auto& c : cases) {
    fbx::Scene scene;
    AddMesh(scene, c.polygons, c.uvIndex);
    std::string reason;
    EXPECT_EQ(CheckSceneData(scene, reason), c.sound) << reason;
    EXPECT_EQ(reason.empty(), c.sound);

    const std::string path = folder.File("mesh.fbx");
    // Saving does not refuse an unsound mesh, so the load below meets the same bad indices in a
    // file.
    ASSERT_TRUE(scene.Save(path, fbx::DocumentFormat::Binary, reason));
    fbx::Scene loaded;
    EXPECT_EQ(LoadFbxSceneWithPassword(loaded, path), c.sound);
    EXPECT_EQ(loaded.objects().size(), 1u);  // a scene that fails the check keeps what was read
  }
}

TEST(FbxSceneCheck, FilesOfRealToolsPass) {
  std::vector<std::string> files = fbx::testing::FbxFilesIn(fbx::testing::SampleFolder());
  for (const std::string& f : fbx::testing::FbxFilesIn(fbx::testing::AssimpModelFolder())) {
    files.push_back(f);
  }
  if (files.empty()) GTEST_SKIP() << "no sample files (KINOSDK_FBX_SAMPLES, assimp-testmodels)";
  int loaded = 0;
  for (const std::string& file : files) {
    fbx::Scene scene;
    // Files that do not load are skipped, so the count below must be above zero; otherwise the
    // test would pass without having checked a single scene.
    if (!LoadFbxScene(scene, file)) continue;  // the layer's own tests say why
    std::string reason;
    EXPECT_TRUE(CheckSceneData(scene, reason)) << file << ": " << reason;
    ++loaded;
  }
  EXPECT_GT(loaded, 0);
}

}  // namespace
}  // namespace KSVodoRoviv
