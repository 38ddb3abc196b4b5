#include "fbxio/scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>

#include "fbxio/animation.h"
#include "fbxio/document_io.h"
#include "fbxio/fbx_time.h"
#include "fbxio/node_named.h"
#include "fbxio/samples.h"
#include "fbxio/scene_merge.h"
#include "fbxio/scene_nodes.h"
#include "fbxio/scene_settings.h"
#include "fbxio/skeleton_fixture.h"
#include "fbxio/transform.h"

namespace KSVodoRoviv::fbx {
namespace {

using testing::kFrames;
using testing::kRate;
using testing::NodeNamed;
using testing::SkeletonScene;

// EvaluateProperty gives three plain doubles; this puts them in x, y, z order so that ExpectNear
// can compare them.
Vec3 ToVec3Helper(const std::array<double, 3>& a) { return {a[0], a[1], a[2]}; }

// The tolerance is absolute and applies to each component on its own, so callers with large
// coordinates have to scale it themselves.
void ExpectNear(const Vec3& a, const Vec3& b, double tolerance) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(FbxScene, BuiltSkeletonSurvivesBothForms) {
  // The expected numbers below come from the fixture: 11 keys on frames 0 to 10 at 30 frames a
  // second, rotations of 9 * f and a Hips height of 100 + f.
  const Scene built = SkeletonScene();
  for (const DocumentFormat format : {DocumentFormat::Binary, DocumentFormat::Ascii}) {
    const std::string path = testing::TempPath("skeleton.fbx");
    std::string error;
    ASSERT_TRUE(built.Save(path, format, error)) << error;
    Scene scene;
    ASSERT_TRUE(Scene::Load(path, scene, error)) << error;
    // The file goes away before the checks, so a failing one further down leaves nothing behind in
    // the temporary folder.
    std::filesystem::remove(path);

    const Object* head = NodeNamed(scene, "Head");
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(scene.Parent(*head)->name, "Spine");
    // Three steps up from Head pass Spine and Hips and end at Reference, so the whole chain is
    // covered.
    EXPECT_EQ(scene.Parent(*scene.Parent(*scene.Parent(*head)))->name, "Reference");
    EXPECT_TRUE(IsSkeleton(AttributeOf(scene, *head)));
    EXPECT_EQ(AttributeOf(scene, *NodeNamed(scene, "Reference"))->subclass, "Root");
    EXPECT_DOUBLE_EQ(NumberProperty(*AttributeOf(scene, *head), "Size"), 30.0);
    EXPECT_EQ(TimeModeOf(scene), static_cast<int>(TimeMode::Frames30));
    EXPECT_EQ(TimeSpanOf(scene).second, FrameToTicks(kFrames, kRate));

    const Object* stack = CurrentStack(scene);
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->name, "Take");
    // The lookup below takes the front layer, so the count has to be settled first, with an
    // assertion that ends the test.
    ASSERT_EQ(Layers(scene, *stack).size(), 1u);
    const Object* curve =
        FindCurve(scene, *head, "Lcl Rotation", "Z", *Layers(scene, *stack).front());
    ASSERT_NE(curve, nullptr);
    // Frames 0 and 10 both carry a key, which makes one key more than there are frames.
    ASSERT_EQ(KeysOf(*curve).keys.size(), kFrames + 1u);
    EXPECT_EQ(KeysOf(*curve).keys[3].time, FrameToTicks(3, kRate));
    // Key 3 holds 9 * 3 = 27, which a float stores exactly, so plain equality is enough.
    EXPECT_EQ(KeysOf(*curve).keys[3].value, 27.0f);
    // A stack with no span of its own is written with the span of its keys.
    EXPECT_EQ(IntegerProperty(*stack, "LocalStop"), FrameToTicks(kFrames, kRate));

    // Constant keys hold; the linear translation moves between frames.
    const AnimTime midFrame{stack, FrameToTicks(2.5, kRate), true};
    // Frame 2.5 lies between keys of 18 and 27. A constant key holds its value up to the next one,
    // so the answer is 18; linear interpolation would give 22.5.
    const Vec3 rotation =
        ToVec3Helper(EvaluateProperty(scene, *head, "Lcl Rotation", midFrame, {0, 0, 0}));
    ExpectNear(rotation, {18.0, 18.0, 18.0}, 1e-9);
    const Object* hips = NodeNamed(scene, "Hips");
    // The linear height keys are 102 at frame 2 and 103 at frame 3, so halfway gives 102.5.
    // Reference adds no offset of its own.
    EXPECT_NEAR(GlobalTransform(scene, *hips, midFrame).translation.y, 102.5, 1e-4);
    // Without animation the height comes from the node's own property, which is 0 for Hips, and
    // not from the curve, which starts at 100.
    EXPECT_NEAR(GlobalTransform(scene, *hips, AnimTime::Unanimated()).translation.y, 0.0, 1e-12);

    std::vector<PoseEntry> pose;
    for (const auto& o : scene.objects()) {
      if (o->element == "Pose") pose = PoseEntries(*o);
    }
    // The fixture adds Reference first and Hips second, and that order has to survive, since the
    // next check reads entry 1.
    ASSERT_EQ(pose.size(), 2u);
    EXPECT_EQ(pose[1].node, hips->id);
  }
}

// Strict readers count the objects of each type against the definitions.
// Blend-shape channels are keyed through their "DeformPercent" property.
TEST(FbxScene, BlendShapeChannelsAndTheirCurves) {
  const std::string folder = testing::SampleFolder();
  if (folder.empty()) GTEST_SKIP() << "no FBX samples: set KINOSDK_FBX_SAMPLES";
  Scene scene;
  std::string error;
  ASSERT_TRUE(Scene::Load(folder + "/maya_blend_shape_cube_7700_binary.fbx", scene, error))
      << error;
  // The curves are looked up in the first layer of the current stack alone, so a channel keyed
  // elsewhere is not counted as animated.
  const Object* layer = Layers(scene, *CurrentStack(scene)).front();
  int channels = 0, animated = 0;
  for (const auto& o : scene.objects()) {
    if (!IsMesh(o.get())) continue;
    for (const Object* shape : BlendShapesOf(scene, *o)) {
      for (const Object* channel : ChannelsOf(scene, *shape)) {
        ++channels;
        // The channel name is empty because the property is a single number, unlike a rotation
        // with its X, Y and Z.
        if (FindCurve(scene, *channel, "DeformPercent", "", *layer) != nullptr) ++animated;
      }
    }
  }
  // The counts need only be above zero, so the test does not depend on how many channels the
  // sample holds.
  EXPECT_GT(channels, 0);
  EXPECT_GT(animated, 0);
  // A new key on a channel goes through the same path.
  Object* mesh = nullptr;
  // The loop does not stop at the first hit, so the last mesh in the scene is the one used below.
  for (const auto& o : scene.objects()) {
    if (IsMesh(o.get())) mesh = o.get();
  }
  Object& channel = *ChannelsOf(scene, *BlendShapesOf(scene, *mesh).front()).front();
  // The layer goes into a stack of its own, which keeps the sample's existing keys out of the
  // evaluation at the end.
  Object& newLayer = CreateLayer(scene, "Keys");
  AddLayer(scene, CreateStack(scene, "Second"), newLayer);
  // The final argument allows the curve to be created, which is needed because the layer is new
  // and empty.
  Object* curve = CurveOf(scene, channel, "DeformPercent", "", newLayer, true);
  ASSERT_NE(curve, nullptr);
  SetKey(KeysOf(*curve), AddKey(KeysOf(*curve), 0), 0.37f, KeyInterpolation::Constant);
  // With creation turned off, the lookup has to lead back to the very same object, which shows
  // that the new curve is properly connected.
  EXPECT_EQ(CurveOf(scene, channel, "DeformPercent", "", newLayer, false), curve);
  const AnimTime time{StackNamed(scene, "Second"), 0, true};
  // The key stores a float, and 0.37 has no exact float form, hence a tolerance instead of
  // equality. A single number comes back in the first of the three values.
  EXPECT_NEAR(EvaluateProperty(scene, channel, "DeformPercent", time, {0, 0, 0})[0], 0.37, 1e-6);
}

// Paths are UTF-8 on every system.
TEST(FbxScene, SavesAndLoadsUnderAUnicodeName) {
  // The name is written as raw UTF-8 bytes, so it does not depend on the encoding the compiler
  // assumes for the source.
  const std::string path = testing::TempPath("\xe5\x8a\xa8\xe4\xbd\x9c.fbx");
  std::string error;
  ASSERT_TRUE(SkeletonScene().Save(path, DocumentFormat::Binary, error)) << error;
  Scene scene;
  ASSERT_TRUE(Scene::Load(path, scene, error)) << error;
  EXPECT_NE(NodeNamed(scene, "Head"), nullptr);
  // A path made from char8_t text is read as UTF-8 on every platform, while one made from plain
  // char uses the system's narrow encoding and could name another file on Windows.
  std::filesystem::remove(std::filesystem::path(std::u8string(path.begin(), path.end())));
}

TEST(FbxScene, DefinitionsCountWhatIsWritten) {
  const Scene scene = SkeletonScene();
  Document doc;
  std::string error;
  ASSERT_TRUE(scene.ToDocument(doc, error)) << error;
  const Node* definitions = doc.Find("Definitions");
  const Node* objects = doc.Find("Objects");
  ASSERT_NE(definitions, nullptr);
  ASSERT_NE(objects, nullptr);
  std::map<std::string, std::int64_t> counted;
  // Tallies the object records by element name. Each definition below is checked against its tally
  // and then struck off, so whatever remains was written without a definition.
  for (const Node& o : objects->children) ++counted[o.name];
  std::int64_t total = 0;
  for (const Node& type : definitions->children) {
    if (type.name != "ObjectType") continue;
    const std::string element(type.First().AsText());
    const std::int64_t count = type.Child("Count")->First().AsInt();
    total += count;
    // The settings are counted in the definitions but are not a record under Objects, so they have
    // no tally to compare with.
    if (element == "GlobalSettings") {
      EXPECT_EQ(count, 1);
    } else {
      // Looking up an element with no records inserts a zero, so a definition of a type that was
      // never written fails here unless its count is 0 too.
      EXPECT_EQ(count, counted[element]) << element;
      counted.erase(element);
    }
  }
  EXPECT_TRUE(counted.empty());
  EXPECT_EQ(definitions->Child("Count")->First().AsInt(), total);
  // The one extra is the GlobalSettings entry, which has no record under Objects.
  EXPECT_EQ(total, static_cast<std::int64_t>(objects->children.size()) + 1);
}

// What an outside reader makes of the file: its nodes and animation.
TEST(FbxScene, OutsideReaderSeesNodesAndAnimation) {
  // The shell's own lookup tells whether the tool is installed; a result other than 0 skips the
  // test instead of failing it.
  if (std::system("command -v assimp > /dev/null 2>&1") != 0) GTEST_SKIP() << "no assimp";
  const Scene scene = SkeletonScene();
  for (const DocumentFormat format : {DocumentFormat::Binary, DocumentFormat::Ascii}) {
    const std::string path = testing::TempPath("outside.fbx");
    std::string error;
    ASSERT_TRUE(scene.Save(path, format, error)) << error;
    // Error output is merged into the pipe, so a failed check prints the reader's complaints along
    // with its report.
    const std::string command = "assimp info " + path + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    // Longer lines arrive in pieces of at most 511 characters, and appending joins them again
    // before anything is searched.
    char buffer[512];
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr) output += buffer;
    pclose(pipe);
    std::filesystem::remove(path);
    EXPECT_NE(output.find("Animations:         1"), std::string::npos) << output;
    // The reader makes one channel for each animated node: Hips, Spine and Head. The translation
    // and rotation of Hips share a channel, and Reference has no curves.
    EXPECT_NE(output.find("Animation Channels: 3"), std::string::npos) << output;
    EXPECT_NE(output.find("Head"), std::string::npos) << output;
  }
}

