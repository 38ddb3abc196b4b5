// Every call that reads or writes a file, given a path it must not use: a
// folder or a FIFO under the file's name, or a file name that is empty or
// names a folder ("." or ".."). Each
// refuses at once with one line and touches nothing. A link to a file is a
// path it must use: the writers write through it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "export/temp_folder.h"
#include "export/walk_take.h"
#include "kinovar/kinovar.h"

#if !defined(_WIN32)
#include <sys/stat.h>

#include "support/fifo.h"
#endif

namespace KSVodoRoviv {
namespace {

namespace fs = std::filesystem;

using testing::TempFolder;
using testing::WalkTake;

// One exported call that opens a file, given the path without its extension.
struct FileCall {
  // Printed in the expected refusal and matched against the list of writers, so it must be the
  // exact name of the export.
  const char* name;
  const char* extension;  // what the call appends
  std::function<void(const char* path)> run;
};

// Builds the table that the tests loop over. The lambdas hold md by reference, so the take must
// outlive the returned vector, and the readers in the table are handed that same record as their
// destination.
std::vector<FileCall> FileCalls(MotionData& md) {
  // Static, so that the buffers outlast this function and the lambdas can use them without
  // capturing them. The calls share them as scratch space and no test looks at their values.
  static double body[23][3], hand[20][3];
  static char* stackNames;
  static char* modelNames;
  static uint32_t u32;
  static int i32;
  return {
      {"SaveMD", ".md", [&md](const char* p) { SaveMD(md, p); }},
      {"SaveMDMult", ".mdm", [&md](const char* p) { SaveMDMult(&md, p, 1); }},
      {"LoadMD", ".md", [&md](const char* p) { LoadMD(p, &md); }},
      {"GetLoadMDCount", ".mdm", [](const char* p) { GetLoadMDCount(p, &u32); }},
      {"LoadMDMult", ".mdm", [&md](const char* p) { LoadMDMult(p, &md); }},
      {"WriteMDFileHead", ".md",
       [](const char* p) {
         WriteMDFileHead(p, &body[0][0], &hand[0][0], &hand[0][0], 60, 1, 0, 0, 0);
       }},
      {"WriteMDFileHeadMult", ".mdm",
       [&md](const char* p) { WriteMDFileHeadMult(p, &md, 60, 1, 0, 0, 0, 1); }},
      {"ExportCSV", ".csv",
       [&md](const char* p) {
         int parts[4] = {1, 1, 1, 1}, quantities[5] = {1, 1, 1, 1, 1};
         ExportCSV(p, md, parts, quantities);
       }},
      {"ExportCSVTitle", ".csv", [&md](const char* p) { ExportCSVTitle(p, md); }},
      {"ExportBVH", ".bvh", [&md](const char* p) { ExportBVH(p, md, 0, 3); }},
      {"ExportFBX", ".fbx", [&md](const char* p) { ExportFBX(p, &md, 0); }},
      {"ExportFBXSkeleton", ".fbx",
       [&md](const char* p) {
         int one = 1;
         ExportFBXSkeleton(p, &md, &one, 0);
       }},
      {"ExportFBXSkin", ".fbx",
       [&md](const char* p) {
         // The path under test is the output, and "model" only fills the model argument. The tests
         // expect exactly one line, about the output, so a complaint about the model as well would
         // fail them.
         int one = 1;
         ExportFBXSkin(p, &md, "model", &one, 0);
       }},
      {"ExportFBXWithBS", ".fbx", [&md](const char* p) { ExportFBXWithBS("model", &md, p); }},
      {"GetMotionInfoFBX", ".fbx",
       [](const char* p) {
         GetMotionInfoFBX(p, &stackNames, &u32, &i32, &modelNames, &u32, &u32);
       }},
      {"GetModelCountFBX", ".fbx", [](const char* p) { GetModelCountFBX(&i32, p); }},
      {"LoadWriteMotionSettingsJsonWithBS", ".json",
       [](const char* p) { LoadWriteMotionSettingsJsonWithBS(p); }},
  };
}

// Keeps only text that ends in a newline: "a\nb\n" gives a and b, while "a\nb" gives just a. A
// refusal printed without its newline therefore does not match the expected line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// The iteration order is unspecified, so the result is compared only with an empty list or a
// single name.
std::vector<std::string> FolderContent(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

std::string Error(const FileCall& call, const std::string& reason) {
  return std::string("Error(") + call.name + "): " + reason;
}

TEST(HostilePaths, AFolderUnderTheFileNameIsRefused) {
  WalkTake walk;
  MotionData& md = walk.md();
  // LoadMD and LoadMDMult receive this record as their destination, and a refused load must not
  // reset it.
  const std::int32_t frames = md.frameCount;
  for (const FileCall& call : FileCalls(md)) {
    SCOPED_TRACE(call.name);
    const TempFolder folder;
    // The call is given "x" and appends its extension itself, so for SaveMD the folder standing in
    // the way is "x.md".
    const std::string taken = folder.File(std::string("x") + call.extension);
    fs::create_directory(taken);
    ::testing::internal::CaptureStdout();
    call.run(folder.File("x").c_str());
    EXPECT_EQ(Lines(::testing::internal::GetCapturedStdout()),
              std::vector<std::string>{Error(call, "\"" + taken + "\" is a folder, not a file")});
    EXPECT_TRUE(fs::is_directory(taken));
    // The folder must still be the only entry, which also rules out a temporary file left beside
    // it.
    EXPECT_EQ(FolderContent(fs::path(taken).parent_path()),
              std::vector<std::string>{fs::path(taken).filename().string()});
    EXPECT_EQ(md.frameCount, frames);  // readers leave the record as it was
  }
  // WriteMDFileHead and WriteMDFileHeadMult start a file that stays open for appending. Closing it
  // here keeps such a file from reaching the next test.
  CloseMDFile();
}

TEST(HostilePaths, AnEmptyFileNameIsRefused) {
  WalkTake walk;
  MotionData& md = walk.md();
  const TempFolder folder;
  const fs::path home = fs::current_path();
  // Relative paths such as "." and the empty one now resolve inside the empty temporary folder,
  // where a stray file shows up in the content check.
  fs::current_path(folder.File(""));
  for (const FileCall& call : FileCalls(md)) {
    SCOPED_TRACE(call.name);
    const std::string inFolder = folder.File("");  // "dir/"
    // path is what the call receives and named is what its refusal must quote, extension included:
    // for SaveMD "." is quoted as "..md" and ".." as "...md".
    struct Given {
      std::string path, named;
    };
    // "." and ".." name a folder: with the extension they are no file's name either.
    std::vector<Given> given = {{inFolder, inFolder + call.extension},
                                {".", std::string(".") + call.extension},
                                {"..", std::string("..") + call.extension},
                                {inFolder + "..", inFolder + ".." + call.extension}};
    // A blank settings path has a line of its own.
    if (std::string(call.name) != "LoadWriteMotionSettingsJsonWithBS") {
      given.push_back({"", call.extension});
    }
    for (const Given& g : given) {
      ::testing::internal::CaptureStdout();
      call.run(g.path.c_str());
      EXPECT_EQ(
          Lines(::testing::internal::GetCapturedStdout()),
          std::vector<std::string>{Error(call, "the path \"" + g.named + "\" has no file name")})
          << "given \"" << g.path << "\"";
    }
    // The folder is shared by all the calls and has to be empty after each one, so the trace names
    // the first call that leaves something behind.
    EXPECT_TRUE(FolderContent(folder.File("")).empty());
  }
  // The working directory belongs to the whole process and would otherwise carry over into later
  // tests.
  fs::current_path(home);
  CloseMDFile();
}

TEST(HostilePaths, EmptyModelNamesOfTheModelExportAreRefused) {
  WalkTake walk;
  const TempFolder folder;
  const fs::path home = fs::current_path();
  fs::current_path(folder.File(""));
  // A list of nothing but separators must end like an empty one: person 0 has an empty model name,
  // which becomes ".fbx" once the extension is added.
  for (const char* models : {"", ";;;;"}) {
    SCOPED_TRACE(models);
    int one = 1;
    ::testing::internal::CaptureStdout();
    EXPECT_NE(ExportFBXSkin(folder.File("out").c_str(), &walk.md(), models, &one, 0), 0);
    EXPECT_EQ(Lines(::testing::internal::GetCapturedStdout()),
              std::vector<std::string>{
                  "Error(ExportFBXSkin): model of person 0: the path \".fbx\" has no file name"});
    ExportProgress progress{};
    GetExportProgressFBXSkin(&progress);
    EXPECT_EQ(progress.stage, 3);
  }
  EXPECT_TRUE(FolderContent(folder.File("")).empty());
  fs::current_path(home);
}

// A file of the target's name is replaced, on Windows too, where a rename
// does not replace by itself. Files written beside their target and renamed
// over it are written beside the file a link names, so the link stays and
// that file gets the content.
TEST(HostilePaths, WritersReplaceAFileAndWriteThroughALinkToOne) {
  WalkTake walk;
  // Chosen by name because the table also holds readers and the exports that need a model file. A
  // writer added to the table is covered here only once it is listed too.
  const std::vector<std::string> writers = {
      "SaveMD",         "SaveMDMult", "WriteMDFileHead", "WriteMDFileHeadMult", "ExportCSV",
      "ExportCSVTitle", "ExportBVH",  "ExportFBX",       "ExportFBXSkeleton"};
  for (const FileCall& call : FileCalls(walk.md())) {
    if (std::find(writers.begin(), writers.end(), call.name) == writers.end()) continue;
    SCOPED_TRACE(call.name);
    const TempFolder folder;
    const std::string name = std::string("take") + call.extension;
    const std::string file = folder.File("store/" + name);
    fs::create_directory(folder.File("store"));
    // These 21 bytes are far below the 100 checked after the call, so a larger file proves that
    // the old content was replaced.
    testing::WriteFile(file, "the take of yesterday");
    call.run(folder.File("store/take").c_str());
    // Has to come before the size is read: the calls that write a file head leave the file open,
    // and its bytes may still be buffered.
    CloseMDFile();
    EXPECT_GT(fs::file_size(file), 100u);
    EXPECT_EQ(FolderContent(folder.File("store")), std::vector<std::string>{name});
#if !defined(_WIN32)
    const std::string link = folder.File(std::string("latest") + call.extension);
    // Puts the short text back, since the first run already left a large file that would satisfy
    // the size check by itself.
    testing::WriteFile(file, "the take of yesterday");
    // A relative target is resolved from the link's own folder, so it starts with "store/". Link
    // and file lie in different folders, which shows whether a writer worked beside the file or
    // beside the link.
    fs::create_symlink("store/" + name, link);
    call.run(folder.File("latest").c_str());
    CloseMDFile();
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_GT(fs::file_size(file), 100u);
    EXPECT_EQ(FolderContent(folder.File("store")), std::vector<std::string>{name});
#endif
  }
}

#if !defined(_WIN32)
TEST(HostilePaths, AFifoUnderTheFileNameIsRefusedWithoutBlocking) {
  WalkTake walk;
  MotionData& md = walk.md();
  for (const FileCall& call : FileCalls(md)) {
    SCOPED_TRACE(call.name);
    const TempFolder folder;
    const std::string fifo = folder.File(std::string("x") + call.extension);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ::testing::internal::CaptureStdout();
    const std::string given = folder.File("x");
    // Opening a FIFO for reading or writing normally waits for the other end, so a call that opens
    // before checking the file type would hang here.
    const bool atOnce = testing::ReturnsAtOnce([&] { call.run(given.c_str()); }, fifo);
    // Ends the capture before the assertion below can return from the test, so stdout is restored
    // on a failure too.
    const std::string output = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(atOnce) << "blocked on the FIFO";
    EXPECT_EQ(Lines(output),
              std::vector<std::string>{Error(call, "\"" + fifo + "\" is not a regular file")});
    struct stat status {};
    // Still being a FIFO shows that the call did not rename a new file over it.
    EXPECT_TRUE(stat(fifo.c_str(), &status) == 0 && S_ISFIFO(status.st_mode));
  }
  CloseMDFile();
}
#endif

}  // namespace
}  // namespace KSVodoRoviv
