// Exports of the CSV and BVH writers and of their progress and cancellation.

#include <string>
#include <string_view>

#include "export/bvh_writer.h"
#include "export/csv_writer.h"
#include "kinovar/export_guard.h"
#include "kinovar/kinovar.h"
#include "kinovar/library_state.h"
#include "platform/console.h"
#include "platform/paths.h"

using namespace KSVodoRoviv;

namespace {

// Failures that the progress record alone used to hide get a line as well.
// refusal: why the path was refused, when it was.
void ReportOutcome(std::string_view exportName, ExportOutcome outcome, const std::string& refusal) {
  // Only these three outcomes print a line. Any other outcome, success included, falls to default
  // and returns silently, so a newly added failure stays silent until it gets a case here.
  switch (outcome) {
    case ExportOutcome::OpenFailed:
      // The refusal text is more precise than the fallback, so it wins whenever the writer filled
      // it in.
      platform::PrintError(exportName, refusal.empty() ? "the file cannot be created" : refusal);
      break;
    case ExportOutcome::WriteFailed:
      platform::PrintError(exportName, "the file could not be written completely");
      break;
    case ExportOutcome::BadArgument:
      platform::PrintError(exportName, "the take's frequency is not a positive number");
      break;
    default:
      break;
  }
}

// A call that cannot start ends as a failed export.
void Refuse(ExportRunState& run, std::string_view exportName, std::string_view reason) {
  platform::PrintError(exportName, reason);
  run.Publish(ExportStage::Failed, 1.0f);
}

// A null out is accepted and nothing is written. The record is read with Peek, whereas the FBX
// progress calls use Report.
void CopyProgress(const ExportRunState& run, ExportProgress* out) {
  if (out != nullptr) *out = run.Peek();
}

// Runs one export; one that ends in an exception (out of memory) has failed.
template <typename Body>
void RunExport(const char* exportName, ExportRunState& run, Body&& body) {
  // The body returns nothing, so the lambda supplies true after it, and false can only come from a
  // caught exception. A body that left early through Refuse still counts as ended, and its failure
  // is not published a second time.
  const bool ended = GuardedCall(exportName, false, [&] {
    body();
    return true;
  });
  // GuardedCall has already printed the reason. Without this step a caller polling the progress
  // would keep seeing the last stage published before the exception.
  if (!ended) run.Publish(ExportStage::Failed, 1.0f);
}

}  // namespace

extern "C" {

// The array bounds in the signature are not enforced: both parameters are plain pointers, which is
// why they are tested for null below. The caller must supply at least 4 and 5 elements.
KINOVAR_API void ExportCSV(const char* path, MotionData md, int parts[4], int quantities[5]) {
  LibraryState& library = Library();
  RunExport("ExportCSV", library.csvExport, [&] {
    if (path == nullptr) return Refuse(library.csvExport, "ExportCSV", "path is null");
    if (parts == nullptr || quantities == nullptr) {
      return Refuse(library.csvExport, "ExportCSV", "part or quantity switches are null");
    }
    std::string refusal;
    const ExportOutcome outcome = WriteCsv(platform::Utf8ToLocalPath(path), md, parts, quantities,
                                           library.motion.partFlags, library.csvExport, &refusal);
    ReportOutcome("ExportCSV", outcome, refusal);
  });
}

// Runs on the same csvExport state as ExportCSV, so the CSV progress and cancel calls cover both.
KINOVAR_API void ExportCSVTitle(const char* path, MotionData md) {
  LibraryState& library = Library();
  RunExport("ExportCSVTitle", library.csvExport, [&] {
    if (path == nullptr) return Refuse(library.csvExport, "ExportCSVTitle", "path is null");
    std::string refusal;
    const ExportOutcome outcome = WriteCsvTitles(
        platform::Utf8ToLocalPath(path), md, library.motion.partFlags, library.csvExport, &refusal);
    ReportOutcome("ExportCSVTitle", outcome, refusal);
  });
}

KINOVAR_API void CancelExportCSV(void) { Library().csvExport.Cancel(); }

KINOVAR_API void GetExportProgressCSV(ExportProgress* out) {
  CopyProgress(Library().csvExport, out);
}

KINOVAR_API void ExportBVH(const char* path, MotionData md, int namingScheme, int rotationOrder) {
  // The guard and the refusals need only the run inside this state, while the writer receives the
  // whole of it.
  BvhExportState& bvh = Library().bvhExport;
  RunExport("ExportBVH", bvh.run, [&] {
    if (path == nullptr) return Refuse(bvh.run, "ExportBVH", "path is null");
    std::string refusal;
    const ExportOutcome outcome = WriteBvhFile(platform::Utf8ToLocalPath(path), md, namingScheme,
                                               rotationOrder, bvh, &refusal);
    ReportOutcome("ExportBVH", outcome, refusal);
  });
}

KINOVAR_API void CancelExportBVH(void) { Library().bvhExport.run.Cancel(); }

KINOVAR_API void GetExportProgressBVH(ExportProgress* out) {
  CopyProgress(Library().bvhExport.run, out);
}

}  // extern "C"