TEST(FbxScene, NodeTreeRefusesCycles) {
  Scene scene = SkeletonScene();
  // The lookup returns a pointer to const, but the scene itself is not const, so casting it away
  // to call AttachChild is legal.
  Object& hips = *const_cast<Object*>(NodeNamed(scene, "Hips"));
  Object& head = *const_cast<Object*>(NodeNamed(scene, "Head"));
  // Hips is already above Head through Spine, so this link would close a loop. The refusal must
  // also leave the old parent in place, as the next line checks.
  EXPECT_FALSE(scene.AttachChild(head, hips));
  EXPECT_EQ(scene.Parent(hips)->name, "Reference");
  // A file whose parent links go round fails to load, with a reason.
  Document doc;
  std::string error;
  ASSERT_TRUE(scene.ToDocument(doc, error));
  Node* connections = doc.Find("Connections");
  // The child's id comes before the parent's, so this record puts Hips under Head. With Head under
  // Spine and Spine under Hips, that closes the loop.
  connections->AddChild("C").values = {Value::String("OO"), Value::Int64(hips.id),
                                       Value::Int64(head.id)};
  // The new link comes after the real one, so it would not count; put it first.
  std::rotate(connections->children.begin(), connections->children.end() - 1,
              connections->children.end());
  Scene loaded;
  EXPECT_FALSE(Scene::FromDocument(doc, loaded, error));
  EXPECT_NE(error.find("own ancestor"), std::string::npos) << error;
}

