#include "platform/paths.h"

#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/text_encoding.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>

#include <climits>
#endif

namespace KSVodoRoviv::platform {

#if defined(_WIN32)
namespace {
std::wstring LocalToWide(const std::string& local) {
  const int size =
      MultiByteToWideChar(CP_ACP, 0, local.data(), static_cast<int>(local.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
  if (size > 0) {
    MultiByteToWideChar(CP_ACP, 0, local.data(), static_cast<int>(local.size()), wide.data(), size);
  }
  return wide;
}

// lossy, when given, tells whether a character became the code page's default one.
std::string WideToLocal(const std::wstring& wide, bool* lossy) {
  BOOL usedDefault = FALSE;
  BOOL* usedDefaultOut = lossy != nullptr ? &usedDefault : nullptr;
  const int size = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, usedDefaultOut);
  std::string local(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) {
    WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), local.data(), size,
                        nullptr, nullptr);
  }
  if (lossy != nullptr) *lossy = usedDefault != FALSE;
  return local;
}
}  // namespace
#endif

std::string Utf8ToLocalPath(const char* utf8) {
  if (utf8 == nullptr) return {};
#if defined(_WIN32)
  return WideToLocal(Utf8ToWide(utf8), nullptr);
#else
  return SanitizeUtf8(utf8);
#endif
}

std::string Utf8ToFbxPath(const char* utf8) {
  if (utf8 == nullptr) return {};
  return SanitizeUtf8(utf8);
}

std::string ExecutableFolder() {
  std::string path;
#if defined(_WIN32)
  char buffer[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return {};
  path.assign(buffer, length);
  const std::size_t cut = path.find_last_of("\\/");
#else
  char buffer[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer) return {};
  path.assign(buffer, static_cast<std::size_t>(length));
  const std::size_t cut = path.find_last_of('/');
#endif
  if (cut == std::string::npos) return {};
  return path.substr(0, cut + 1);
}

namespace {

std::filesystem::path FileSystemPath(const std::string& path, PathText text) {
#if defined(_WIN32)
  return std::filesystem::path(text == PathText::Utf8 ? Utf8ToWide(path) : LocalToWide(path));
#else
  (void)text;  // both are the bytes the system takes
  return std::filesystem::path(path);
#endif
}

// The name is taken from the characters, not the bytes: in a double-byte code
// page the second byte of a letter may be the byte of a backslash. A name that
// is only an extension (".md"), or "." or ".." with one ("..md": the folder
// itself, or its parent), names no file.
bool HasFileName(const std::filesystem::path& path) {
  using Name = std::filesystem::path::string_type;
  const Name name = path.filename().native();
  const std::size_t extension = name.rfind('.');
  if (name.empty() || extension == 0) return false;
  const Name stem = name.substr(0, extension);
  return stem != Name(1, '.') && stem != Name(2, '.');
}

}  // namespace

std::string FilePathRefusal(const std::string& path, PathText text) {
  const std::string quoted = "\"" + path + "\"";
  const std::filesystem::path systemPath = FileSystemPath(path, text);
  if (!HasFileName(systemPath)) return "the path " + quoted + " has no file name";
  // The status is read without opening anything, so nothing here can block.
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(systemPath, ec);
  switch (status.type()) {
    case std::filesystem::file_type::regular:
    case std::filesystem::file_type::not_found:
    case std::filesystem::file_type::none:  // the status could not be read: opening tells why
      return {};
    case std::filesystem::file_type::directory:
      return quoted + " is a folder, not a file";
    default:
      return quoted + " is not a regular file";
  }
}

std::string LinkedFile(const std::string& path, PathText text) {
  std::error_code ec;
  const std::filesystem::path given = FileSystemPath(path, text);
  if (!std::filesystem::is_symlink(std::filesystem::symlink_status(given, ec))) return path;
  const std::filesystem::path linked = std::filesystem::canonical(given, ec);
  if (ec) return path;  // a link to nothing is replaced like a file
#if defined(_WIN32)
  if (text == PathText::Utf8) {
    const std::u8string utf8 = linked.u8string();
    return std::string(utf8.begin(), utf8.end());
  }
  bool lossy = false;
  std::string local = WideToLocal(linked.wstring(), &lossy);
  return lossy ? path : local;  // a name the code page cannot hold cannot be opened
#else
  return linked.string();
#endif
}

bool DeleteLocalFile(const std::string& localPath) {
#if defined(_WIN32)
  return DeleteFileW(LocalToWide(localPath).c_str()) != 0;
#else
  return unlink(localPath.c_str()) == 0;
#endif
}

bool ReplaceLocalFile(const std::string& fromLocalPath, const std::string& toLocalPath) {
#if defined(_WIN32)
  return MoveFileExW(LocalToWide(fromLocalPath).c_str(), LocalToWide(toLocalPath).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
  return std::rename(fromLocalPath.c_str(), toLocalPath.c_str()) == 0;
#endif
}

}  // namespace KSVodoRoviv::platform
