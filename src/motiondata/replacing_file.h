#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "motiondata/file_writer.h"

namespace KSVodoRoviv {

// A file written beside its target and put in the target's place only when
// committed, so a failed or interrupted write leaves the old file as it was
// and never a truncated one under the target's name. Dropped unless
// committed. A link under the target's name stays a link: the file it names
// is the one written beside and replaced. Bytes are gathered into large
// writes: the writers hand over many small records and lines. The path is in
// the system code page.
class ReplacingFile {
 public:
  explicit ReplacingFile(const std::string& target);
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;
  ~ReplacingFile();

  // False when the file could not be started; then refusal() may tell why.
  bool opened() const { return opened_; }
  // Why the target may not be written (no file name, a folder or a FIFO
  // under its name), or "" when it may; nothing is created then.
  const std::string& refusal() const { return refusal_; }

  void Write(std::string_view bytes);
  void Write(std::span<const std::uint8_t> bytes) {
    Write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  // Whether every byte so far has reached the file.
  bool Healthy() const { return !failed_; }

  // Completes the file and puts it in place. Returns the reason when it could
  // not be completed, "" on success; either way the unfinished file is gone.
  std::string Commit();

 private:
  void Drain();

  std::string target_;
  std::string unfinished_;
  std::string refusal_;
  FileWriter file_;
  std::string pending_;
  bool opened_ = false;
  bool committed_ = false;
  bool failed_ = false;
};

}  // namespace KSVodoRoviv
