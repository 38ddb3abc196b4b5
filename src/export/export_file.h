#pragma once

#include <string>

#include "export/export_run_state.h"
#include "motiondata/replacing_file.h"

namespace KSVodoRoviv {

// The file of a CSV or BVH export is written beside its target and put in
// place when the export ends, so a full disk or a killed process leaves the
// old file whole. These end an export through it.

// An export whose file could not be started: stage 3. reason, when given,
// receives why the path was refused, or "" when the file merely did not open.
ExportOutcome EndUnstarted(const ReplacingFile& file, ExportRunState& run, std::string* reason);

// Puts the file in place and publishes how the export ended: outcome
// (finished or cancelled), or WriteFailed when the file could not be
// completed, the target then left as it was.
ExportOutcome EndWithFile(ReplacingFile& file, ExportOutcome outcome, ExportRunState& run);

}  // namespace KSVodoRoviv
