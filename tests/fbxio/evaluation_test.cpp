#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "fbxio/animation.h"
#include "fbxio/fbx_time.h"
#include "fbxio/node_named.h"
#include "fbxio/samples.h"
#include "fbxio/scene.h"
#include "fbxio/scene_nodes.h"
#include "fbxio/transform.h"

namespace KSVodoRoviv::fbx {
namespace {

using testing::NodeNamed;

struct WorldRow {
  std::string node;
  double seconds = 0.0;
  double m[3][4] = {};
};

// Columns: node, seconds, then the 3 x 4 matrix by rows.
std::vector<WorldRow> ReadWorldCsv(const std::string& path) {
  std::vector<WorldRow> rows;
  for (const std::vector<std::string>& cells : testing::CsvRows(path)) {
    WorldRow& row = rows.emplace_back();
    row.node = cells.at(0);
    row.seconds = std::stod(cells.at(1));
    for (std::size_t i = 0; i < 12; ++i) row.m[i / 4][i % 4] = std::stod(cells.at(2 + i));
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

// A node's rotation and the properties of its rotation space.
struct RotationSpace {
  Vec3 rotation, pre, post;
  int order = 0;
  int active = 0;
  int limitsOnly = 0;
};

const Object& NodeWithRotationSpace(Scene& scene, const RotationSpace& space) {
  Object& node = CreateNode(scene, "A");
  scene.AttachChild(scene.RootNode(), node);
  SetVectorProperty(node, "Lcl Rotation", space.rotation, "Lcl Rotation", "", "A");
  SetVectorProperty(node, "PreRotation", space.pre);
  SetVectorProperty(node, "PostRotation", space.post);
  SetIntegerProperty(node, "RotationOrder", space.order, "enum", "");
  SetIntegerProperty(node, "RotationActive", space.active, "bool", "");
  SetIntegerProperty(node, "RotationSpaceForLimitOnly", space.limitsOnly, "bool", "");
  return node;
}

// A node turns in its own order with its pre- and post-rotation only while
// its rotation is active and that rotation space is not kept for its limits
// alone; otherwise in X, Y, Z order alone.
TEST(FbxEvaluation, RotationActiveGatesOrderAndPreRotation) {
  const Vec3 rotation{30.0, 40.0, 0.0};
  const Vec3 pre{0.0, 0.0, 90.0};
  const Vec3 post{0.0, 25.0, 0.0};
  const int yxz = static_cast<int>(FbxRotationOrder::YXZ);
  const int xyz = static_cast<int>(FbxRotationOrder::XYZ);
  const Mat3 plain = EulerDegreesToMatrix(rotation, xyz);
  struct Case {
    int active;
    int limitsOnly;
    Mat3 expected;
  };
  const Case cases[] = {
      {0, 0, plain},
      {1, 0,
       EulerDegreesToMatrix(pre, xyz) * EulerDegreesToMatrix(rotation, yxz) *
           Transposed(EulerDegreesToMatrix(post, xyz))},
      {1, 1, plain},
      {0, 1, plain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("active " + std::to_string(c.active) + ", for limits only " +
                 std::to_string(c.limitsOnly));
    Scene scene;
    const Object& node =
        NodeWithRotationSpace(scene, {rotation, pre, post, yxz, c.active, c.limitsOnly});
    const Affine world = GlobalTransform(scene, node, AnimTime::Unanimated());
    for (int r = 0; r < 3; ++r) {
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(world.linear.m[r][k], c.expected.m[r][k], 1e-12);
    }
  }
}

// A node with its own value of a property, a base layer and one more layer
// over it; each layer holds one value of the property, keyed once.
struct LayeredNode {
  Scene scene;
  Object* node = nullptr;
  Object* stack = nullptr;
  Object* base = nullptr;
  Object* layer = nullptr;
};

void MakeLayeredNode(LayeredNode& out) {
  out.node = &CreateNode(out.scene, "A");
  out.scene.AttachChild(out.scene.RootNode(), *out.node);
  out.stack = &CreateStack(out.scene, "Take");
  out.base = &CreateLayer(out.scene, "Base");
  out.layer = &CreateLayer(out.scene, "Over");
  AddLayer(out.scene, *out.stack, *out.base);
  AddLayer(out.scene, *out.stack, *out.layer);
}

void KeyOnce(Scene& scene, Object& node, std::string_view property, Object& layer,
             const Vec3& value) {
  const std::pair<std::string_view, double> channels[] = {
      {"X", value.x}, {"Y", value.y}, {"Z", value.z}};
  for (const auto& [channel, v] : channels) {
    CurveData& keys = KeysOf(*CurveOf(scene, node, property, channel, layer, true));
    SetKey(keys, AddKey(keys, 0), static_cast<float>(v), KeyInterpolation::Linear);
  }
}

// The layer's modes and weight in percent.
void SetLayerModes(Object& layer, int blendMode, int accumulation, double weight) {
  SetIntegerProperty(layer, "BlendMode", blendMode, "enum", "");
  SetIntegerProperty(layer, "RotationAccumulationMode", accumulation, "enum", "");
  SetIntegerProperty(layer, "ScaleAccumulationMode", accumulation, "enum", "");
  SetNumberProperty(layer, "Weight", weight, "Number", "", "A");
}

void ExpectValues(const std::array<double, 3>& v, const Vec3& expected) {
  EXPECT_NEAR(v[0], expected.x, 1e-12);
  EXPECT_NEAR(v[1], expected.y, 1e-12);
  EXPECT_NEAR(v[2], expected.z, 1e-12);
}

constexpr int kAdditive = 0, kOverride = 1, kPassthrough = 2;
constexpr int kByLayer = 0, kByChannel = 1;   // rotation accumulation
constexpr int kMultiply = 0, kAddScales = 1;  // scale accumulation

// The value of a property over a base layer and one more layer, by the
// second layer's blend mode, accumulation and weight.
TEST(FbxEvaluation, LayersBlendByModeAccumulationAndWeight) {
  struct Case {
    const char* what;
    const char* property;
    BlendKind kind;
    int blendMode;
    int accumulation;
    double weight;  // percent
    Vec3 base, over, expected;
  };
  const Vec3 t0{1, 2, 3}, t1{10, 20, 30};
  const Vec3 s0{4, 4, 4}, s1{9, 16, -1};
  const Vec3 r0{10, 20, 30}, r1{40, 0, -30};
  const char* kT = "Lcl Translation";
  const char* kS = "Lcl Scaling";
  const char* kR = "Lcl Rotation";
  const BlendKind plain = BlendKind::Plain, scale = BlendKind::Scaling, turn = BlendKind::Rotation;
  const Case cases[] = {
      {"additive adds by the weight", kT, plain, kAdditive, 0, 25, t0, t1, {3.5, 7, 10.5}},
      {"additive at weight 0", kT, plain, kAdditive, 0, 0, t0, t1, t0},
      {"additive at weight 1", kT, plain, kAdditive, 0, 100, t0, t1, {11, 22, 33}},
      {"a weight over 100 % is full", kT, plain, kAdditive, 0, 150, t0, t1, {11, 22, 33}},
      {"a weight below 0 is none", kT, plain, kAdditive, 0, -50, t0, t1, t0},
      {"passthrough blends", kT, plain, kPassthrough, 0, 25, t0, t1, {3.25, 6.5, 9.75}},
      {"passthrough at weight 0", kT, plain, kPassthrough, 0, 0, t0, t1, t0},
      {"passthrough at weight 1", kT, plain, kPassthrough, 0, 100, t0, t1, t1},
      {"override replaces", kT, plain, kOverride, 0, 25, t0, t1, t1},
      {"override ignores its weight", kT, plain, kOverride, 0, 0, t0, t1, t1},
      {"scales multiply", kS, scale, kAdditive, kMultiply, 50, s0, s1, {12, 16, -4}},
      {"multiplied at weight 0", kS, scale, kAdditive, kMultiply, 0, s0, s1, s0},
      {"multiplied at weight 1", kS, scale, kAdditive, kMultiply, 100, s0, s1, {36, 64, -4}},
      {"passthrough of powers", kS, scale, kPassthrough, kMultiply, 50, s0, s1, {6, 8, -2}},
      {"passthrough of powers at 1", kS, scale, kPassthrough, kMultiply, 100, s0, s1, s1},
      {"scales add", kS, scale, kAdditive, kAddScales, 50, s0, s1, {8.5, 12, 3.5}},
      {"added scales blend", kS, scale, kPassthrough, kAddScales, 50, s0, s1, {6.5, 10, 1.5}},
      {"angles add by channel", kR, turn, kAdditive, kByChannel, 50, r0, r1, {30, 20, 15}},
      {"angles blend by channel", kR, turn, kPassthrough, kByChannel, 50, r0, r1, {25, 10, 0}},
      {"angles added at weight 0", kR, turn, kAdditive, kByChannel, 0, r0, r1, r0},
      {"a weight just short of full is full",
       kT,
       plain,
       kAdditive,
       0,
       99.9995,
       t0,
       t1,
       {11, 22, 33}},
      {"a weight further short is not",
       kT,
       plain,
       kAdditive,
       0,
       99.998,
       t0,
       t1,
       {10.9998, 21.9996, 32.9994}},
      {"added scales count the layer's own 1",
       kS,
       scale,
       kAdditive,
       kAddScales,
       100,
       {1, 1, 1},
       {1, 1, 1},
       {2, 2, 2}},
      {"passthrough of powers at weight 0", kS, scale, kPassthrough, kMultiply, 0, s0, s1, s0},
      {"override replaces scales", kS, scale, kOverride, kMultiply, 30, s0, s1, s1},
      {"override replaces added scales", kS, scale, kOverride, kAddScales, 30, s0, s1, s1},
      {"override replaces angles", kR, turn, kOverride, kByChannel, 30, r0, r1, r1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LayeredNode n;
    MakeLayeredNode(n);
    KeyOnce(n.scene, *n.node, c.property, *n.base, c.base);
    KeyOnce(n.scene, *n.node, c.property, *n.layer, c.over);
    SetLayerModes(*n.layer, c.blendMode, c.accumulation, c.weight);
    const std::array<double, 3> v = EvaluateProperty(n.scene, *n.node, c.property,
                                                     AnimTime{n.stack, 0, true}, {0, 0, 0}, c.kind);
    ExpectValues(v, c.expected);
  }
}

// A layer's weight may be a curve of its own: the layer then weighs in by
// the curve's value at each time, and holds its end values past its keys.
TEST(FbxEvaluation, AnimatedLayerWeightsBlendByTheirCurve) {
  struct Case {
    const char* what;
    int blendMode;
    double seconds;
    Vec3 expected;
  };
  const Case cases[] = {
      {"before the weight's keys", kAdditive, -1.0, {1, 2, 3}},
      {"a quarter", kAdditive, 0.25, {3.5, 7, 10.5}},
      {"full", kAdditive, 1.0, {11, 22, 33}},
      {"after the weight's keys", kAdditive, 2.0, {11, 22, 33}},
      {"passthrough at half", kPassthrough, 0.5, {5.5, 11, 16.5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LayeredNode n;
    MakeLayeredNode(n);
    KeyOnce(n.scene, *n.node, "Lcl Translation", *n.base, {1, 2, 3});
    KeyOnce(n.scene, *n.node, "Lcl Translation", *n.layer, {10, 20, 30});
    // A static weight that the curve overrides.
    SetLayerModes(*n.layer, c.blendMode, 0, 5);
    CurveData& weight = KeysOf(*CurveOf(n.scene, *n.layer, "Weight", "", *n.layer, true));
    SetKey(weight, AddKey(weight, 0), 0.0f, KeyInterpolation::Linear);
    SetKey(weight, AddKey(weight, kTicksPerSecond), 100.0f, KeyInterpolation::Linear);
    const AnimTime time{n.stack, SecondsToTicks(c.seconds), true};
    ExpectValues(EvaluateProperty(n.scene, *n.node, "Lcl Translation", time, {0, 0, 0}),
                 c.expected);
  }
}

// Layers apply in the stack's order, each by its own blend mode and
// accumulation: scales added by one layer and blended as powers by the next
// give another result the other way round.
TEST(FbxEvaluation, LayersApplyInTheirOrderByTheirOwnModes) {
  LayeredNode n;
  MakeLayeredNode(n);
  Object& third = CreateLayer(n.scene, "Third");
  AddLayer(n.scene, *n.stack, third);
  KeyOnce(n.scene, *n.node, "Lcl Scaling", *n.base, {1, 1, 1});
  KeyOnce(n.scene, *n.node, "Lcl Scaling", *n.layer, {3, 8, 15});
  SetLayerModes(*n.layer, kAdditive, kAddScales, 100);
  KeyOnce(n.scene, *n.node, "Lcl Scaling", third, {1, 1, 1});
  SetLayerModes(third, kPassthrough, kMultiply, 50);
  // 1 + (3, 8, 15), then its square root times 1 to the half.
  ExpectValues(EvaluateProperty(n.scene, *n.node, "Lcl Scaling", AnimTime{n.stack, 0, true},
                                {1, 1, 1}, BlendKind::Scaling),
               {2, 3, 4});
}

// A muted layer is left out, and so is every layer but the solo ones when
// one is solo; the base layer's value replaces the property's own whatever
// its weight.
TEST(FbxEvaluation, MutedSoloAndBaseLayers) {
  struct Case {
    const char* what;
    const char* baseProperty;
    const char* layerProperty;
    double value;
    Vec3 expected;
  };
  const Case cases[] = {
      {"both layers", "", "", 0, {6, 12, 18}},
      {"a muted layer", "", "Mute", 1, {1, 2, 3}},
      {"a solo layer", "", "Solo", 1, {105, 210, 315}},
      {"a muted base", "Mute", "", 1, {105, 210, 315}},
      {"a base at half weight", "Weight", "", 50, {6, 12, 18}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LayeredNode n;
    MakeLayeredNode(n);
    SetVectorProperty(*n.node, "Lcl Translation", {100, 200, 300}, "Lcl Translation", "", "A");
    KeyOnce(n.scene, *n.node, "Lcl Translation", *n.base, {1, 2, 3});
    KeyOnce(n.scene, *n.node, "Lcl Translation", *n.layer, {10, 20, 30});
    SetLayerModes(*n.layer, kAdditive, 0, 50);
    if (*c.baseProperty != 0) SetNumberProperty(*n.base, c.baseProperty, c.value);
    if (*c.layerProperty != 0) SetNumberProperty(*n.layer, c.layerProperty, c.value);
    ExpectValues(EvaluateProperty(n.scene, *n.node, "Lcl Translation", AnimTime{n.stack, 0, true},
                                  {0, 0, 0}),
                 c.expected);
  }
}

// Layers that accumulate rotation by layer compose turns, not angles: the
// layer's turn applies first, both read in the node's rotation order, and a
// blend follows the shorter arc.
TEST(FbxEvaluation, RotationLayersComposeTurnsInTheNodesOrder) {
  const double h = std::sqrt(0.5);
  const double c45 = std::cos(kPi / 8), s45 = std::sin(kPi / 8);
  const Quat x90y45{h * c45, h * c45, h * s45, h * s45};  // Rx(90) Ry(45)
  const double c30 = std::sqrt(0.75);                     // cos 30 degrees
  const Quat z60y90{c30 * h, -h / 2, c30 * h, h / 2};     // Rz(60) Ry(90)
  const int xyz = static_cast<int>(FbxRotationOrder::XYZ);
  const int yxz = static_cast<int>(FbxRotationOrder::YXZ);
  struct Case {
    const char* what;
    int order;
    int blendMode;
    double weight;
    Vec3 base, over;
    Quat expected;       // w, x, y, z
    int limitsOnly = 0;  // RotationSpaceForLimitOnly
  };
  const Vec3 x90{90, 0, 0}, y90{0, 90, 0};
  const double r6 = 1 / std::sqrt(6.0);
  const Case cases[] = {
      // Rx(90) Ry(90); adding the angles would give Ry(90) Rx(90) = (1, 1, 1, -1) / 2.
      {"additive at weight 1", xyz, kAdditive, 100, x90, y90, {0.5, 0.5, 0.5, 0.5}},
      {"additive at half weight", xyz, kAdditive, 50, x90, y90, x90y45},
      // Halfway between Rx(90) and Ry(90): their sum, normalised.
      {"passthrough at half weight", xyz, kPassthrough, 50, x90, y90, {2 * r6, r6, r6, 0}},
      {"override", xyz, kOverride, 30, x90, y90, {h, 0, h, 0}},
      // In Y, X, Z order (90, 90, 0) is Rx(90) Ry(90); then Rz(90).
      {"in the node's order", yxz, kAdditive, 100, {90, 90, 0}, {0, 0, 90}, {0, h, 0, h}},
      // Without its rotation space the node turns in X, Y, Z order, and so do
      // its layers: Ry(90) Rx(90), then Rz(90), is Rx(90).
      {"kept for the limits alone", yxz, kAdditive, 100, {90, 90, 0}, {0, 0, 90}, {h, h, 0, 0}, 1},
      // The middle angle at its pole, where only the sum of the outer angles
      // is defined.
      {"at the pole", xyz, kAdditive, 100, {0, 45, 60}, {0, 45, 0}, z60y90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LayeredNode n;
    MakeLayeredNode(n);
    SetIntegerProperty(*n.node, "RotationActive", 1, "bool", "");
    SetIntegerProperty(*n.node, "RotationOrder", c.order, "enum", "");
    SetIntegerProperty(*n.node, "RotationSpaceForLimitOnly", c.limitsOnly, "bool", "");
    KeyOnce(n.scene, *n.node, "Lcl Rotation", *n.base, c.base);
    KeyOnce(n.scene, *n.node, "Lcl Rotation", *n.layer, c.over);
    SetLayerModes(*n.layer, c.blendMode, kByLayer, c.weight);
    const Quat turn = RotationOf(GlobalTransform(n.scene, *n.node, AnimTime{n.stack, 0, true}));
    // q and -q are the same turn.
    EXPECT_NEAR(std::fabs(Dot(turn, c.expected)), 1.0, 1e-12);
  }
}

// A turn about one axis, and Euler angles turned in the order an FBX order
// code names: the first letter's axis turns first, so "XYZ" is Rz Ry Rx.
Mat3 AxisTurn(char axis, double degrees) {
  const double c = std::cos(degrees * kPi / 180.0), s = std::sin(degrees * kPi / 180.0);
  const int i = axis - 'X', j = (i + 1) % 3, k = (i + 2) % 3;
  Mat3 m;
  m.m[i][i] = 1.0;
  m.m[j][j] = c;
  m.m[k][k] = c;
  m.m[k][j] = s;
  m.m[j][k] = -s;
  return m;
}

Mat3 TurnInOrder(std::string_view order, const Vec3& degrees) {
  const auto angle = [&](char axis) {
    return axis == 'X' ? degrees.x : axis == 'Y' ? degrees.y : degrees.z;
  };
  Mat3 m = AxisTurn(order[0], angle(order[0]));
  for (std::size_t a = 1; a < 3; ++a) m = AxisTurn(order[a], angle(order[a])) * m;
  return m;
}

void ExpectMatrix(const Mat3& ours, const Mat3& expected) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(ours.m[r][c], expected.m[r][c], 1e-12) << r << c;
  }
}

// The names of the FBX order codes 0 to 6; the spheric order turns as XYZ.
constexpr std::string_view kOrderNames[] = {"XYZ", "XZY", "YZX", "YXZ", "ZXY", "ZYX", "XYZ"};

// Every rotation order, with pre- and post-rotation, turns as its name says
// while the node's rotation space applies; otherwise the node turns in X, Y,
// Z order without them, whatever its order.
TEST(FbxEvaluation, EveryRotationOrderTurnsAsItsNameSays) {
  const Vec3 rotation{30.0, -50.0, 70.0};
  const Vec3 pre{10.0, 20.0, -35.0};
  const Vec3 post{-15.0, 40.0, 5.0};
  for (int order = 0; order < 7; ++order) {
    for (const int active : {0, 1}) {
      for (const int limitsOnly : {0, 1}) {
        SCOPED_TRACE("order " + std::to_string(order) + ", active " + std::to_string(active) +
                     ", for limits only " + std::to_string(limitsOnly));
        Scene scene;
        const Object& node =
            NodeWithRotationSpace(scene, {rotation, pre, post, order, active, limitsOnly});
        const bool space = active != 0 && limitsOnly == 0;
        const Mat3 expected = space ? TurnInOrder("XYZ", pre) *
                                          TurnInOrder(kOrderNames[order], rotation) *
                                          Transposed(TurnInOrder("XYZ", post))
                                    : TurnInOrder("XYZ", rotation);
        ExpectMatrix(GlobalTransform(scene, node, AnimTime::Unanimated()).linear, expected);
      }
    }
  }
}

// In every order a layer that accumulates rotation by layer composes its turn
// with the base layer's, its own applied first (R(base) R(layer)), both read
// in the node's order; by channel it adds the angles.
TEST(FbxEvaluation, RotationLayersComposeInEveryOrder) {
  const Vec3 base{30.0, -50.0, 70.0};
  const Vec3 over{-20.0, 35.0, 15.0};
  for (int order = 0; order < 7; ++order) {
    for (const int accumulation : {kByLayer, kByChannel}) {
      SCOPED_TRACE("order " + std::to_string(order) + ", accumulation " +
                   std::to_string(accumulation));
      LayeredNode n;
      MakeLayeredNode(n);
      SetIntegerProperty(*n.node, "RotationActive", 1, "bool", "");
      SetIntegerProperty(*n.node, "RotationOrder", order, "enum", "");
      KeyOnce(n.scene, *n.node, "Lcl Rotation", *n.base, base);
      KeyOnce(n.scene, *n.node, "Lcl Rotation", *n.layer, over);
      SetLayerModes(*n.layer, kAdditive, accumulation, 100);
      const std::string_view name = kOrderNames[order];
      const Mat3 expected = accumulation == kByLayer
                                ? TurnInOrder(name, base) * TurnInOrder(name, over)
                                : TurnInOrder(name, base + over);
      ExpectMatrix(GlobalTransform(n.scene, *n.node, AnimTime{n.stack, 0, true}).linear, expected);
    }
  }
}

// A channel that a layer's curve node neither keys nor gives a number leaves
// the value below as it is; one with a number but no curve contributes the
// number.
TEST(FbxEvaluation, ChannelsALayerLeavesOutKeepTheValueBelow) {
  struct Case {
    const char* what;
    const char* property;
    BlendKind kind;
    int blendMode;
    Vec3 base;
    double keyedX, numberY;
    Vec3 expected;
  };
  const char* kT = "Lcl Translation";
  const char* kS = "Lcl Scaling";
  const double root18 = std::sqrt(18.0);  // 9^(1/2) 2^(1/2)
  const Case cases[] = {
      {"additive", kT, BlendKind::Plain, kAdditive, {1, 2, 3}, 8, 6, {5, 5, 3}},
      {"passthrough", kT, BlendKind::Plain, kPassthrough, {1, 2, 3}, 8, 6, {4.5, 4, 3}},
      {"multiplied", "Lcl Scaling", BlendKind::Scaling, kAdditive, {4, 2, 3}, 16, 9, {16, 6, 3}},
      // Blended with itself by powers, a negative scale would turn positive.
      {"blended powers", kS, BlendKind::Scaling, kPassthrough, {4, 2, -3}, 16, 9, {8, root18, -3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LayeredNode n;
    MakeLayeredNode(n);
    KeyOnce(n.scene, *n.node, c.property, *n.base, c.base);
    CurveData& keys = KeysOf(*CurveOf(n.scene, *n.node, c.property, "X", *n.layer, true));
    SetKey(keys, AddKey(keys, 0), static_cast<float>(c.keyedX), KeyInterpolation::Linear);
    SetLayerModes(*n.layer, c.blendMode, kMultiply, 50);
    Object* curveNode = CurveNodeOf(n.scene, *n.node, c.property, *n.layer);
    ASSERT_NE(curveNode, nullptr);
    std::vector<Property>& numbers = curveNode->properties.entries();
    std::erase_if(numbers, [](const Property& p) { return p.name == "d|Z"; });
    for (Property& p : numbers) {
      if (p.name == "d|Y") p.values = {Value::Float64(c.numberY)};
    }
    const std::array<double, 3> v = EvaluateProperty(n.scene, *n.node, c.property,
                                                     AnimTime{n.stack, 0, true}, {0, 0, 0}, c.kind);
    ExpectValues(v, c.expected);
  }
}

}  // namespace
}  // namespace KSVodoRoviv::fbx
