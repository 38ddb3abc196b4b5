// The skeleton FBX export out of memory: every allocation may fail, and the
// export then fails as a whole. Kept apart from the other tests, which need
// no replacement of operator new.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <string_view>

#include "export/fbx/skeleton_fbx_export.h"
#include "export/temp_folder.h"
#include "export/walk_take.h"
#include "kinovar/kinovar.h"
#include "support/allocation_control.h"

namespace KSVodoRoviv {
namespace {

using testing::TempFolder;
using testing::WalkOptions;
using testing::WalkTake;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// An ASCII file without the lines that tell when it was written.
std::string WithoutTimes(const std::string& text) {
  static constexpr std::string_view kTimeWords[] = {"Creation", "Year",   "Month",  "Day",
                                                    "Hour",     "Minute", "Second", "Millisecond"};
  std::string kept;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size() - 1) + 1;
    const std::string_view line(text.data() + start, end - start);
    bool time = false;
    for (const std::string_view word : kTimeWords) time = time || line.find(word) != line.npos;
    if (!time) kept += line;
    start = end;
  }
  return kept;
}

int Export(const std::string& path, std::span<const MotionData> persons, int writer,
           SkeletonFbxExportState& state) {
  return WriteSkeletonFbx(path, persons, writer, state);
}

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
    ASSERT_EQ(Export(whole, {&walk.md(), 1}, writer, state), kSkeletonFbxFinished);
    testing::CountAllocationsOnThisThread(false);
    if (writer == 0) wholeBinarySize = std::filesystem::file_size(whole);
    if (writer == 1) wholeAsciiText = WithoutTimes(ReadText(whole));
  }
  // Every allocation near the start and the end, and every 97th between.
  const long total = testing::AllocationCount();
  int failed = 0;
  for (long n = 0; n < total; n += (n < 64 || n > total - 64) ? 1 : 97) {
    std::ofstream(path, std::ios::binary) << before;
    testing::ArmAllocationFailures(n, 1);
    int code = -1;
    try {
      code = Export(path, {&walk.md(), 1}, n % 2, state);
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
        ASSERT_EQ(WithoutTimes(ReadText(path)), wholeAsciiText) << "allocation " << n;
      }
      continue;
    }
    ++failed;
    EXPECT_TRUE(code == -1 || code == kSkeletonFbxNoSession || code == kSkeletonFbxNotWritten)
        << "allocation " << n << ": code " << code;
    EXPECT_EQ(state.run.Report().stage, 3) << "allocation " << n;
    ASSERT_EQ(ReadText(path), before) << "allocation " << n;
  }
  EXPECT_GT(failed, 100);
  const auto files = std::distance(std::filesystem::directory_iterator(folder.File("")),
                                   std::filesystem::directory_iterator());
  EXPECT_EQ(files, 3);  // no half-written file is left beside them
  ASSERT_EQ(Export(path, {&walk.md(), 1}, 0, state), kSkeletonFbxFinished);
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
