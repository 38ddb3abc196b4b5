#pragma once

#include <string>

namespace KSVodoRoviv::platform {

// A UTF-8 path in the system's ANSI code page, ready for the narrow file
// functions. On POSIX systems the code page is UTF-8, so only ill-formed
// sequences change. Characters the code page cannot hold become its default
// character; such a file cannot be reached. A null path gives "".
std::string Utf8ToLocalPath(const char* utf8);

// UTF-8 for the FBX layer: well-formed text comes back unchanged.
std::string Utf8ToFbxPath(const char* utf8);

// The folder of the host executable, with a trailing separator, in the
// system code page; "" when it cannot be found.
std::string ExecutableFolder();

// How a path's text is encoded: the system code page, or UTF-8 (the FBX layer).
enum class PathText { Local, Utf8 };

// Why a file may not be read or written under this path, or "" when it may.
// Refused are a path whose file name is empty or nothing but an extension
// (".md" in "takes/.md"), and a path under which something other than a
// regular file stands: a folder, a FIFO, a device. Opening a FIFO would block
// until another process opens its other end, and a folder read as a stream
// reports a size of exabytes. A path that names nothing yet may be used.
std::string FilePathRefusal(const std::string& path, PathText text);

// The file that a link standing under this path names, following every link,
// or the path itself when no link stands there (or it leads nowhere). A file
// written beside a link and renamed over it would put a file in the link's
// place; written beside what it names, the link stays. The result is encoded
// as the path is.
std::string LinkedFile(const std::string& path, PathText text);

// Deletes a file named in the system code page. Returns whether it is gone.
bool DeleteLocalFile(const std::string& localPath);

// Renames a file over another one, replacing it. Both named in the system code page.
bool ReplaceLocalFile(const std::string& fromLocalPath, const std::string& toLocalPath);

}  // namespace KSVodoRoviv::platform
