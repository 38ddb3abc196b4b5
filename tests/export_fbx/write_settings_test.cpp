// The model export's settings file: the template, the reader's member rules
// and the files it refuses.

#include "export/fbx/write_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "export/full_disk.h"
#include "export/temp_folder.h"

namespace KSVodoRoviv {
namespace {

using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

// A settings object whose active copy has been changed from the defaults.
FbxWriteSettings ChangedSettings() {
  // Each value set here differs from what a successful read yields, so the tests can tell a reset
  // from an untouched field. A read without a "Param" object turns step 5 and stack 2 into 0, for
  // example, while a refused file leaves the 5 in place.
  FbxWriteSettings settings{FbxWriteSettings::NoTemplate{}};
  settings.active().framesBetweenTwoExportFrames = 5;
  settings.active().usedAnimStack = 2;
  settings.active().bodyNodeNames[3] = "MyFoot";
  // Slot 24 is the channel that the settings file calls "JawOpen".
  settings.active().faceBlendShapeChannelNames[24] = "mouthOpen";
  settings.active().faceBlendShapeNodeNames = {"Head Mesh"};
  return settings;
}

TEST(WriteSettings, TemplateIsWrittenBesideTheHostOnlyWhenMissing) {
  const std::string path = SettingsTemplatePath();
  ASSERT_FALSE(path.empty());
  // Removing a path that does not exist is no error, so the test starts the same way whether or
  // not an earlier run left a template.
  std::filesystem::remove(path);
  { FbxWriteSettings settings; }
  ASSERT_TRUE(std::filesystem::exists(path));
  FbxWriteSettings reader{FbxWriteSettings::NoTemplate{}};
  EXPECT_TRUE(ReadWriteSettingsJson(reader, path));

  // The marker is not JSON and differs from any template, so a rewrite by the constructor would
  // show in the comparison.
  WriteFile(path, "kept as it is");
  { FbxWriteSettings settings; }
  EXPECT_EQ(ReadFile(path), "kept as it is");  // an existing file is never read or replaced
  std::filesystem::remove(path);
}

// An empty template is what a write cut short leaves: it is written anew.
// One that cannot be written says so in one line and leaves nothing behind.
TEST(WriteSettings, AnEmptyTemplateIsWrittenAgainAndAFailedOneSaysSo) {
  const std::string path = SettingsTemplatePath();
  ASSERT_FALSE(path.empty());
  std::filesystem::remove_all(path);
  WriteFile(path, "");
  { FbxWriteSettings settings; }
  FbxWriteSettings reader{FbxWriteSettings::NoTemplate{}};
  EXPECT_TRUE(ReadWriteSettingsJson(reader, path));

  std::filesystem::remove(path);
  // A directory of the same name cannot be opened as a file for writing, which forces the failure
  // without changing permissions.
  std::filesystem::create_directory(path);
  ::testing::internal::CaptureStdout();
  { FbxWriteSettings settings; }
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Error invalid path!\n");
  EXPECT_TRUE(std::filesystem::is_directory(path));
  // This works only on an empty directory and throws otherwise, so it also notices anything the
  // failed write left inside.
  std::filesystem::remove(path);
#if !defined(_WIN32)
  ::testing::internal::CaptureStdout();
  {
    // Declared before the settings so that it is already in effect when their constructor writes,
    // and ends only after they are gone.
    const testing::FullDisk full(64);
    FbxWriteSettings settings;
  }
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Error invalid path!\n");
  EXPECT_FALSE(std::filesystem::exists(path));
  // A failed write must clean up the sibling with the ".saving" suffix as well as the template
  // path itself.
  EXPECT_FALSE(std::filesystem::exists(path + ".saving"));
#endif
}

TEST(WriteSettings, ReadingTheTemplateRestoresTheDefaultsButKeepsFaceNodes) {
  TempFolder folder;
  const std::string path = folder.File("template.json");
  FbxWriteSettings settings = ChangedSettings();
  // The writer is handed changed settings, yet the file reads back as the defaults: it writes the
  // default values, not the active ones.
  ASSERT_TRUE(WriteDefaultSettingsJson(settings, path));
  const std::string text = ReadFile(path);
  // The list of choices is part of the member's name, so the reader's cases below must spell the
  // whole key.
  EXPECT_NE(text.find("\"UsedAnimStack(0:Default,1:KSAnimStack,2:KSAnimStackWithNowDate)\""),
            std::string::npos);
  EXPECT_NE(text.find("\"Version\" : \"1.0.0\""), std::string::npos);

  ASSERT_TRUE(ReadWriteSettingsJson(settings, path));
  const WriteSettingsValues& active = settings.active();
  EXPECT_EQ(active.framesBetweenTwoExportFrames, 0u);
  EXPECT_EQ(active.usedAnimStack, 0);
  EXPECT_EQ(active.bodyNodeNames, settings.defaults().bodyNodeNames);
  EXPECT_EQ(active.rightFingerNodeNames, settings.defaults().rightFingerNodeNames);
  EXPECT_EQ(active.leftFingerNodeNames, settings.defaults().leftFingerNodeNames);
  EXPECT_EQ(active.faceBlendShapeChannelNames, settings.defaults().faceBlendShapeChannelNames);
  // The template's one empty face-node entry adds nothing; earlier names stay.
  EXPECT_EQ(active.faceBlendShapeNodeNames, std::vector<std::string>{"Head Mesh"});
}

// An absent step or stack becomes 0, while an absent or blank name keeps the current one. A
// negative step is ignored, so -3 leaves the 5, but stack 7 is taken although the key lists only 0
// to 2.
TEST(WriteSettings, MembersAreTakenByTheirRules) {
  struct Case {
    const char* json;
    std::uint32_t step;
    std::int32_t stack;
    // This slot follows "RightHand" in the body names, not the one in the finger names: "Wrist_R"
    // there has no effect, while " hand R " arrives with its spaces kept.
    const char* rightHand;  // active right-hand slot 0
    const char* jawOpen;    // active channel 24
  };
  // ChangedSettings: step 5, stack 2, the default names but channel 24 "mouthOpen".
  const Case cases[] = {
      {R"({})", 0, 0, "RightHand", "mouthOpen"},
      {R"j({"Param": {"FramesBetweenTwoExportFrames": -3,
             "UsedAnimStack(0:Default,1:KSAnimStack,2:KSAnimStackWithNowDate)": 7}})j",
       5, 7, "RightHand", "mouthOpen"},
      {R"({"Param": {"FramesBetweenTwoExportFrames": 4}})", 4, 0, "RightHand", "mouthOpen"},
      {R"({"FaceBlendShapeChannelsName": {"JawOpen": "Face.jaw_open"}})", 0, 0, "RightHand",
       "Face.jaw_open"},
      {R"({"FaceBlendShapeChannelsName": {"JawOpen": "   "}})", 0, 0, "RightHand", "mouthOpen"},
      {R"({"RightFingerNodesName": {"RightHand": "Wrist_R"}})", 0, 0, "RightHand", "mouthOpen"},
      {R"({"BodyNodesName": {"RightHand": " hand R "}})", 0, 0, " hand R ", "mouthOpen"},
  };
  TempFolder folder;
  const std::string path = folder.File("case.json");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    // Built anew for each case, since names that a file does not mention survive a read and would
    // leak into the next case.
    FbxWriteSettings settings = ChangedSettings();
    WriteFile(path, c.json);
    ASSERT_TRUE(ReadWriteSettingsJson(settings, path));
    EXPECT_EQ(settings.active().framesBetweenTwoExportFrames, c.step);
    EXPECT_EQ(settings.active().usedAnimStack, c.stack);
    EXPECT_EQ(settings.active().rightFingerNodeNames[0], c.rightHand);
    EXPECT_EQ(settings.active().faceBlendShapeChannelNames[24], c.jawOpen);
  }
}

