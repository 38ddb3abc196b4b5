/*
 * Ends an export through its replacing file and gives the outcome to both run state and caller; a
 * failed commit overrides a cancelled outcome too.
 */
#include "export/export_file.h"

namespace KSVodoRoviv {

ExportOutcome EndUnstarted(const ReplacingFile& file, ExportRunState& run, std::string* reason) {
  if (reason != nullptr) *reason = file.refusal();
  PublishOutcome(run, ExportOutcome::OpenFailed);
  return ExportOutcome::OpenFailed;
}

ExportOutcome EndWithFile(ReplacingFile& file, ExportOutcome outcome, ExportRunState& run) {
  if (!file.Commit().empty()) outcome = ExportOutcome::WriteFailed;
  PublishOutcome(run, outcome);
  return outcome;
}

}  // namespace KSVodoRoviv
