#include "tessaline/recorder.h"

#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/module_lifetime.h"
#include "platform/paths.h"
#include "tessaline/thread_guard.h"

namespace KSVodoRoviv {

namespace {

constexpr int32_t kUtf8Path = 1;
constexpr int kPollMilliseconds = 1;
constexpr size_t kFileBufferBytes = size_t{1} << 16;

}  // namespace

DataRecordOn::~DataRecordOn() { EndRecording(); }

bool DataRecordOn::StartRecording(int32_t sourceType, const char* path, const double (*body)[3],
                                  const double (*right)[3], const double (*left)[3]) {
  if (path == nullptr || path[0] == '\0') {
    platform::PrintLine("请输入有效的存储路径（包含文件名，且不加文件类型后缀）！");
    return false;
  }
  std::string filePath =
      sourceType == kUtf8Path ? platform::Utf8ToLocalPath(path) : std::string(path);
  filePath += ".kraw";
  // Refused like an empty path: a recording that runs goes on.
  const std::string refusal = platform::FilePathRefusal(filePath, platform::PathText::Local);
  if (!refusal.empty()) {
    platform::PrintError("StartRecord", refusal);
    return false;
  }
  const std::lock_guard<std::mutex> control(controlLock_);
  StopLocked();

  std::vector<uint8_t> header(kraw::kHeaderSize);
  if (!kraw::BuildHeader(body, right, left, header.data())) {
    platform::PrintError("StartRecord", "the T-pose does not fit the recording's skeleton text");
    return false;
  }

  if (!queue_.Allocate(kQueueFrames)) {
    platform::PrintError("StartRecord", "not enough memory for the recording queue");
    return false;
  }
  file_ = std::fopen(filePath.c_str(), "wb");
  if (file_ == nullptr) {
    queue_.Release();
    platform::PrintLine("该文件被占用！");
    return false;
  }
  std::setvbuf(file_, nullptr, _IOFBF, kFileBufferBytes);
  kraw::ScrambleRecord(header.data(), header.size(), kraw::BlockKind::Header);
  if (std::fwrite(header.data(), 1, header.size(), file_) != header.size() ||
      std::fflush(file_) != 0) {
    std::fclose(file_);
    file_ = nullptr;
    queue_.Release();
    platform::PrintError("StartRecord", "cannot write \"" + filePath + "\"");
    return false;
  }
  filePath_ = filePath;
  writeFailed_ = false;
  overflowReported_ = false;
  dropped_.store(0, std::memory_order_relaxed);

  platform::KeepModuleLoaded();
  running_.store(true, std::memory_order_release);
  try {
    writer_ = std::thread(&DataRecordOn::RecordLoop, this);
  } catch (...) {
    running_.store(false);
    std::fclose(file_);
    file_ = nullptr;
    queue_.Release();
    platform::PrintError("StartRecord", "cannot start the recording thread");
    return false;
  }
  const std::lock_guard<std::mutex> hold(queueLock_);
  accepting_.store(true, std::memory_order_release);
  return true;
}

void DataRecordOn::EndRecording() {
  const std::lock_guard<std::mutex> control(controlLock_);
  StopLocked();
}

void DataRecordOn::CancelRecording() {
  const std::lock_guard<std::mutex> control(controlLock_);
  StopLocked();
  if (!filePath_.empty()) platform::DeleteLocalFile(filePath_);
}

void DataRecordOn::StopLocked() {
  {
    const std::lock_guard<std::mutex> hold(queueLock_);
    accepting_.store(false, std::memory_order_release);
  }
  if (writer_.joinable()) {
    running_.store(false, std::memory_order_release);
    writer_.join();  // the thread empties the queue before it ends
  }
  if (file_ != nullptr) {
    if (std::fclose(file_) != 0) ReportWriteFailure();
    file_ = nullptr;
  }
  queue_.Release();
}

void DataRecordOn::TakeFrame(const kraw::BodyBlock& body, const kraw::HandBlock& right,
                             const kraw::HandBlock& left, const kraw::ExtraBlock& extra) {
  if (!accepting_.load(std::memory_order_acquire)) return;
  kraw::RecordGroup group;
  uint8_t* at = group.bytes;
  kraw::EncodeBodyRecord(body, at);
  at += kraw::kBodyRecordSize;
  kraw::EncodeHandRecord(right, at);
  at += kraw::kHandRecordSize;
  kraw::EncodeHandRecord(left, at);
  at += kraw::kHandRecordSize;
  kraw::EncodeExtraRecord(extra, at);

  const std::lock_guard<std::mutex> hold(queueLock_);
  if (!accepting_.load(std::memory_order_relaxed)) return;
  kraw::RecordGroup* slot = queue_.Reserve();
  if (slot == nullptr) {
    dropped_.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  *slot = group;
  queue_.Publish();
}

// Nothing here allocates or throws; the guard is for what might one day.
void DataRecordOn::RecordLoop() {
  RunGuarded("EndRecord", "the recording stopped", [this] { WriteQueuedFrames(); });
}

void DataRecordOn::WriteQueuedFrames() {
  for (;;) {
    // Read the flag before draining: whatever was queued before it fell is written.
    const bool keepRunning = running_.load(std::memory_order_acquire);
    bool wrote = false;
    while (kraw::RecordGroup* group = queue_.Front()) {
      if (!writeFailed_ && !WriteGroup(*group)) ReportWriteFailure();
      queue_.Pop();
      wrote = true;
    }
    // Hand each batch to the system, so that a process that dies keeps its take.
    if (wrote && !writeFailed_ && std::fflush(file_) != 0) ReportWriteFailure();
    if (!overflowReported_ && dropped_.load(std::memory_order_relaxed) > 0) {
      overflowReported_ = true;
      platform::PrintErrorNoThrow(
          "InputMocapData",
          {"the recording falls behind; frames were dropped from \"", filePath_, "\""});
    }
    if (!keepRunning) return;
    platform::SleepMilliseconds(kPollMilliseconds);
  }
}

bool DataRecordOn::WriteGroup(kraw::RecordGroup& group) {
  kraw::ScrambleGroup(group);
  return std::fwrite(group.bytes, 1, sizeof(group.bytes), file_) == sizeof(group.bytes);
}

void DataRecordOn::ReportWriteFailure() noexcept {
  if (writeFailed_) return;
  writeFailed_ = true;
  platform::PrintErrorNoThrow("EndRecord",
                              {"writing \"", filePath_, "\" failed; the recording is incomplete"});
}

}  // namespace KSVodoRoviv
