// Exports of the skeleton FBX writer and of its progress and cancellation.

#include <algorithm>
#include <span>
#include <string>
#include <string_view>

#include "export/fbx/skeleton_fbx_export.h"
#include "kinovar/export_arguments.h"
#include "kinovar/export_guard.h"
#include "kinovar/kinovar.h"
#include "kinovar/library_state.h"
#include "platform/console.h"

using namespace KSVodoRoviv;

namespace {

// A call whose arguments cannot be used ends as a failed export.
int Refuse(SkeletonFbxExportState& state, std::string_view exportName, std::string_view reason) {
  // The run state travels with both result codes, so this helper does not pick between them
  // itself; callers simply return what comes back.
  return RefuseFbxCall(state.run, exportName, reason, /*report=*/true, kSkeletonFbxBusyOrCancelled,
                       kSkeletonFbxNotWritten);
}

// Does the work for both export entry points. The count arrives as a pointer because one caller
// passes on the pointer it was given, which may be null.
int RunSkeletonExport(const char* exportName, const char* path, const MotionData* persons,
                      const int* count, int writerFormat) {
  // This is the same object whose run member the cancel and progress exports use, so they act on
  // whichever of the two exports is using it.
  SkeletonFbxExportState& state = Library().skeletonFbxExport;
  return GuardedCall(exportName, static_cast<int>(kSkeletonFbxNotWritten), [&] {
    if (path == nullptr) return Refuse(state, exportName, "path is null");
    if (count == nullptr) return Refuse(state, exportName, "person count is null");
    // A count that is not positive writes a file without persons, as 0 does.
    const std::size_t personCount = static_cast<std::size_t>(std::max(0, *count));
    // Null persons are accepted when there is nobody to write: a count of -3 becomes 0, and the
    // span below is then empty.
    if (persons == nullptr && personCount > 0) {
      return Refuse(state, exportName, "persons are null");
    }
    const std::string fbxPath = FbxFilePath(path);
    const std::string refusal = FbxPathRefusal(fbxPath);
    // An empty refusal means that the path can be used; otherwise its text becomes the reported
    // reason.
    if (!refusal.empty()) return Refuse(state, exportName, refusal);
    std::string reason;
    const int code =
        WriteSkeletonFbx(fbxPath, std::span(persons, personCount), writerFormat, state, &reason);
    // Only this code prints the writer's reason. Other results, such as busy or cancelled, go back
    // to the caller without a message from here.
    if (code == kSkeletonFbxNotWritten) {
      platform::PrintError(exportName, "the file could not be written: " + reason);
    }
    return code;
  });
}

}  // namespace

extern "C" {

KINOVAR_API int ExportFBXSkeleton(const char* path, MotionData* persons, int* count,
                                  int writerFormat) {
  return RunSkeletonExport("ExportFBXSkeleton", path, persons, count, writerFormat);
}

KINOVAR_API void ExportFBX(const char* path, MotionData* md, int writerFormat) {
  // The shared routine wants a pointer to the count, and this local outlives the call. With a
  // count of 1, a null md is refused.
  const int one = 1;
  // The caller learns the outcome from GetExportProgressFBX.
  RunSkeletonExport("ExportFBX", path, md, &one, writerFormat);
}

KINOVAR_API void CancelExportFBX(void) { Library().skeletonFbxExport.run.Cancel(); }

KINOVAR_API void CancelExportFBXSkeleton(void) { CancelExportFBX(); }

KINOVAR_API void GetExportProgressFBX(ExportProgress* out) {
  // A null out is ignored without a message.
  if (out != nullptr) *out = Library().skeletonFbxExport.run.Report();
}

KINOVAR_API void GetExportProgressFBXSkeleton(ExportProgress* out) { GetExportProgressFBX(out); }

}  // extern "C"
