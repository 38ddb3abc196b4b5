#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "fbxio/animation.h"
#include "fbxio/fbx_time.h"
#include "fbxio/samples.h"
#include "fbxio/scene.h"
#include "fbxio/scene_nodes.h"
#include "fbxio/transform.h"

namespace KSVodoRoviv::fbx {
namespace {

struct WorldRow {
  std::string node;
  double seconds = 0.0;
  double m[3][4] = {};
};

std::vector<WorldRow> ReadWorldCsv(const std::string& path) {
  std::vector<WorldRow> rows;
  std::ifstream file(path);
  std::string line;
  std::getline(file, line);  // header
  while (std::getline(file, line)) {
    std::stringstream s(line);
    WorldRow row;
    std::string cell;
    std::getline(s, row.node, ',');
    std::getline(s, cell, ',');
    row.seconds = std::stod(cell);
    for (auto& r : row.m) {
      for (double& v : r) {
        std::getline(s, cell, ',');
        v = std::stod(cell);
      }
    }
    rows.push_back(row);
  }
  return rows;
}

// A sample file as loaded, and the world matrices listed beside it.
struct Sample {
  Scene scene;
  std::vector<WorldRow> rows;
};

void LoadSample(const std::string& path, Sample& out) {
  std::string error;
  ASSERT_TRUE(Scene::Load(path, out.scene, error)) << error;
  out.rows = ReadWorldCsv(std::filesystem::path(path).replace_extension(".world.csv").string());
  ASSERT_FALSE(out.rows.empty()) << "no world matrices beside the file";
}

constexpr double kTimeRounding = 0.00005;  // seconds

const Object* NodeNamed(const Scene& scene, const std::string& name) {
  for (const auto& o : scene.objects()) {
    if (o->element == "Model" && o->name == name) return o.get();
  }
  return nullptr;
}

// Every node's world matrix at the listed times of the first stack matches
// what an independent reader computed, to the printed precision.
TEST(FbxEvaluation, RealFilesMatchTheirWorldMatrices) {
  const std::vector<std::string> files = testing::EvaluatedSampleFiles();
  if (files.empty()) {
    GTEST_SKIP() << "no FBX samples: set KINOSDK_FBX_SAMPLES and KINOSDK_FBX_ANIMATION_SAMPLES";
  }
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    Sample sample;
    ASSERT_NO_FATAL_FAILURE(LoadSample(path, sample));
    const std::vector<WorldRow>& rows = sample.rows;
    std::string error;
    // The scene as loaded, and saved and loaded again in each form.
    std::vector<Scene> scenes;
    scenes.push_back(std::move(sample.scene));
    for (const DocumentFormat format : {DocumentFormat::Binary, DocumentFormat::Ascii}) {
      const std::string again = testing::TempPath("eval.fbx");
      ASSERT_TRUE(scenes.front().Save(again, format, error)) << error;
      Scene reloaded;
      ASSERT_TRUE(Scene::Load(again, reloaded, error)) << error;
      scenes.push_back(std::move(reloaded));
      std::filesystem::remove(again);
    }
    for (const Scene& scene : scenes) {
      const std::vector<Object*> stacks = Stacks(scene);
      double worst = 0.0;
      std::string worstAt;
      for (const WorldRow& row : rows) {
        const Object* node = NodeNamed(scene, row.node);
        ASSERT_NE(node, nullptr) << row.node;
        // The file gives times rounded to 0.1 ms: a value there may lie anywhere
        // between our values half a step before and after.
        Affine around[3];
        for (int k = 0; k < 3; ++k) {
          const double seconds = row.seconds + (k - 1) * kTimeRounding;
          const AnimTime time{stacks.empty() ? nullptr : stacks.front(), SecondsToTicks(seconds),
                              true};
          around[k] = GlobalTransform(scene, *node, time);
        }
        double scale = 1.0;
        for (int r = 0; r < 3; ++r) scale = std::max(scale, std::fabs(row.m[r][3]));
        for (int r = 0; r < 3; ++r) {
          for (int c = 0; c < 4; ++c) {
            double lo = 1e300, hi = -1e300;
            for (const Affine& a : around) {
              const double v = c < 3 ? a.linear.m[r][c]
                                     : (r == 0   ? a.translation.x
                                        : r == 1 ? a.translation.y
                                                 : a.translation.z);
              lo = std::min(lo, v);
              hi = std::max(hi, v);
            }
            const double theirs = row.m[r][c];
            const double outside = theirs < lo ? lo - theirs : theirs > hi ? theirs - hi : 0.0;
            const double err = outside / (c < 3 ? 1.0 : scale);
            if (err > worst) {
              worst = err;
              worstAt = row.node + " at " + std::to_string(row.seconds) + "s [" +
                        std::to_string(r) + "][" + std::to_string(c) + "] ours " +
                        std::to_string(lo) + ".." + std::to_string(hi) + " theirs " +
                        std::to_string(theirs);
            }
          }
        }
      }
      // Six decimals are printed.
      EXPECT_LT(worst, 2e-6) << worstAt;
    }
  }
}

// One sampler over all nodes of a file, read at the listed times forwards and
// then backwards, gives every node exactly the transform of its own
// evaluation at that time: the cursors and what is kept between times change
// nothing.
TEST(FbxEvaluation, OneSamplerOverAFileMatchesEachEvaluation) {
  const std::vector<std::string> files = testing::EvaluatedSampleFiles();
  if (files.empty()) {
    GTEST_SKIP() << "no FBX samples: set KINOSDK_FBX_SAMPLES and KINOSDK_FBX_ANIMATION_SAMPLES";
  }
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    Sample sample;
    ASSERT_NO_FATAL_FAILURE(LoadSample(path, sample));
    const Scene& scene = sample.scene;
    std::vector<std::int64_t> times;
    for (const WorldRow& row : sample.rows) {
      times.push_back(SecondsToTicks(row.seconds));
    }
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    times.insert(times.end(), times.rbegin(), times.rend());
    std::vector<const Object*> nodes;
    for (const auto& o : scene.objects()) {
      if (o->element == "Model") nodes.push_back(o.get());
    }
    const std::vector<Object*> stacks = Stacks(scene);
    const Object* stack = stacks.empty() ? nullptr : stacks.front();
    TransformSampler sampler(scene, nodes, stack);
    int differing = 0;
    for (const std::int64_t ticks : times) {
      sampler.Evaluate(ticks);
      for (std::size_t n = 0; n < nodes.size(); ++n) {
        const Affine own = GlobalTransform(scene, *nodes[n], AnimTime{stack, ticks, true});
        const Affine& batched = sampler.Global(n);
        const Quat rotation = RotationOf(own);
        bool same =
            std::memcmp(&own.translation, &batched.translation, sizeof own.translation) == 0 &&
            std::memcmp(&rotation, &sampler.GlobalRotation(n), sizeof rotation) == 0;
        for (int r = 0; r < 3; ++r) {
          for (int c = 0; c < 3; ++c) same = same && own.linear.m[r][c] == batched.linear.m[r][c];
        }
        if (!same && ++differing <= 3) {
          ADD_FAILURE() << nodes[n]->name << " at " << ticks << " ticks";
        }
      }
    }
    EXPECT_EQ(differing, 0);
  }
}

