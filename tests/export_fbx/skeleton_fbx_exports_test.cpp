// The skeleton FBX calls as a host sees them, through the shared library, and
// the files the outside readers are checked on.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "export/progress_of.h"
#include "export/temp_folder.h"
#include "export/walk_take.h"
#include "export_fbx/fbx_read_back.h"
#include "fbxio/fbx_time.h"
#include "kinovar/kinovar.h"
#include "math/skeleton_names.h"
#include "motiondata/records.h"
#include "support/capture.h"

namespace KSVodoRoviv {
namespace {

using testing::ReadFile;
using testing::TempFolder;
using testing::WalkOptions;
using testing::WalkTake;
using testing::WithoutTimes;

ExportProgress Progress() { return testing::ProgressOf(GetExportProgressFBX); }

// Both names read one state, so a finish read through this one is gone for the other.
ExportProgress ProgressBySecondName() { return testing::ProgressOf(GetExportProgressFBXSkeleton); }

// Runs first in this executable: nothing has been exported yet.
TEST(SkeletonFbxExports, ProgressBeforeAnyExportIsIdle) {
  EXPECT_EQ(Progress().stage, 0);
  EXPECT_EQ(Progress().fraction, 0.0f);
  // A null pointer must be tolerated; that the call returns is the whole check.
  GetExportProgressFBX(nullptr);
  GetExportProgressFBXSkeleton(nullptr);
  CancelExportFBX();  // changes nothing the next export sees
  CancelExportFBXSkeleton();
}

TEST(SkeletonFbxExports, OnePersonWritesTheSameFileThroughBothCalls) {
  WalkOptions options;
  options.frames = 8;
  WalkTake walk(options);
  const TempFolder folder;
  // ExportFBX returns nothing, so its success is read from the progress. The name has no extension
  // and gets ".fbx" appended.
  ExportFBX(folder.File("one").c_str(), &walk.md(), 1);
  EXPECT_EQ(Progress().stage, 4);
  int count = 1;
  // An extension in capitals counts as one, so no second is appended.
  EXPECT_EQ(ExportFBXSkeleton(folder.File("many.FBX").c_str(), &walk.md(), &count, 1), 0);
  const ExportProgress finished = ProgressBySecondName();
  EXPECT_EQ(finished.stage, 4);
  EXPECT_EQ(finished.fraction, 1.0f);
  EXPECT_EQ(Progress().stage, 0);  // the finish is reported once
  ASSERT_TRUE(folder.Exists("one.fbx"));
  ASSERT_TRUE(folder.Exists("many.FBX"));
  EXPECT_FALSE(folder.Exists("many.FBX.fbx"));
  // Both calls used writer 1, whose text can be compared once the times are taken out.
  EXPECT_EQ(WithoutTimes(ReadFile(folder.File("one.fbx"))),
            WithoutTimes(ReadFile(folder.File("many.FBX"))));
}

TEST(SkeletonFbxExports, UnicodePathsAreKept) {
  WalkOptions options;
  options.frames = 3;
  WalkTake walk(options);
  const TempFolder folder;
  // Hex escapes spell the UTF-8 bytes, so the name does not depend on the encoding the source is
  // compiled with.
  const std::string name = "Aufnahme_\xc3\xbc\xe5\x8a\xa8\xe4\xbd\x9c.fbx";  // ü, two CJK
  int count = 1;
  ASSERT_EQ(ExportFBXSkeleton(folder.File(name).c_str(), &walk.md(), &count, 0), 0);
  testing::FbxReadBack file;
  EXPECT_TRUE(file.Load(folder.File(name))) << file.error();
}

TEST(SkeletonFbxExports, UnusableArgumentsAndUnwritableFilesFailWithALine) {
  WalkOptions options;
  options.frames = 3;
  WalkTake walk(options);
  const TempFolder folder;
  int count = 1;
  const struct {
    const char* name;
    std::function<int()> call;
    // Only the start of the printed text is compared, because in the last case a reason follows
    // the colon.
    const char* line;
  } cases[] = {
      {"null path", [&] { return ExportFBXSkeleton(nullptr, &walk.md(), &count, 0); },
       "Error(ExportFBXSkeleton): path is null\n"},
      {"null count",
       [&] { return ExportFBXSkeleton(folder.File("a").c_str(), &walk.md(), nullptr, 0); },
       "Error(ExportFBXSkeleton): person count is null\n"},
      {"null persons",
       [&] { return ExportFBXSkeleton(folder.File("a").c_str(), nullptr, &count, 0); },
       "Error(ExportFBXSkeleton): persons are null\n"},
      {"ExportFBX, null record",
       [&] {
         // ExportFBX has no result, so the 15 below only satisfies the shared check; the printed
         // line and stage 3 prove the failure.
         ExportFBX(folder.File("a").c_str(), nullptr, 0);
         return 15;
       },
       "Error(ExportFBX): persons are null\n"},
      {"ExportFBX, missing folder",
       [&] {
         ExportFBX(folder.File("missing/a").c_str(), &walk.md(), 0);
         return 15;
       },
       "Error(ExportFBX): the file could not be written: "},
  };
  for (const auto& c : cases) {
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(c.call(), 15) << c.name;
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind(c.line, 0), 0u) << c.name << ": " << out;
    // The first line break is also the last character, so exactly one line was printed. Empty
    // output would pass here but fails the check above.
    EXPECT_EQ(out.find('\n'), out.size() - 1) << c.name;
    EXPECT_EQ(Progress().stage, 3) << c.name;
    EXPECT_FALSE(folder.Exists("a.fbx")) << c.name;
  }
  // No persons at all is a scene without persons.
  count = 0;
  // The null persons refused above are accepted when the count is 0. The finish also replaces the
  // stage 3 left by the last failed case.
  EXPECT_EQ(ExportFBXSkeleton(folder.File("none").c_str(), nullptr, &count, 0), 0);
  EXPECT_EQ(Progress().stage, 4);
}

// Files for tests/readers/fbx_skeleton_readers.sh, written into the folder
// that KINOSDK_READER_SAMPLES names: NAME_binary.fbx and NAME_ascii.fbx, with
// NAME.joints beside them: a line "frames N", then one line per joint and
// checked frame: the frame of the file's time line, the joint's name and
// where the take puts it, in centimetres in the file's axes.
void WriteJoints(const std::string& path, const MotionData& md, int step) {
  std::ofstream out(path);
  out << "frames " << md.frameCount << '\n';
  // The order right, left must match that of pose.hands, as one index serves both.
  const HandNameTable hands[2] = {DefaultHandJointNames(HandSide::Right),
                                  DefaultHandJointNames(HandSide::Left)};
  // The default of six digits would cut 123.45678 to 123.457; nine keep it whole.
  out.precision(9);
  for (int i = 0; i < md.frameCount; i += step) {
    const testing::TakePose pose = testing::TakePoseOf(md, i);
    const auto line = [&](std::string_view name, const Vec3& metres) {
      const double m[3] = {metres.x, metres.y, metres.z};
      const Vec3 p = testing::InFileAxes(m);
      // Frame 0 of the file is the rest pose, so take frame i is written as i + 1: a step of 7
      // lists frames 1, 8, 15 and so on.
      out << i + 1 << ' ' << name << ' ' << p.x << ' ' << p.y << ' ' << p.z << '\n';
    };
    for (int j = 0; j < kBodyJointCount; ++j) line(kBodyJointNames[j], pose.body[j]);
    for (int side = 0; side < 2; ++side) {
      // Starts at 1 because slot 0 of a hand is the wrist, which the body joints already list.
      for (int k = 1; k < kHandJointCount; ++k) line(hands[side][k], pose.hands[side][k]);
    }
  }
}

void WriteSample(const std::string& folder, const std::string& name, MotionData& md, int step) {
  int count = 1;
  for (const int writer : {0, 1}) {
    const std::string path = folder + "/" + name + (writer == 0 ? "_binary" : "_ascii") + ".fbx";
    // This ASSERT leaves only the helper: the .joints file is then not written, and the caller
    // goes on.
    ASSERT_EQ(ExportFBXSkeleton(path.c_str(), &md, &count, writer), 0) << path;
  }
  WriteJoints(folder + "/" + name + ".joints", md, step);
}

TEST(ReaderSamples, WriteForOutsideReaders) {
  const char* folder = std::getenv("KINOSDK_READER_SAMPLES");
  if (folder == nullptr) GTEST_SKIP() << "KINOSDK_READER_SAMPLES is not set";
  WalkTake walk;
  WriteSample(folder, "walk", walk.md(), 1);
  const std::string capturePath = testdata::RealCapturePath();
  // The walk is already written at this point, so the test ends as passed instead of skipped.
  if (capturePath.empty()) {
    std::cout << "real capture not installed: only the synthetic walk is written\n";
    return;
  }
  MotionData capture{};
  ASSERT_TRUE(testdata::LoadCapture(capturePath, capture));
  // A failed ASSERT inside WriteSample returns to this test, so the capture is still freed.
  WriteSample(folder, "capture", capture, 7);
  FreeMotionData(&capture);
}

}  // namespace
}  // namespace KSVodoRoviv