TEST(WriteSettings, FaceNodeNamesAccumulateOverReads) {
  TempFolder folder;
  const std::string path = folder.File("faces.json");
  WriteFile(path, R"({"FaceBlendShapeNodesName": ["Face Mesh", " ", "Teeth"]})");
  FbxWriteSettings settings{FbxWriteSettings::NoTemplate{}};
  ASSERT_TRUE(ReadWriteSettingsJson(settings, path));
  // The second read appends instead of replacing. Each read adds two names, as the blank entry is
  // skipped, which makes four with duplicates kept.
  ASSERT_TRUE(ReadWriteSettingsJson(settings, path));
  EXPECT_EQ(settings.active().faceBlendShapeNodeNames,
            (std::vector<std::string>{"Face Mesh", "Teeth", "Face Mesh", "Teeth"}));
}

TEST(WriteSettings, UnusableFilesAreFormatErrorsThatChangeNothing) {
  std::string deep;
  // The brackets are never closed, so this text is malformed at any depth limit. It also takes the
  // reader through deep nesting under a member it has no use for.
  for (int i = 0; i < 200; ++i) deep += "[";
  const std::string cases[] = {
      R"({"Param": {"FramesBetweenTwoExportFrames": 4)",  // cut short
      R"([1, 2])",                                        // not an object
      R"({"Param": 5})",
      R"({"Param": {"FramesBetweenTwoExportFrames": "four"}})",
      R"({"Param": {"FramesBetweenTwoExportFrames": 1e30}})",
      R"({"BodyNodesName": ["Hips"]})",
      R"({"BodyNodesName": {"Hips": {"name": "Hips"}}})",
      R"({"FaceBlendShapeNodesName": {"a": "Face"}})",
      R"({"FaceBlendShapeNodesName": [["Face"]]})",
      "{\"Extra\": " + deep,
  };
  TempFolder folder;
  const std::string path = folder.File("bad.json");
  for (const std::string& json : cases) {
    SCOPED_TRACE(json.substr(0, 80));
    FbxWriteSettings settings = ChangedSettings();
    WriteFile(path, json);
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(ReadWriteSettingsJson(settings, path));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Error: Have format error in this json file!\n\n");
    // Still 5, not the 0 that an accepted file without a step would give, so a refused file does
    // not even reset the numbers.
    EXPECT_EQ(settings.active().framesBetweenTwoExportFrames, 5u);
    EXPECT_EQ(settings.active().faceBlendShapeNodeNames, std::vector<std::string>{"Head Mesh"});
  }
}

