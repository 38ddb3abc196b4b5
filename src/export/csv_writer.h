#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "export/export_run_state.h"
#include "kinovar/kinovar.h"

namespace KSVodoRoviv {

inline constexpr int kCsvPartCount = 4;      // body, right hand, left hand, face
inline constexpr int kCsvQuantityCount = 5;  // position, quaternion, velocity, acceleration,
                                             // angular velocity

// Non-zero for each part written; the streaming motion-file writer reads them too.
using PartFlags = std::array<std::uint8_t, kCsvPartCount>;

// One person's take as CSV text: a header line of column titles, then one line
// per frame. parts and quantities are the caller's switches (non-zero selects);
// a part is written when it is selected and present. The run state receives
// stage and fraction; clearing its run flag ends the rows early.
// path is in the system code page; ".csv" is appended when missing. The file
// is written beside the target and takes its place when the export ends, also
// after a cancel. reason, when given, receives why a path was refused.
ExportOutcome WriteCsv(std::string path, const MotionData& take, const int parts[kCsvPartCount],
                       const int quantities[kCsvQuantityCount], PartFlags& partFlags,
                       ExportRunState& run, std::string* reason = nullptr);

// The value-column titles of every present part, one a line.
ExportOutcome WriteCsvTitles(std::string path, const MotionData& take, PartFlags& partFlags,
                             ExportRunState& run, std::string* reason = nullptr);

}  // namespace KSVodoRoviv