// Trees from files may be far deeper than any stack: nothing walks them by recursion.
TEST(FbxScene, DeepTreesLoadAndEvaluate) {
  constexpr int kDepth = 50000;
  Document doc;
  // Both nodes exist before references to them are taken; adding the second one later could move
  // the first and leave its reference dangling.
  doc.nodes.resize(2);
  Node& objects = doc.nodes[0];
  objects.name = "Objects";
  Node& connections = doc.nodes[1];
  connections.name = "Connections";
  // Ids start at 1 because the first model hangs from id 0, the root. Each further model hangs
  // from the one just before it, which makes a single chain.
  for (int i = 1; i <= kDepth; ++i) {
    Node& model = objects.AddChild("Model");
    model.values = {Value::Int64(i), Value::String("n"), Value::String("Null")};
    Node& props = model.AddChild("Properties70");
    // Every node moves 1 along X relative to its parent, so the deepest one stands at X = 50000.
    props.AddChild("P").values = {Value::String("Lcl Translation"),
                                  Value::String("Lcl Translation"),
                                  Value::String(""),
                                  Value::String("A"),
                                  Value::Float64(1.0),
                                  Value::Float64(0.0),
                                  Value::Float64(0.0)};
    props.AddChild("P").values = {Value::String("InheritType"), Value::String("enum"),
                                  Value::String(""), Value::String(""), Value::Int32(2)};
    connections.AddChild("C").values = {Value::String("OO"), Value::Int64(i), Value::Int64(i - 1)};
  }
  Scene scene;
  std::string error;
  ASSERT_TRUE(Scene::FromDocument(std::move(doc), scene, error)) << error;
  ASSERT_EQ(scene.objects().size(), static_cast<std::size_t>(kDepth));
  const Object* deepest = scene.Find(kDepth);
  ASSERT_NE(deepest, nullptr);
  // Sums of whole numbers this small are exact in a double, so the 50000 steps pile up no rounding
  // error.
  EXPECT_DOUBLE_EQ(GlobalTransform(scene, *deepest, AnimTime::Unanimated()).translation.x, kDepth);
  // The document names no unit and is expected to count as unit 1, so going to 100 divides lengths
  // by 100 and the deepest node ends at X = 500.
  ConvertUnits(scene, 100.0);
  EXPECT_NEAR(GlobalTransform(scene, *deepest, AnimTime::Unanimated()).translation.x,
              kDepth / 100.0, 1e-6);
}

