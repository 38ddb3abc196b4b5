/*
 * Gathers output in memory, writes it to a sibling of the target and swaps that in on commit. The
 * constructor settles both paths and opens the sibling; a write that fails later only sets a flag,
 * which Commit turns into its error.
 */
#include "motiondata/replacing_file.h"

#include "platform/paths.h"

namespace KSVodoRoviv {

namespace {

// The file being written sits beside the target under this suffix.
constexpr std::string_view kUnfinishedSuffix = ".saving";
constexpr std::size_t kChunkBytes = std::size_t{1} << 20;

}  // namespace

ReplacingFile::ReplacingFile(const std::string& target) {
  refusal_ = platform::FilePathRefusal(target, platform::PathText::Local);
  if (!refusal_.empty()) return;
  // Through a link, the file it names is the one replaced; the link stays.
  target_ = platform::LinkedFile(target, platform::PathText::Local);
  unfinished_ = target_ + std::string(kUnfinishedSuffix);
  refusal_ = platform::FilePathRefusal(unfinished_, platform::PathText::Local);
  if (!refusal_.empty()) return;
  opened_ = file_.Open(unfinished_);
}

ReplacingFile::~ReplacingFile() {
  if (!committed_ && opened_) {
    file_.Close();
    platform::DeleteLocalFile(unfinished_);
  }
}

void ReplacingFile::Write(std::string_view bytes) {
  // Exactly one chunk is still held back. A piece larger than a chunk is held whole and goes out
  // later in a single write.
  if (pending_.size() + bytes.size() > kChunkBytes) Drain();
  pending_.append(bytes);
}

void ReplacingFile::Drain() {
  if (!pending_.empty() && !file_.Write(pending_)) failed_ = true;
  pending_.clear();
}

std::string ReplacingFile::Commit() {
  if (!opened_ || committed_) return "the file was not started";
  Drain();
  // Set before the steps that can fail: each of them deletes the sibling itself, so the destructor
  // must not.
  committed_ = true;
  if (!file_.Close() || failed_) {
    platform::DeleteLocalFile(unfinished_);
    return "writing the file failed";
  }
  if (!platform::ReplaceLocalFile(unfinished_, target_)) {
    platform::DeleteLocalFile(unfinished_);
    return "the written file cannot take the place of the target";
  }
  return {};
}

}  // namespace KSVodoRoviv
