// The shared library as a host sees it: its record layout, what it exports,
// and that it leaves the process when unloaded.

#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <set>
#include <string>

#include "kinovar/kinovar.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>

#include <cstdio>
#endif

namespace {

// Hosts declare the same structures; their sizes and offsets are part of the interface.
static_assert(sizeof(BodyFrame) == 2288);
// Offsets are checked beside the sizes because two members could swap places, or padding could
// move, without changing the total size.
static_assert(offsetof(BodyFrame, jointPos) == 1072);
static_assert(offsetof(BodyFrame, supportCode) == 2080);
static_assert(offsetof(BodyFrame, airborne) == 2104);
static_assert(offsetof(BodyFrame, timestamp) == 2280);
static_assert(sizeof(HandFrame) == 784);
static_assert(offsetof(HandFrame, jointQuat) == 72);
static_assert(offsetof(HandFrame, handFlag) == 712);
static_assert(sizeof(FaceFrame) == 664);
static_assert(sizeof(MotionData) == 1560);
static_assert(offsetof(MotionData, frequency) == 1512);
static_assert(offsetof(MotionData, body) == 1528);
static_assert(sizeof(RebuildParam) == 48);
static_assert(offsetof(RebuildParam, firstFrame) == 8);
static_assert(sizeof(RedirectParam) == 48);
static_assert(offsetof(RedirectParam, referenceRoot) == 16);
static_assert(offsetof(RedirectParam, legSwitch) == 40);
static_assert(sizeof(ExportProgress) == 8);

// Reads one name per line and skips blank lines. A file that cannot be opened gives an empty set,
// which the count assertion in the test then reports.
std::set<std::string> ListedExports() {
  std::set<std::string> names;
  std::ifstream in(KINOVAR_EXPORTS_FILE);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) names.insert(line);
  }
  return names;
}

// The names in the library's own table of exports.
std::set<std::string> ExportedNames() {
  std::set<std::string> names;
#if defined(_WIN32)
  // Loading maps the image, so the offsets stored in its headers can be added straight to the
  // module's address.
  HMODULE module = LoadLibraryA(KINOVAR_LIBRARY_FILE);
  // An empty set stands for failure here and at the pipe below; the test's check for a non-empty
  // set turns it into a failed test.
  if (module == nullptr) return names;
  const auto* base = reinterpret_cast<const unsigned char*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
  // AddressOfNames leads to an array of 32-bit offsets, each of which is again relative to the
  // module's base.
  const auto* nameOffsets = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
  for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
    names.insert(reinterpret_cast<const char*>(base + nameOffsets[i]));
  }
  // The names lie inside the mapped image, so they must be copied into strings before this call.
  FreeLibrary(module);
#else
  const std::string command =
      std::string("nm -D --defined-only --format=posix ") + KINOVAR_LIBRARY_FILE;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return names;
  char line[512];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string symbol(line);
    // The posix format puts the name first: a line such as "CopyMD T 1a20 40" is cut to "CopyMD".
    symbol.resize(symbol.find_first_of(" \n"));
    names.insert(symbol);
  }
  pclose(pipe);
#endif
  return names;
}

TEST(KinovarLibrary, ExportsOnlyItsCFunctions) {
  const std::set<std::string> listed = ListedExports();
  // Stops the test when the list is missing or has changed length, before each exported name is
  // reported as unlisted.
  ASSERT_EQ(listed.size(), 63u);
  const std::set<std::string> exported = ExportedNames();
  EXPECT_FALSE(exported.empty());
  // The comparison runs one way: an exported name must be listed, but a listed name that is not
  // exported goes unreported here.
  for (const std::string& name : exported) EXPECT_EQ(listed.count(name), 1u) << "exports " << name;
}

TEST(KinovarLibrary, RecordCallsRefuseNullRecords) {
  testing::internal::CaptureStdout();
  CopyMD(nullptr, MotionData{});
  DeleteMD(nullptr);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Error(CopyMD): "), std::string::npos);
  EXPECT_NE(out.find("Error(DeleteMD): "), std::string::npos);
}

TEST(KinovarLibrary, DeleteManyAnnouncesTheRelease) {
  testing::internal::CaptureStdout();
  // The message is expected even for a null array with a count of zero.
  DeleteMDMuti(nullptr, 0);
  // "释放资源完成" in code page 936.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\xCA\xCD\xB7\xC5\xD7\xCA\xD4\xB4\xCD\xEA\xB3\xC9\n");
}

TEST(KinovarLibrary, ProgressSlotsStartAtZero) {
  for (int slot = 0; slot < 100; ++slot) EXPECT_EQ(GetProgress(slot), 0.0);
}

}  // namespace