TEST(FbxScene, DamagedCurvesAndDuplicateIdsFailToLoad) {
  Document doc;
  std::string error;
  ASSERT_TRUE(SkeletonScene().ToDocument(doc, error));
  // Each kind of damage gets its own copy, so the second failure cannot be caused by the first.
  Document mismatched = doc;
  for (Node& o : mismatched.Find("Objects")->children) {
    // Every curve keeps its 11 key times but is left with a single value, so the two arrays no
    // longer agree in length.
    if (o.name == "AnimationCurve") o.Child("KeyValueFloat")->values = {Value::Float32Array({1})};
  }
  Scene scene;
  EXPECT_FALSE(Scene::FromDocument(mismatched, scene, error));
  EXPECT_NE(error.find("key times"), std::string::npos) << error;
  Document duplicated = doc;
  Node* objects = duplicated.Find("Objects");
  // Appending a copy of the vector's own first element is allowed even when the vector has to grow
  // for it.
  objects->children.push_back(objects->children.front());
  EXPECT_FALSE(Scene::FromDocument(duplicated, scene, error));
  EXPECT_NE(error.find("share the id"), std::string::npos) << error;
}

// Ids from a file may reach the top of their range; new objects still get
// ids of their own.
TEST(FbxScene, NewObjectsFindIdsBesideTheLargest) {
  constexpr ObjectId kTop = std::numeric_limits<ObjectId>::max();
  Document doc;
  Node& objects = doc.nodes.emplace_back();
  objects.name = "Objects";
  // The two largest ids leave no room above them, so taking the largest id plus one would
  // overflow. The third sits in the middle of the range, where a search for free ids could run
  // into it.
  for (const ObjectId id : {kTop, kTop - 1, ObjectId{1000000}}) {
    objects.AddChild("Model").values = {Value::Int64(id), Value::String("n"),
                                        Value::String("Null")};
  }
  Scene scene;
  std::string error;
  ASSERT_TRUE(Scene::FromDocument(std::move(doc), scene, error)) << error;
  std::vector<ObjectId> ids;
  for (int i = 0; i < 3; ++i) ids.push_back(CreateNode(scene, "new").id);
  for (const ObjectId id : ids) {
    EXPECT_GT(id, kRootNodeId);
    EXPECT_NE(id, ObjectId{1000000});
    // Being below the second largest id rules out both of the ids at the top at once.
    EXPECT_LT(id, kTop - 1);
    // A count of exactly 1 means that none of the new ids was given out twice.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), id), 1);
  }
  // Three models from the document and three new ones.
  EXPECT_EQ(scene.objects().size(), 6u);
  // Saved, the file's document record takes an id of its own as well.
  Document saved;
  ASSERT_TRUE(scene.ToDocument(saved, error)) << error;
  const Node* documents = saved.Find("Documents");
  ASSERT_NE(documents, nullptr);
  const Node* document = documents->Child("Document");
  ASSERT_NE(document, nullptr);
  const ObjectId documentId = document->First().AsInt();
  EXPECT_GT(documentId, kRootNodeId);
  // The record's id shares one number space with the objects, so it must differ from the loaded
  // ids as well as the new ones.
  for (const auto& object : scene.objects()) EXPECT_NE(object->id, documentId);
}

