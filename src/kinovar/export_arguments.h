#pragma once

// What the exported calls check before their worker starts (their arguments,
// and the claim on their kind of operation), and the paths they make.

#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "export/export_run_state.h"
#include "motiondata/motion_file_format.h"
#include "platform/console.h"
#include "platform/paths.h"

namespace KSVodoRoviv {

// A pointer argument and the name an error line gives it.
using NamedArgument = std::pair<const void*, const char*>;

// True when every pointer is set; otherwise one "<name> is null" line for the
// first that is not.
inline bool ArgumentsGiven(const char* exportName, std::initializer_list<NamedArgument> args) {
  for (const auto& [pointer, name] : args) {
    if (pointer == nullptr) {
      platform::PrintError(exportName, std::string(name) + " is null");
      return false;
    }
  }
  return true;
}

inline bool ArgumentGiven(const char* exportName, const void* pointer, const char* name) {
  return ArgumentsGiven(exportName, {{pointer, name}});
}

// True when every value is finite; otherwise one "<name> is not finite" line.
// A NaN or an infinity would spread through a take for good.
inline bool FiniteArgument(const char* exportName, const double* values, std::size_t count,
                           const char* name) {
  for (std::size_t i = 0; i < count; ++i) {
    if (!std::isfinite(values[i])) {
      platform::PrintError(exportName, std::string(name) + " is not finite");
      return false;
    }
  }
  return true;
}

inline constexpr std::string_view kFbxExtension = ".fbx";

// A UTF-8 path as the FBX layer takes it, with ".fbx" where it lacks it.
inline std::string FbxFilePath(const char* utf8) {
  return WithExtension(platform::Utf8ToFbxPath(utf8), kFbxExtension);
}

// Why an FBX path, as FbxFilePath makes it, may not be read or written; ""
// when it may.
inline std::string FbxPathRefusal(const std::string& fbxPath) {
  return platform::FilePathRefusal(fbxPath, platform::PathText::Utf8);
}

// An FBX call whose arguments cannot be used ends as a failed operation of its
// kind, unless another one runs: then it is refused as busy and prints nothing.
inline int RefuseFbxCall(ExportRunState& run, std::string_view exportName, std::string_view reason,
                         bool report, int busyCode, int failedCode) {
  ExportClaim claim(run, report);
  if (!claim.claimed()) return busyCode;
  platform::PrintError(exportName, reason);
  run.Publish(ExportStage::Failed, 0.0f);
  return failedCode;
}

}  // namespace KSVodoRoviv
