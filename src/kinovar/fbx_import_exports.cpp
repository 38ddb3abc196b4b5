// Exports of the FBX import: listing a file, choosing a stack, extracting
// its motion, and the extraction's progress and cancellation.

#include <cstdint>
#include <string>
#include <string_view>

#include "export/fbx/fbx_import_state.h"
#include "export/fbx/motion_extraction.h"
#include "kinovar/export_arguments.h"
#include "kinovar/export_guard.h"
#include "kinovar/kinovar.h"
#include "kinovar/library_state.h"
#include "platform/console.h"
#include "platform/paths.h"

using namespace KSVodoRoviv;

namespace {

// A call whose arguments cannot be used fails like the operation it stands
// for; the loaded file stays.
int Refuse(FbxImportState& state, std::string_view exportName, std::string_view reason, bool report,
           int code) {
  // With another operation running this returns kImportBusy and prints nothing; otherwise it
  // prints the reason, publishes Failed at 0.0 and returns code.
  return RefuseFbxCall(state.run, exportName, reason, report, kImportBusy, code);
}

}  // namespace

extern "C" {

KINOVAR_API bool GetMotionInfoFBX(const char* path, char** stackNames, uint32_t* stackNamesLength,
                                  int* stackCount, char** modelNames, uint32_t* modelNamesLength,
                                  uint32_t* modelCount) {
  constexpr const char* kName = "GetMotionInfoFBX";
  FbxImportState& state = Library().fbxImport;
  return GuardedCall(kName, false, [&] {
    if (path == nullptr) {
      // The code from Refuse is dropped because this export only answers true or false, so busy
      // and null path look the same to the caller.
      Refuse(state, kName, "path is null", false, kImportNotLoaded);
      return false;
    }
    // The six outputs are tested together before any file work, so the one error line does not say
    // which was null.
    if (stackNames == nullptr || stackNamesLength == nullptr || stackCount == nullptr ||
        modelNames == nullptr || modelNamesLength == nullptr || modelCount == nullptr) {
      Refuse(state, kName, "an output is null", false, kImportNotLoaded);
      return false;
    }
    // The extension is added before the check, so the path that is judged is exactly the one that
    // is read: "walk" is checked and opened as "walk.fbx".
    const std::string fbxPath = FbxFilePath(path);
    const std::string refusal = FbxPathRefusal(fbxPath);
    if (!refusal.empty()) {
      Refuse(state, kName, refusal, false, kImportNotLoaded);
      return false;
    }
    return ReadFbxMotionInfo(state, fbxPath, stackNames, stackNamesLength, stackCount, modelNames,
                             modelNamesLength, modelCount) == kImportDone;
  });
}

KINOVAR_API void SelectMotionFBX(const char* stackName, const char* modelName) {
  constexpr const char* kName = "SelectMotionFBX";
  FbxImportState& state = Library().fbxImport;
  GuardedCall(kName, [&] {
    if (stackName == nullptr || modelName == nullptr) {
      // Unlike the other calls here, a bad argument only prints. It does not go through Refuse, so
      // the progress record is not set to Failed.
      platform::PrintError(kName, "a name is null");
      return;
    }
    // The lists belong to the operation that runs; its progress stays as it is.
    const ExportClaim claim(state.run, ExportClaim::Quiet{});
    // The claim lives until the lambda returns, so the selection below is made entirely while it
    // is held.
    if (!claim.claimed()) {
      platform::PrintError(kName, "an import operation is running");
      return;
    }
    // Both names get the same text conversion as FBX paths, but no extension is added to them.
    SelectFbxMotion(state, platform::Utf8ToFbxPath(stackName), platform::Utf8ToFbxPath(modelName));
  });
}

KINOVAR_API bool ExtractMotionFBXToMD(MotionData* out) {
  constexpr const char* kName = "ExtractMotionFBXToMD";
  FbxImportState& state = Library().fbxImport;
  return GuardedCall(kName, false, [&] {
    if (out == nullptr) {
      Refuse(state, kName, "records are null", false, kImportNoStack);
      return false;
    }
    // Every result other than kImportDone, busy included, becomes false.
    return ExtractFbxMotion(state, out) == kImportDone;
  });
}

KINOVAR_API int GetModelCountFBX(int* count, const char* path) {
  constexpr const char* kName = "GetModelCountFBX";
  FbxImportState& state = Library().fbxImport;
  // GuardedCall deduces its result type from this argument, and the cast makes it int to match
  // what the lambda returns. The value is also what the caller gets after an exception.
  return GuardedCall(kName, static_cast<int>(kImportNotLoaded), [&] {
    // The order decides the message: when both pointers are null, only the count is reported.
    if (count == nullptr) return Refuse(state, kName, "count is null", false, kImportNotLoaded);
    if (path == nullptr) return Refuse(state, kName, "path is null", false, kImportNotLoaded);
    const std::string fbxPath = FbxFilePath(path);
    const std::string refusal = FbxPathRefusal(fbxPath);
    if (!refusal.empty()) return Refuse(state, kName, refusal, false, kImportNotLoaded);
    return CountFbxModels(state, count, fbxPath);
  });
}

// The path is not used: the scene is the one the last listing or model count loaded.
KINOVAR_API int ExtractMotionFBXToMDMulti(MotionData* out, const char* /*path*/) {
  constexpr const char* kName = "ExtractMotionFBXToMDMulti";
  FbxImportState& state = Library().fbxImport;
  return GuardedCall(kName, static_cast<int>(kImportNoStack), [&] {
    // This is the one refusal in the import calls that passes report as true; the flag is handed
    // on to the ExportClaim taken in RefuseFbxCall.
    if (out == nullptr) return Refuse(state, kName, "records are null", true, kImportNoStack);
    return ExtractFbxMotionOfModel(state, out);
  });
}

KINOVAR_API void CancelExtractMotionFBX(void) { Library().fbxImport.run.Cancel(); }

KINOVAR_API void GetExtractProgressFBX(ExportProgress* out) {
  // A null out leaves the call without effect, and Report is then not called at all.
  if (out != nullptr) *out = Library().fbxImport.run.Report();
}

}  // extern "C"