TEST(WriteSettings, PathsMustEndInJson) {
  TempFolder folder;
  std::filesystem::create_directories(folder.File("conf.json.d"));
  // Only the end of the path counts, in either case: ".json" inside a folder name neither helps
  // nor hurts.
  const std::string good[] = {folder.File("conf.json.d/settings.json"), folder.File("UPPER.JSON")};
  for (const std::string& path : good) {
    WriteFile(path, R"({"Param": {"FramesBetweenTwoExportFrames": 2}})");
    FbxWriteSettings settings{FbxWriteSettings::NoTemplate{}};
    EXPECT_TRUE(ReadWriteSettingsJson(settings, path)) << path;
    EXPECT_EQ(settings.active().framesBetweenTwoExportFrames, 2u);
  }
  const std::string notJson = folder.File("settings.json.txt");
  // The content is a valid empty object, so the refusal below can come only from the name.
  WriteFile(notJson, "{}");
  FbxWriteSettings settings{FbxWriteSettings::NoTemplate{}};
  EXPECT_FALSE(ReadWriteSettingsJson(settings, notJson));
  EXPECT_FALSE(ReadWriteSettingsJson(settings, ""));
  EXPECT_FALSE(WriteDefaultSettingsJson(settings, notJson));

  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(ReadWriteSettingsJson(settings, folder.File("missing.json")));
  // The writer does not create missing parent folders. Its message differs from the reader's, and
  // the joined output below also fixes their order.
  EXPECT_FALSE(WriteDefaultSettingsJson(settings, folder.File("no/such/folder.json")));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Error opening file!\nError invalid path!\n");
}

TEST(WriteSettings, TrimStringRemovesOnlySpacesAtTheEnds) {
  EXPECT_EQ(TrimString("  a b.json  "), "a b.json");
  // Tabs are not trimmed, which is why a string holding a tab between spaces does not count as
  // blank below.
  EXPECT_EQ(TrimString("\ta\t"), "\ta\t");
  EXPECT_EQ(TrimString("   "), "");
  EXPECT_TRUE(IsBlank("  "));
  EXPECT_FALSE(IsBlank(" \t "));
}

}  // namespace
}  // namespace KSVodoRoviv
