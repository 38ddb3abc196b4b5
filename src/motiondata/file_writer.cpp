/*
 * Wraps one stdio file and remembers the first write or flush error, so that later writes and the
 * final Close also return false; Close then clears the mark.
 */
#include "motiondata/file_writer.h"

namespace KSVodoRoviv {

bool FileWriter::Open(const std::string& localPath) {
  Close();
  file_ = std::fopen(localPath.c_str(), "wb");
  failed_ = file_ == nullptr;
  return file_ != nullptr;
}

bool FileWriter::Write(std::string_view bytes) {
  if (file_ == nullptr) return false;
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    failed_ = true;
  }
  return !failed_;
}

bool FileWriter::WriteAndFlush(std::string_view bytes) {
  if (!Write(bytes)) return false;
  if (std::fflush(file_) != 0) failed_ = true;
  return !failed_;
}

bool FileWriter::Close() {
  if (file_ == nullptr) return false;
  // The file is closed even when the flush fails, so the handle is released either way.
  const bool flushed = std::fflush(file_) == 0;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  const bool ok = flushed && closed && !failed_;
  failed_ = false;
  return ok;
}

}  // namespace KSVodoRoviv