TEST(FbxScene, CurvesInterpolateAsKeyed) {
  CurveData curve;
  curve.defaultValue = 7.0;
  // With no keys at all, the curve gives its default value at any time.
  EXPECT_EQ(EvaluateCurve(curve, 123), 7.0);
  const std::int64_t second = kTicksPerSecond;
  // The two slopes stored with a key belong to the segment that starts there: the one leaving this
  // key and the one arriving at the next.
  const auto key = [&](std::int64_t t, float v, std::uint32_t flags, float right = 0.0f,
                       float nextLeft = 0.0f) {
    CurveKey k;
    k.time = t;
    k.value = v;
    k.flags = flags;
    k.words[kWordRight] = right;
    k.words[kWordNextLeft] = nextLeft;
    curve.keys.push_back(k);
  };
  key(0, 0.0f, key_flags::kConstant);
  // The flag for the next value changes what is held: exactly at 1 s the curve still gives 10, but
  // anywhere after that up to 2 s it gives the following key's 20.
  key(second, 10.0f, key_flags::kConstant | key_flags::kConstantNext);
  // This segment climbs from 20 to 40 in one second, so a quarter of the way in, at 2.25 s, it
  // gives 25.
  key(2 * second, 20.0f, key_flags::kLinear);
  // Both slopes are zero, so the drop from 40 to 0 eases evenly at both ends and passes 20 at its
  // middle.
  key(3 * second, 40.0f, key_flags::kCubic | key_flags::kTangentUser, 0.0f, 0.0f);
  key(4 * second, 0.0f, key_flags::kCubic | key_flags::kTangentUser);
  DeriveTangents(curve);
  struct Case {
    double seconds;
    double value;
  };
  const Case cases[] = {
      {-1.0, 0.0},  {0.5, 0.0},   // held, and before the first key
      {1.0, 10.0},  {1.5, 20.0},  // constant-next: its own value, then the next one
      {2.25, 25.0},               // linear
      {3.0, 40.0},  {3.5, 20.0},  // flat tangents: symmetric ease
      {9.0, 0.0},                 // after the last key
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(EvaluateCurve(curve, SecondsToTicks(c.seconds)), c.value, 1e-5) << c.seconds;
  }
  // Written and read back, the keys are the same.
  std::vector<Node> records;
  // Encoding straight into records and decoding them again tests the curve format without a whole
  // scene around it.
  EncodeCurve(curve, records);
  CurveData back;
  std::string error;
  ASSERT_TRUE(DecodeCurve(records, back, error, 100)) << error;
  ASSERT_EQ(back.keys.size(), curve.keys.size());
  for (const Case& c : cases) {
    EXPECT_NEAR(EvaluateCurve(back, SecondsToTicks(c.seconds)), c.value, 1e-5);
  }
}

// One cursor, read in time order, backwards and in long jumps both ways,
// gives every time the value of its own evaluation.
TEST(FbxScene, CurveCursorFollowsAnyOrderOfTimes) {
  constexpr std::int64_t kStep = 1000;
  CurveData curve;
  for (int k = 0; k < 100; ++k) {
    CurveKey key;
    key.time = k * kStep;
    // The keys lie on a parabola, so every segment has a different slope and reading from the
    // wrong segment gives a wrong value.
    key.value = static_cast<float>(k * k);
    key.flags = key_flags::kLinear;
    curve.keys.push_back(key);
  }
  // Works out the value without the cursor. Segment k runs from k * k to (k + 1) * (k + 1), a rise
  // of 2k + 1. For t = 2500, k is 2 and x is 0.5, giving 4 + 5 * 0.5 = 6.5. Clamping holds the end
  // values: t = 150000 gives k = 98 and x = 1, so 9604 + 197 = 9801, the last key.
  const auto expected = [&](std::int64_t t) {
    const std::int64_t k = std::clamp<std::int64_t>(t / kStep, 0, 98);
    const double x = std::clamp(static_cast<double>(t - k * kStep) / kStep, 0.0, 1.0);
    return static_cast<double>(k * k) + static_cast<double>(2 * k + 1) * x;
  };
  CurveCursor cursor(curve);
  // The list has times before the first key and after the last, a repeated time, times exactly on
  // keys, and leaps in both directions.
  const std::int64_t times[] = {-5,    0,    500,   1500,  1500,  2000, 99000, 150000,
                                98500, 2500, 57250, 57999, 58000, 3000, 60000, 12};
  // A single cursor serves the whole list, so a position left over from one read would show up as
  // a wrong value in the next.
  for (const std::int64_t t : times) EXPECT_NEAR(cursor.At(t), expected(t), 1e-9) << t;
}

