// Exports of the model FBX writer, its progress and cancellation, and its settings file.

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "export/fbx/fbx_model_export_state.h"
#include "export/fbx/model_fbx_export.h"
#include "kinovar/export_arguments.h"
#include "kinovar/export_guard.h"
#include "kinovar/kinovar.h"
#include "kinovar/library_state.h"
#include "platform/console.h"
#include "platform/paths.h"

using namespace KSVodoRoviv;

namespace {

// A path that itself contains this character cannot be given in a list, as it would be cut in two.
constexpr char kModelSeparator = ';';

// The ';'-separated model list, one path per person in order, each with
// ".fbx" where it lacks it.
std::vector<std::string> SplitModelList(const std::string& list) {
  // The result has at least one entry. "a;b.fbx" gives "a.fbx" and "b.fbx"; a trailing ';' adds a
  // last entry built from empty text, and empty entries are kept so that later paths stay matched
  // to their persons.
  std::vector<std::string> paths;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = list.find(kModelSeparator, start);
    // For the last path end is npos, and end - start is then a huge length that substr cuts to the
    // end of the string.
    paths.push_back(WithExtension(list.substr(start, end - start), kFbxExtension));
    if (end == std::string::npos) return paths;
    start = end + 1;
  }
}

// A call whose arguments cannot be used ends as a failed export.
int Refuse(FbxModelExportState& state, std::string_view exportName, std::string_view reason) {
  return RefuseFbxCall(state.run, exportName, reason, /*report=*/true, kModelFbxBusy,
                       kModelFbxNotWritten);
}

// Why the output path or the model path of one of the persons may not be
// used, or "" when they may. Models past the persons are never opened.
std::string PathsRefusal(const std::string& fbxOutPath, const std::vector<std::string>& modelPaths,
                         std::size_t personCount) {
  // The output path is judged first; if it is refused, the loop condition is false at once and no
  // model path is looked at.
  std::string refusal = FbxPathRefusal(fbxOutPath);
  // The smaller of the two counts bounds the loop: 1 person with 3 models checks only model 0, and
  // 3 persons with 2 models checks models 0 and 1. Too few models is not refused here.
  for (std::size_t i = 0; refusal.empty() && i < std::min(personCount, modelPaths.size()); ++i) {
    refusal = FbxPathRefusal(modelPaths[i]);
    // Person numbers in the message start at 0, like the index into the list.
    if (!refusal.empty()) refusal = "model of person " + std::to_string(i) + ": " + refusal;
  }
  return refusal;
}

// Both exports end here. The callers have ruled out a null outPath and have already put the
// extension on the model paths; the output path gets its own below.
int RunModelExport(const char* exportName, const char* outPath, const MotionData* persons,
                   const std::vector<std::string>& modelPaths, int count, int writerFormat) {
  FbxModelExportState& state = Library().fbxModelExport;
  // A negative count becomes 0 before the cast. Cast directly, -1 would turn into the largest
  // size_t and the span over persons would run far past the records.
  const std::size_t personCount = static_cast<std::size_t>(std::max(0, count));
  const std::string fbxOutPath = FbxFilePath(outPath);
  const std::string refusal = PathsRefusal(fbxOutPath, modelPaths, personCount);
  if (!refusal.empty()) return Refuse(state, exportName, refusal);
  std::string reason;
  const int code = WriteMotionToModelFbx(fbxOutPath, std::span(persons, personCount), modelPaths,
                                         writerFormat, state, &reason);
  // Finished, busy and cancelled are not errors worth a line. Every other code prints the reason
  // the writer left.
  if (code != kModelFbxFinished && code != kModelFbxBusy && code != kModelFbxCancelled) {
    platform::PrintError(exportName, reason);
  }
  return code;
}

}  // namespace

extern "C" {

KINOVAR_API int ExportFBXSkin(const char* outPath, MotionData* persons, const char* modelPaths,
                              int* count, int writerFormat) {
  constexpr const char* kName = "ExportFBXSkin";
  FbxModelExportState& state = Library().fbxModelExport;
  return GuardedCall(kName, static_cast<int>(kModelFbxNotWritten), [&] {
    if (outPath == nullptr) return Refuse(state, kName, "output path is null");
    // This test must come before the next two, which read through the pointer.
    if (count == nullptr) return Refuse(state, kName, "person count is null");
    // Null records are accepted when the count is zero or negative, because the span built from
    // them is then empty.
    if (persons == nullptr && *count > 0) return Refuse(state, kName, "persons are null");
    if (modelPaths == nullptr && *count > 0) return Refuse(state, kName, "model list is null");
    // A null list yields no entries, unlike an empty string, which SplitModelList turns into one.
    const std::vector<std::string> models =
        modelPaths != nullptr ? SplitModelList(platform::Utf8ToFbxPath(modelPaths))
                              : std::vector<std::string>{};
    return RunModelExport(kName, outPath, persons, models, *count, writerFormat);
  });
}

KINOVAR_API bool ExportFBXWithBS(const char* modelPath, MotionData* md, const char* outPath) {
  constexpr const char* kName = "ExportFBXWithBS";
  FbxModelExportState& state = Library().fbxModelExport;
  return GuardedCall(kName, false, [&] {
    constexpr int kOnePerson = 1;
    // Index 0 is the binary entry of kWriters.
    constexpr int kBinaryWriter = 0;
    if (modelPath == nullptr || md == nullptr || outPath == nullptr) {
      Refuse(state, kName, "a path or the record is null");
      return false;
    }
    // The path becomes the single entry directly, without SplitModelList, so a ';' in it is kept
    // as part of the name.
    const std::vector<std::string> models = {FbxFilePath(modelPath)};
    // A cancelled or busy export also gives false; only a finished one gives true.
    return RunModelExport(kName, outPath, md, models, kOnePerson, kBinaryWriter) ==
           kModelFbxFinished;
  });
}

KINOVAR_API void CancelExportFBXSkin(void) { Library().fbxModelExport.run.Cancel(); }

// Both model exports run on the same state, so either cancel call stops whichever of them is
// running.
KINOVAR_API void CancelExportFBXWithBS(void) { CancelExportFBXSkin(); }

KINOVAR_API void GetExportProgressFBXSkin(ExportProgress* out) {
  if (out != nullptr) *out = Library().fbxModelExport.run.Report();
}

KINOVAR_API void GetExportProgressFBXWithBS(ExportProgress* out) { GetExportProgressFBXSkin(out); }

KINOVAR_API bool LoadWriteMotionSettingsJsonWithBS(const char* path) {
  constexpr const char* kName = "LoadWriteMotionSettingsJsonWithBS";
  FbxModelExportState& state = Library().fbxModelExport;
  return GuardedCall(kName, false, [&] {
    // Refused while a model export runs; the export and its progress go on untouched.
    const ExportClaim claim(state.run, ExportClaim::Quiet{});
    // The claim is held until the lambda returns and so covers the whole load of the settings.
    if (!claim.claimed()) {
      platform::PrintError(kName, "a model export is running");
      return false;
    }
    // The settings file takes a local path, not an FBX one, and gets no extension added.
    return LoadWriteMotionSettings(state, platform::Utf8ToLocalPath(path), kName);
  });
}

}  // extern "C"