// A node turns in its own order with its pre-rotation only while its rotation
// is active; otherwise in X, Y, Z order alone.
TEST(FbxEvaluation, RotationActiveGatesOrderAndPreRotation) {
  const Vec3 rotation{30.0, 40.0, 0.0};
  const Vec3 pre{0.0, 0.0, 90.0};
  const int yxz = static_cast<int>(FbxRotationOrder::YXZ);
  const int xyz = static_cast<int>(FbxRotationOrder::XYZ);
  struct Case {
    int active;
    Mat3 expected;
  };
  const Case cases[] = {
      {0, EulerDegreesToMatrix(rotation, xyz)},
      {1, EulerDegreesToMatrix(pre, xyz) * EulerDegreesToMatrix(rotation, yxz)},
  };
  for (const Case& c : cases) {
    Scene scene;
    Object& node = CreateNode(scene, "A");
    scene.AttachChild(scene.RootNode(), node);
    SetVectorProperty(node, "Lcl Rotation", rotation, "Lcl Rotation", "", "A");
    SetVectorProperty(node, "PreRotation", pre);
    SetIntegerProperty(node, "RotationOrder", yxz, "enum", "");
    SetIntegerProperty(node, "RotationActive", c.active, "bool", "");
    const Affine world = GlobalTransform(scene, node, AnimTime::Unanimated());
    for (int r = 0; r < 3; ++r) {
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(world.linear.m[r][k], c.expected.m[r][k], 1e-12);
    }
  }
}

}  // namespace
}  // namespace KSVodoRoviv::fbx