TEST(FbxScene, TimeModesGiveTheirRates) {
  struct Case {
    TimeMode mode;
    double rate;
  };
  const Case cases[] = {{TimeMode::Frames120, 120.0},
                        {TimeMode::Frames100, 100.0},
                        {TimeMode::Frames60, 60.0},
                        {TimeMode::Frames30, 30.0},
                        {TimeMode::Frames96, 96.0},
                        {TimeMode::Frames72, 72.0},
                        {TimeMode::Pal, 25.0},
                        {TimeMode::NtscFullFrame, 30000.0 / 1001.0},
                        {TimeMode::Frames59_94, 60000.0 / 1001.0}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(FrameRateOf(static_cast<int>(c.mode)), c.rate);
  EXPECT_DOUBLE_EQ(FrameRateOf(static_cast<int>(TimeMode::Custom), 12.5), 12.5);
  // A custom rate that is not positive cannot divide time into frames, so 30 is used in its place.
  EXPECT_DOUBLE_EQ(FrameRateOf(static_cast<int>(TimeMode::Custom), -1.0), 30.0);
  EXPECT_EQ(FrameToTicks(1, 30.0), kTicksPerSecond / 30);
  // At 29.97 a frame is not a whole number of ticks, so the way back has to absorb the rounding
  // and give 7, not 6.
  EXPECT_EQ(TicksToFrame(FrameToTicks(7, 29.97), 29.97), 7);
  // Casting a double beyond the 64-bit range is undefined, so huge times are clamped first, to a
  // limit just under the largest integer.
  EXPECT_EQ(SecondsToTicks(1e30), static_cast<std::int64_t>(9.2e18));
}

// The turn from a scene's axes to Z up: up goes to +Z, front to -Y.
Mat3 TurnToZUp(const AxisSystem& a) {
  Mat3 m;
  // Fills one column of the matrix, which is where the source axis of that index ends up; a
  // negative sign means the axis points the other way. With Y up, column 1 becomes (0, 0, 1), so a
  // point at (0, 1, 0) turns to (0, 0, 1).
  const auto put = [&](int axis, int sign, const Vec3& to) {
    m.m[0][axis] = sign * to.x;
    m.m[1][axis] = sign * to.y;
    m.m[2][axis] = sign * to.z;
  };
  // The three calls have to name three different axes, as each one fills a single column and
  // together they make up the matrix.
  put(a.up, a.upSign, {0, 0, 1});
  put(a.front, a.frontSign, {0, -1, 0});
  put(a.coord, a.coordSign, {1, 0, 0});
  return m;
}

// Every node of the converted scene stands, at a few times of the first
// stack, where the original's stands turned to Z up and scaled by `factor`.
void ExpectWorldsConverted(const Scene& original, const Scene& converted, double factor) {
  const Mat3 q = TurnToZUp(AxesOf(original));
  const std::vector<Object*> stacks = Stacks(original);
  for (const double seconds : {0.0, 0.3, 0.7}) {
    // A scene without stacks is compared with a null stack, so its nodes are evaluated from their
    // own property values.
    const AnimTime before{stacks.empty() ? nullptr : stacks.front(), SecondsToTicks(seconds), true};
    const std::vector<Object*> convertedStacks = Stacks(converted);
    const AnimTime after{convertedStacks.empty() ? nullptr : convertedStacks.front(), before.ticks,
                         true};
    for (const auto& o : original.objects()) {
      if (o->element != "Model") continue;
      const Affine a = GlobalTransform(original, *o, before);
      // Nodes are matched by id, so both scenes must come from the same file or from the same
      // building steps in the same order.
      const Affine b = GlobalTransform(converted, *converted.Find(o->id), after);
      const Vec3 expected = (q * a.translation) * factor;
      // Rounding grows with the distance from the origin, so the tolerance does too: 1e-6 up to
      // length 1, and 5e-4 at length 500.
      ExpectNear(b.translation, expected, 1e-6 * std::max(1.0, Length(expected)));
      const Mat3 expectedLinear = q * a.linear;
      for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
          // The factor applies to the axes as well as to the position, because a change of units
          // ends up in the top nodes' scale.
          EXPECT_NEAR(b.linear.m[r][c], expectedLinear.m[r][c] * factor, 1e-6) << o->name;
        }
      }
    }
  }
}

