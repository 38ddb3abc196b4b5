// Recordings named in Chinese, through the shared library. StartRecord takes
// its path in the system's code page (source type 0) or in UTF-8 (source type
// 1); on Windows these tests run where the ANSI code page is 936, so the first
// form is given GBK bytes there. The folder is looked at through the
// wide-character functions, so a file written under a garbled name cannot pass.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "api_fixtures.h"
#include "doc_client/kraw_reader.h"
#include "tessaline/tessaline.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

namespace fs = std::filesystem;

constexpr int32_t kIndex = 12;
constexpr uint32_t kFrames = 30;

// Narrow literals here are UTF-8, the compiler's execution character set.
fs::path PathOf(const std::string& utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// 录制 (recording) in the system's code page, and the takes in it: 走路
// (walking) and 命運 (fate) named in the system's code page, 跑步 (running)
// in UTF-8. The last byte of 運 in code page 936 is the byte of a backslash.
#if defined(_WIN32)
const std::string kFolder = "\xC2\xBC\xD6\xC6", kWalk = "\xD7\xDF\xC2\xB7",
                  kFate = "\xC3\xFC\xDF\x5C", kRun = "\xC5\xDC\xB2\xBD";
#else
const std::string kFolder = "录制", kWalk = "走路", kFate = "命運", kRun = "跑步";
#endif

struct NamedRecording {
  int32_t sourceType;
  std::string given;         // as StartRecord takes it
  std::string inSystemPage;  // as the narrow file functions name it
  std::string utf8Name;
};

TEST(TessalineChinesePaths, RecordingsAreWrittenUnderTheGivenNames) {
#if defined(_WIN32)
  ASSERT_EQ(GetACP(), 936u) << "run this test in a Chinese locale";
#endif
  // The temporary folder's own path is plain ASCII, the same in every form.
  const fs::path root = fs::temp_directory_path() / "tessaline_chinese_paths";
  const fs::path folder = root / PathOf("录制");
  fs::remove_all(root);
  ASSERT_TRUE(fs::create_directories(folder));
  const std::string base = root.string() + "/";
  const NamedRecording recordings[] = {
      {0, kFolder + "/" + kWalk, kFolder + "/" + kWalk, "走路"},
      {0, kFolder + "/" + kFate, kFolder + "/" + kFate, "命運"},
      {1, "录制/跑步", kFolder + "/" + kRun, "跑步"},
  };

  const TposeInput tpose;
  ASSERT_TRUE(Initial(2, tpose.body, tpose.right, tpose.left, kIndex));
  for (const NamedRecording& recording : recordings) {
    SCOPED_TRACE(recording.utf8Name);
    ASSERT_TRUE(StartRecord(recording.sourceType, (base + recording.given).c_str(), kIndex));
    for (uint32_t i = 1; i <= kFrames; ++i) InputMocapData(MakeFrame(i).get(), kIndex);
    EndRecord(kIndex);
    EXPECT_TRUE(fs::exists(folder / PathOf(recording.utf8Name + ".kraw")));
    const auto file = doc_client::ReadKraw(base + recording.inSystemPage + ".kraw");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->frames.size(), kFrames);
  }
  CloseAll();

  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    names.insert(Utf8(entry.path().filename()));
  }
  EXPECT_EQ(names, (std::set<std::string>{"走路.kraw", "命運.kraw", "跑步.kraw"}));
  fs::remove_all(root);
}

}  // namespace
