// The skeleton FBX export out of memory: every allocation may fail, and the
// export then fails as a whole. Kept apart from the other tests, which need
// no replacement of operator new.

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <new>
#include <string>

#include "export/fbx/skeleton_fbx_export.h"
#include "export/temp_folder.h"
#include "export/walk_take.h"
#include "export_fbx/fbx_read_back.h"
#include "kinovar/kinovar.h"
#include "support/allocation_control.h"

namespace KSVodoRoviv {
namespace {

using testing::ReadFile;
using testing::TempFolder;
using testing::WalkOptions;
using testing::WalkTake;
using testing::WithoutTimes;
using testing::WriteFile;

// Allocations of an export fail one at a time, in turn: the export either
// finishes, or fails with stage 3 and leaves the file that was there before
// as it was; either way the kind is free for the next export.
TEST(SkeletonFbxAllocation, RunningOutOfMemoryAnywhereLosesNoFile) {
  WalkOptions options;
  options.frames = 2;
  const WalkTake walk(options);
  TempFolder folder;
  const std::string path = folder.File("kept.fbx");
  const std::string before = "a take saved earlier";
  SkeletonFbxExportState state;
  // The whole files, one in each form, of an export that nothing disturbs:
  // the binary one by its size, the ASCII one by its text (times aside).
  std::uintmax_t wholeBinarySize = 0;
  std::string wholeAsciiText;
  for (const int writer : {0, 1}) {
    const std::string whole = folder.File("whole" + std::to_string(writer) + ".fbx");
    testing::CountAllocationsOnThisThread(writer == 0);
    ASSERT_EQ(WriteSkeletonFbx(whole, {&walk.md(), 1}, writer, state), kSkeletonFbxFinished);
    testing::CountAllocationsOnThisThread(false);
    if (writer == 0) wholeBinarySize = std::filesystem::file_size(whole);
    if (writer == 1) wholeAsciiText = WithoutTimes(ReadFile(whole));
  }
  // Every allocation near the start and the end, and every 97th between.
  const long total = testing::AllocationCount();
  int failed = 0;
  for (long n = 0; n < total; n += (n < 64 || n > total - 64) ? 1 : 97) {
    WriteFile(path, before);
    testing::ArmAllocationFailures(n, 1);
    int code = -1;
    try {
      code = WriteSkeletonFbx(path, {&walk.md(), 1}, n % 2, state);
    } catch (const std::bad_alloc&) {
    }
    testing::DisarmAllocationFailures();
    ASSERT_FALSE(state.run.Running()) << "allocation " << n;
    if (code == kSkeletonFbxFinished) {
      // A failure the export could absorb: the file is whole all the same.
      EXPECT_EQ(state.run.Report().stage, 4) << "allocation " << n;
      if (n % 2 == 0) {
        ASSERT_EQ(std::filesystem::file_size(path), wholeBinarySize) << "allocation " << n;
      } else {
        ASSERT_EQ(WithoutTimes(ReadFile(path)), wholeAsciiText) << "allocation " << n;
      }
      continue;
    }
    ++failed;
    EXPECT_TRUE(code == -1 || code == kSkeletonFbxNoSession || code == kSkeletonFbxNotWritten)
        << "allocation " << n << ": code " << code;
    EXPECT_EQ(state.run.Report().stage, 3) << "allocation " << n;
    ASSERT_EQ(ReadFile(path), before) << "allocation " << n;
  }
  EXPECT_GT(failed, 100);
  const auto files = std::distance(std::filesystem::directory_iterator(folder.File("")),
                                   std::filesystem::directory_iterator());
  EXPECT_EQ(files, 3);  // no half-written file is left beside them
  ASSERT_EQ(WriteSkeletonFbx(path, {&walk.md(), 1}, 0, state), kSkeletonFbxFinished);
}

#ifndef _WIN32
// (A Windows DLL allocates with its own runtime, out of reach of the test's
// replacement of operator new.)
TEST(SkeletonFbxAllocation, RunningOutOfMemoryInTheExportIsALineAndAFailedExport) {
  WalkOptions options;
  options.frames = 3;
  WalkTake walk(options);
  const TempFolder folder;
  int count = 1;
  ::testing::internal::CaptureStdout();
  testing::ArmAllocationFailures(2000, 1);  // while the nodes are built
  const int code = ExportFBXSkeleton(folder.File("a").c_str(), &walk.md(), &count, 0);
  testing::DisarmAllocationFailures();
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(code, 15);
  EXPECT_EQ(out, "Error(ExportFBXSkeleton): out of memory\n");
  ExportProgress progress{};
  GetExportProgressFBX(&progress);
  EXPECT_EQ(progress.stage, 3);
  EXPECT_FALSE(folder.Exists("a.fbx"));
  EXPECT_EQ(ExportFBXSkeleton(folder.File("a").c_str(), &walk.md(), &count, 0), 0);
}
#endif

}  // namespace
}  // namespace KSVodoRoviv