// Conversions change the top nodes so that every world transform is the old
// one in the new units and axes, whatever the inherit types and layers.
TEST(FbxScene, ConversionsKeepTheWorldInNewUnitsAndAxes) {
  if (testing::EvaluatedSampleFiles().empty()) {
    GTEST_SKIP() << "no FBX samples: set KINOSDK_FBX_SAMPLES and KINOSDK_FBX_ANIMATION_SAMPLES";
  }
  for (const std::string& name : testing::EvaluatedSampleFiles()) {
    SCOPED_TRACE(name);
    Scene original, converted;
    std::string error;
    // The file is loaded twice because the conversions change a scene in place, and the untouched
    // one is needed for comparison.
    ASSERT_TRUE(Scene::Load(name, original, error)) << error;
    ASSERT_TRUE(Scene::Load(name, converted, error)) << error;
    // The factor must be read before any comparison is made with it. A scene in inches, at 2.54
    // centimetres to the unit, gets 0.0254 on its way to metres.
    const double factor = UnitScaleFactor(original) / 100.0;
    ConvertAxes(converted, kZUpRightHanded);
    ConvertUnits(converted, 100.0);
    EXPECT_DOUBLE_EQ(UnitScaleFactor(converted), 100.0);
    EXPECT_EQ(AxesOf(converted).up, 2);
    ExpectWorldsConverted(original, converted, factor);
  }
}

// Top nodes whose pre- and post-rotation and order shape their transform,
// and nodes whose rotation space does not (not active, or kept for the
// limits alone), keep their world through a turn of the axes.
TEST(FbxScene, AxisConversionKeepsTheWorldOfEveryRotationSpace) {
  const auto build = [](Scene& scene) {
    // The two switches give four nodes, one for each combination, with otherwise equal properties,
    // so any difference between them comes from the switches.
    for (const int active : {0, 1}) {
      for (const int limitsOnly : {0, 1}) {
        Object& node = CreateNode(
            scene, "Active" + std::to_string(active) + "LimitsOnly" + std::to_string(limitsOnly));
        scene.AttachChild(scene.RootNode(), node);
        SetVectorProperty(node, "Lcl Translation", {1.0, 2.0, 3.0}, "Lcl Translation", "", "A");
        SetVectorProperty(node, "Lcl Rotation", {30.0, -50.0, 70.0}, "Lcl Rotation", "", "A");
        SetVectorProperty(node, "PreRotation", {10.0, 20.0, 30.0});
        SetVectorProperty(node, "PostRotation", {-15.0, 5.0, 40.0});
        SetIntegerProperty(node, "RotationOrder", static_cast<int>(FbxRotationOrder::ZXY), "enum",
                           "");
        SetIntegerProperty(node, "RotationActive", active, "bool", "");
        SetIntegerProperty(node, "RotationSpaceForLimitOnly", limitsOnly, "bool", "");
      }
    }
  };
  Scene original, converted;
  build(original);
  // Building twice by the same steps gives both scenes the same ids, which the comparison needs to
  // pair their nodes.
  build(converted);
  ConvertAxes(converted, kZUpRightHanded);
  // Only the axes change here, so lengths keep their size and the factor is 1.
  ExpectWorldsConverted(original, converted, 1.0);
}

