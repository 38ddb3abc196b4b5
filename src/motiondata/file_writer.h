#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace KSVodoRoviv {

// An output file opened for binary writing, truncating what was there.
// Writes to a closed file are dropped; the results say whether bytes reached
// the file, for callers that must report a failed write.
class FileWriter {
 public:
  FileWriter() = default;
  explicit FileWriter(const std::string& localPath) { Open(localPath); }
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;
  ~FileWriter() { Close(); }

  // Closes a file still open first. The path is in the system code page.
  bool Open(const std::string& localPath);
  bool IsOpen() const { return file_ != nullptr; }

  // Writes all bytes and flushes them to the system.
  bool WriteAndFlush(std::string_view bytes);
  // Writes all bytes, buffered.
  bool Write(std::string_view bytes);

  // Flushes and closes; returns whether everything written reached the file.
  bool Close();

 private:
  std::FILE* file_ = nullptr;
  bool failed_ = false;
};

}  // namespace KSVodoRoviv
