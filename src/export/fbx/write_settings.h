#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "math/skeleton_names.h"

// The write settings of the model export: how many frames lie between two
// keyed frames, which animation stack receives the keys, and the names by
// which face blend-shape channels (and, optionally, the meshes that carry
// them) are found in a user's model. A JSON file that users edit holds them;
// a template with the defaults is put beside the host program at load.
namespace KSVodoRoviv {

inline constexpr std::string_view kSettingsFileName = "KSSampleSettingsForWriteAnimToFbx.json";
inline constexpr std::string_view kJsonExtension = ".json";

// Members of the settings file.
namespace settings_keys {
inline constexpr const char* kVersion = "Version";
inline constexpr const char* kParam = "Param";
inline constexpr const char* kFramesBetween = "FramesBetweenTwoExportFrames";
inline constexpr const char* kUsedAnimStack =
    "UsedAnimStack(0:Default,1:KSAnimStack,2:KSAnimStackWithNowDate)";
inline constexpr const char* kBodyNodes = "BodyNodesName";
inline constexpr const char* kRightFingerNodes = "RightFingerNodesName";
inline constexpr const char* kLeftFingerNodes = "LeftFingerNodesName";
inline constexpr const char* kFaceNodes = "FaceBlendShapeNodesName";
inline constexpr const char* kFaceChannels = "FaceBlendShapeChannelsName";
}  // namespace settings_keys

inline constexpr std::string_view kSettingsVersion = "1.0.0";

// Which animation stack receives a person's keys.
enum class AnimStackChoice : std::int32_t {
  Default = 0,      // the export scene's first stack
  KSAnimStack = 1,  // one stack named "KSAnimStack", shared by all persons
  WithNowDate = 2,  // a new stack per person, named with the local date and time
};

struct WriteSettingsValues {
  std::uint32_t framesBetweenTwoExportFrames = 0;  // frames skipped between two keyed frames
  std::int32_t usedAnimStack = 0;                  // AnimStackChoice as read; other values act as 0
  BodyNameTable bodyNodeNames = DefaultBodyJointNames();
  HandNameTable rightFingerNodeNames = DefaultHandJointNames(HandSide::Right);
  HandNameTable leftFingerNodeNames = DefaultHandJointNames(HandSide::Left);
  std::vector<std::string> faceBlendShapeNodeNames;  // empty: every mesh is searched
  FaceNameTable faceBlendShapeChannelNames = DefaultFaceChannelNames();
};

// The built-in defaults and the settings in force. Building it writes the
// template file beside the host executable when no file of that name can be
// opened there, or only an empty one; it never reads that file.
class FbxWriteSettings {
 public:
  FbxWriteSettings();
  // Two copies of the defaults, without touching any file.
  struct NoTemplate {};
  explicit FbxWriteSettings(NoTemplate) {}

  const WriteSettingsValues& defaults() const { return defaults_; }
  const WriteSettingsValues& active() const { return active_; }
  WriteSettingsValues& active() { return active_; }
  void ResetToDefaults() { active_ = defaults_; }

 private:
  WriteSettingsValues defaults_;
  WriteSettingsValues active_;
};

// The settings file's path beside the host executable, in the system code
// page; "" when that folder cannot be found.
std::string SettingsTemplatePath();

// Writes the defaults as a settings file at a path in the system code page
// that ends in ".json". The file is written beside the path and takes its
// place when whole. False when the path does not end so, or the file cannot
// be written (one line, "Error invalid path!").
bool WriteDefaultSettingsJson(const FbxWriteSettings& settings, const std::string& localPath);

// Reads a settings file into the active copy, member by member. A file that
// is no JSON object, or has a member of a type that cannot be read as what it
// stands for, is a format error: one line, a message box, false, and the
// active copy as it was.
bool ReadWriteSettingsJson(FbxWriteSettings& settings, const std::string& localPath);

// The text without the spaces at its ends (only the space character).
std::string TrimString(std::string_view text);
// True when nothing but spaces is left of the text.
bool IsBlank(std::string_view text);

}  // namespace KSVodoRoviv