// A change of units scales a top node's scale wherever a layer gives it its
// value: the base layer, layers that add scales or blend towards their own,
// and overriding layers take the factor; a layer that multiplies the scale
// below it gets it from there.
TEST(FbxScene, UnitConversionKeepsTheWorldOfLayeredScales) {
  constexpr int kAdditive = 0, kOverride = 1, kPassthrough = 2;
  constexpr int kMultiply = 0, kAddScales = 1;
  struct Case {
    const char* what;
    int blendMode;
    int accumulation;
    bool muteBase = false;
  };
  const Case cases[] = {
      {"multiplied", kAdditive, kMultiply},
      {"multiplied over a muted base", kAdditive, kMultiply, true},
      {"added", kAdditive, kAddScales},
      {"blended as powers", kPassthrough, kMultiply},
      {"blended as sums", kPassthrough, kAddScales},
      {"overridden", kOverride, kMultiply},
  };
  const auto build = [](Scene& scene, const Case& c) {
    Object& node = CreateNode(scene, "A");
    scene.AttachChild(scene.RootNode(), node);
    Object& child = CreateNode(scene, "B");
    scene.AttachChild(node, child);
    // The child's offset passes through its parent's scale, so a wrong scale on A also shows in
    // the position of B.
    SetVectorProperty(child, "Lcl Translation", {1.0, 2.0, 3.0}, "Lcl Translation", "", "A");
    // The static scale differs from the keyed 3 and 5, so a value taken from the wrong place
    // changes the result.
    SetVectorProperty(node, "Lcl Scaling", {2.0, 2.0, 2.0}, "Lcl Scaling", "", "A");
    Object& stack = CreateStack(scene, "Take");
    Object& base = CreateLayer(scene, "Base");
    Object& over = CreateLayer(scene, "Over");
    AddLayer(scene, stack, base);
    AddLayer(scene, stack, over);
    SetIntegerProperty(base, "Mute", c.muteBase ? 1 : 0, "bool", "");
    SetIntegerProperty(over, "BlendMode", c.blendMode, "enum", "");
    SetIntegerProperty(over, "ScaleAccumulationMode", c.accumulation, "enum", "");
    // A weight between 0 and 100 percent makes the upper layer count in part, which tells the ways
    // of blending apart.
    SetNumberProperty(over, "Weight", 40.0, "Number", "", "A");
    const std::pair<Object*, float> layers[] = {{&base, 3.0f}, {&over, 5.0f}};
    for (const auto& [layer, value] : layers) {
      // Z gets no curve in either layer, so it takes its scale from the static value and has to be
      // converted along with the keyed channels.
      for (const std::string_view channel : {"X", "Y"}) {
        CurveData& keys = KeysOf(*CurveOf(scene, node, "Lcl Scaling", channel, *layer, true));
        SetKey(keys, AddKey(keys, 0), value, KeyInterpolation::Linear);
        // The value doubles within a second, so the times compared see different scales: at 0.3 s
        // the base gives 3.9 and the upper layer 6.5.
        SetKey(keys, AddKey(keys, kTicksPerSecond), 2 * value, KeyInterpolation::Linear);
      }
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene original, converted;
    build(original, c);
    build(converted, c);
    ConvertAxes(converted, kZUpRightHanded);
    ConvertUnits(converted, 100.0);
    // A fresh scene is in unit 1, so converting to 100 shrinks the world to a hundredth.
    ExpectWorldsConverted(original, converted, 0.01);
  }
}

// Moving one scene into another keeps every node's world transform below the
// new parent, and leaves the source's animation behind.
TEST(FbxScene, MovedContentKeepsItsNodesAndMeshes) {
  const std::string folder = testing::SampleFolder();
  if (folder.empty()) GTEST_SKIP() << "no FBX samples: set KINOSDK_FBX_SAMPLES";
  Scene target = SkeletonScene();
  Scene model;
  std::string error;
  ASSERT_TRUE(Scene::Load(folder + "/maya_character_7500_binary.fbx", model, error)) << error;
  std::map<std::string, Affine> before;
  std::size_t meshes = 0;
  for (const auto& o : model.objects()) {
    // The worlds are taken before the move, which empties the model. They are kept by name, so
    // nodes that share a name leave one entry.
    if (o->element == "Model") before[o->name] = GlobalTransform(model, *o, AnimTime::Unanimated());
    meshes += IsMesh(o.get()) ? 1 : 0;
  }
  const std::size_t stacksBefore = Stacks(target).size();
  // The new parent has no transform of its own, so moved nodes should stand exactly where they
  // stood before.
  Object& reference = CreateNode(target, "Reference");
  ASSERT_TRUE(target.AttachChild(target.RootNode(), reference));
  MoveSceneContent(model, target, reference);
  EXPECT_TRUE(model.objects().empty());
  EXPECT_EQ(Stacks(target).size(), stacksBefore);
  std::size_t movedMeshes = 0;
  for (const auto& o : target.objects()) movedMeshes += IsMesh(o.get()) ? 1 : 0;
  EXPECT_EQ(movedMeshes, meshes);
  for (const auto& [name, world] : before) {
    const Object* node = nullptr;
    for (const auto& o : target.objects()) {
      // The new parent is left out by address, since a moved node may have the same name.
      if (o->element == "Model" && o->name == name && o.get() != &reference) node = o.get();
    }
    ASSERT_NE(node, nullptr) << name;
    const Affine now = GlobalTransform(target, *node, AnimTime::Unanimated());
    ExpectNear(now.translation, world.translation, 1e-9);
  }
  // And the result is a file that loads again, with the right counts.
  const std::string path = testing::TempPath("merged.fbx");
  ASSERT_TRUE(target.Save(path, DocumentFormat::Binary, error)) << error;
  Scene reloaded;
  ASSERT_TRUE(Scene::Load(path, reloaded, error)) << error;
  // Equal object counts show that the merged scene loses nothing and gains nothing on its way
  // through the file.
  EXPECT_EQ(reloaded.objects().size(), target.objects().size());
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace KSVodoRoviv::fbx
