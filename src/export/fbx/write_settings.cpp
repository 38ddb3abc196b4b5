#include "export/fbx/write_settings.h"

#include <json/json.h>

#include <fstream>
#include <sstream>

#include "motiondata/motion_data_state.h"
#include "motiondata/replacing_file.h"
#include "platform/console.h"
#include "platform/message_box.h"
#include "platform/paths.h"

namespace KSVodoRoviv {

namespace {

namespace keys = settings_keys;

// The file is two levels deep; anything much deeper is no settings file, and
// parsing it would only spend the host thread's stack.
constexpr int kMaxJsonDepth = 64;

constexpr std::string_view kFormatErrorLine = "Error: Have format error in this json file!\n";
constexpr std::string_view kFormatErrorBoxTitle = "Error";
constexpr std::string_view kFormatErrorBoxText =
    "Have format error in the json file(SettingsForWriteAnimToFbx)!";

bool IsJsonPath(std::string_view path) { return EndsWithIgnoreCase(path, kJsonExtension); }

template <typename Table>
Json::Value NameObject(const Table& names, std::size_t first = 0) {
  Json::Value object(Json::objectValue);
  for (std::size_t i = first; i < names.size(); ++i) object[names[i]] = names[i];
  return object;
}

Json::Value TemplateOf(const WriteSettingsValues& values) {
  Json::Value root(Json::objectValue);
  root[keys::kVersion] = std::string(kSettingsVersion);
  Json::Value& param = root[keys::kParam];
  param[keys::kFramesBetween] = values.framesBetweenTwoExportFrames;
  param[keys::kUsedAnimStack] = values.usedAnimStack;
  root[keys::kBodyNodes] = NameObject(values.bodyNodeNames);
  // Hand slot 0 is the wrist, named by the body's entry.
  root[keys::kRightFingerNodes] = NameObject(values.rightFingerNodeNames, 1);
  root[keys::kLeftFingerNodes] = NameObject(values.leftFingerNodeNames, 1);
  Json::Value faceNodes(Json::arrayValue);
  for (const std::string& name : values.faceBlendShapeNodeNames) faceNodes.append(name);
  // An empty list is written as one empty name, which a reader skips.
  if (faceNodes.empty()) faceNodes.append("");
  root[keys::kFaceNodes] = faceNodes;
  root[keys::kFaceChannels] = NameObject(values.faceBlendShapeChannelNames);
  return root;
}

// --- what a member must be for the reader to use it ---

bool IsNumberMember(const Json::Value& v) { return v.isConvertibleTo(Json::intValue); }
bool IsTextMember(const Json::Value& v) { return v.isConvertibleTo(Json::stringValue); }
bool IsObjectMember(const Json::Value& v) { return v.isNull() || v.isObject(); }

template <typename Names>
bool NamesUsable(const Json::Value& object, const Names& defaultNames, std::size_t first) {
  if (!IsObjectMember(object)) return false;
  for (std::size_t i = first; i < defaultNames.size(); ++i) {
    if (!IsTextMember(object[std::string(defaultNames[i])])) return false;
  }
  return true;
}

// Members are read by key, so only those the reader looks at need a usable
// type; any other member is ignored whatever it holds.
bool HasUsableTypes(const Json::Value& root, const WriteSettingsValues& defaults) {
  if (!root.isObject()) return false;
  const Json::Value& param = root[keys::kParam];
  if (!IsObjectMember(param) || !IsNumberMember(param[keys::kFramesBetween]) ||
      !IsNumberMember(param[keys::kUsedAnimStack])) {
    return false;
  }
  if (!NamesUsable(root[keys::kBodyNodes], defaults.bodyNodeNames, 0) ||
      !NamesUsable(root[keys::kRightFingerNodes], defaults.rightFingerNodeNames, 1) ||
      !NamesUsable(root[keys::kLeftFingerNodes], defaults.leftFingerNodeNames, 1) ||
      !NamesUsable(root[keys::kFaceChannels], defaults.faceBlendShapeChannelNames, 0)) {
    return false;
  }
  const Json::Value& faceNodes = root[keys::kFaceNodes];
  if (!faceNodes.isNull() && !faceNodes.isArray()) return false;
  for (const Json::Value& entry : faceNodes) {
    if (!IsTextMember(entry)) return false;
  }
  return true;
}

// --- taking the members over ---

// A name that is not blank replaces the active one, spaces and all.
template <typename Names, typename Defaults>
void TakeNames(const Json::Value& object, const Defaults& defaultNames, Names& active,
               std::size_t first) {
  for (std::size_t i = first; i < defaultNames.size(); ++i) {
    const std::string text = object[defaultNames[i]].asString();
    if (!IsBlank(text)) active[i] = text;
  }
}

void TakeMembers(const Json::Value& root, const WriteSettingsValues& defaults,
                 WriteSettingsValues& active) {
  const Json::Value& param = root[keys::kParam];
  const int step = param[keys::kFramesBetween].asInt();  // a missing member reads as 0
  if (step >= 0) active.framesBetweenTwoExportFrames = static_cast<std::uint32_t>(step);
  active.usedAnimStack = param[keys::kUsedAnimStack].asInt();

  TakeNames(root[keys::kBodyNodes], defaults.bodyNodeNames, active.bodyNodeNames, 0);
  active.rightFingerNodeNames[Index(HandJoint::Hand)] =
      active.bodyNodeNames[Index(Joint::RightHand)];
  active.leftFingerNodeNames[Index(HandJoint::Hand)] = active.bodyNodeNames[Index(Joint::LeftHand)];
  TakeNames(root[keys::kRightFingerNodes], defaults.rightFingerNodeNames,
            active.rightFingerNodeNames, 1);
  TakeNames(root[keys::kLeftFingerNodes], defaults.leftFingerNodeNames, active.leftFingerNodeNames,
            1);
  // Appended: names from an earlier read stay.
  for (const Json::Value& entry : root[keys::kFaceNodes]) {
    std::string text = entry.asString();
    if (!IsBlank(text)) active.faceBlendShapeNodeNames.push_back(std::move(text));
  }
  TakeNames(root[keys::kFaceChannels], defaults.faceBlendShapeChannelNames,
            active.faceBlendShapeChannelNames, 0);
}

void ReportFormatError() {
  platform::PrintLine(kFormatErrorLine);
  platform::ShowMessageBox(kFormatErrorBoxTitle, kFormatErrorBoxText);
}

// Parses the whole stream; false for a syntax error and for nesting deeper
// than kMaxJsonDepth.
bool ParseJson(std::istream& in, Json::Value& root) {
  Json::CharReaderBuilder builder;
  builder["stackLimit"] = kMaxJsonDepth;
  std::string errors;
  try {
    return Json::parseFromStream(builder, in, &root, &errors);
  } catch (const Json::Exception&) {
    return false;  // jsoncpp throws when the nesting limit is passed
  }
}

// Whether a file with some content stands under the path. An empty one is
// what a write cut short leaves, and counts as no file.
bool HoldsSomething(const std::string& localPath) {
  if (!platform::FilePathRefusal(localPath, platform::PathText::Local).empty()) return false;
  std::ifstream existing(localPath, std::ios::binary);
  return existing.is_open() && existing.peek() != std::ifstream::traits_type::eof();
}

}  // namespace

FbxWriteSettings::FbxWriteSettings() {
  const std::string path = SettingsTemplatePath();
  if (path.empty()) return;          // no folder to put the template in
  if (HoldsSomething(path)) return;  // never read at load
  WriteDefaultSettingsJson(*this, path);
}

std::string SettingsTemplatePath() {
  const std::string folder = platform::ExecutableFolder();
  if (folder.empty()) return {};
  return folder + std::string(kSettingsFileName);
}

bool WriteDefaultSettingsJson(const FbxWriteSettings& settings, const std::string& localPath) {
  if (!IsJsonPath(localPath)) return false;
  const Json::StreamWriterBuilder builder;
  const std::string text = Json::writeString(builder, TemplateOf(settings.defaults()));
  // Written beside and put in place when whole, so a full disk leaves no
  // empty or cut template behind.
  ReplacingFile file(localPath);
  if (file.opened()) {
    file.Write(text);
    if (file.Commit().empty()) return true;
  }
  platform::PrintLine("Error invalid path!");
  return false;
}

bool ReadWriteSettingsJson(FbxWriteSettings& settings, const std::string& localPath) {
  if (localPath.empty() || !IsJsonPath(localPath)) return false;
  std::ifstream in(localPath, std::ios::binary);
  if (!in.is_open()) {
    platform::PrintLine("Error opening file!");
    return false;
  }
  Json::Value root;
  if (!ParseJson(in, root) || !HasUsableTypes(root, settings.defaults())) {
    ReportFormatError();
    return false;
  }
  TakeMembers(root, settings.defaults(), settings.active());
  return true;
}

std::string TrimString(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

bool IsBlank(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

}  // namespace KSVodoRoviv
