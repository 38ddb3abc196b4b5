/*
 * Decodes fed motion-capture frames for one channel and passes them to its recorder and its
 * server. A T-pose or a bare mode first sets the axis convention and raises initialized_, without
 * which decoded frames go no further. InputFrame decodes into the single decodedFrame_ and feeds
 * the recorder, then the server; InputFramePlus holds a decoded frame per model id and feeds the
 * server alone. Both paths read and change convention_, so they must share a thread, while the
 * model id list may be set from another.
 */
#include "tessaline/instance.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "math/skeleton_tables.h"
#include "platform/console.h"
#include "platform/message_box.h"
#include "platform/udp_socket.h"
#include "tessaline/frame_decoding.h"
#include "tessaline/kraw_format.h"

namespace KSVodoRoviv {

namespace {

constexpr float kMinTposeExtent = 1e-5f;  // metres, summed over all body coordinates
// Becomes byte 100 in the start of a recorded block, where battery is scaled by 100.
constexpr double kFedBattery = 1.0;
constexpr uint8_t kAcceptSubCode = 1;

// Body nodes whose raw flags a PosiParams record sets.
constexpr int kPosiFlaggedNodes[] = {Index(Joint::Hips), Index(Joint::RightFoot),
                                     Index(Joint::LeftFoot), Index(Joint::RightHand),
                                     Index(Joint::LeftHand)};

// Needs a non-null pointer to at least n rows; the first NaN or infinity ends the scan.
bool AllFinite(const float (*rows)[3], int n) {
  for (int i = 0; i < n; ++i) {
    for (int c = 0; c < 3; ++c) {
      if (!std::isfinite(rows[i][c])) return false;
    }
  }
  return true;
}

void RejectTpose() {
  platform::PrintLine("请输入有效的Tpose骨架各节点在世界坐标系下的坐标！");
  platform::ShowMessageBox("Error", "Invalid initial positions!");
}

// The fields that body and hand blocks share.
template <typename Block, int N>
void FillNodeBlock(const DecodedFrame& d, const uint32_t (&words)[N],
                   const double (&quaternions)[N][4], Block& block) {
  block.frameIndex = d.frameIndex;
  block.battery = kFedBattery;
  block.frequency = static_cast<int32_t>(d.frequency);
  std::copy(words, words + N, block.nodeWords);
  // The rows lie back to back, so they are copied as one run of 4 * N doubles; the block must have
  // the same N nodes.
  std::copy(&quaternions[0][0], &quaternions[0][0] + 4 * N, &block.quaternions[0][0]);
}

}  // namespace

// The mode is stored before the checks, so a rejected T-pose still changes it, while tpose_ and
// initialized_ keep their former values.
bool VodoRovivInstance::InitialTpose(int32_t coordMode, const float (*body)[3],
                                     const float (*right)[3], const float (*left)[3]) {
  float extent = 0.0f;
  if (body != nullptr) {
    for (int i = 0; i < kTessBodyNodes; ++i) {
      extent += std::fabs(body[i][0]) + std::fabs(body[i][1]) + std::fabs(body[i][2]);
    }
  }
  convention_.coordMode = coordMode;
  const bool finite = body != nullptr && AllFinite(body, kTessBodyNodes) &&
                      (right == nullptr || AllFinite(right, kTessHandNodes)) &&
                      (left == nullptr || AllFinite(left, kTessHandNodes));
  // A body left at zeros sums to 0 and fails the extent test. DetectAxisCase stands last so that
  // it runs on a body already known to be non-null and finite.
  if (!finite || !(extent >= kMinTposeExtent) ||
      !DetectAxisCase(coordMode, body, &convention_.axisCase)) {
    RejectTpose();
    return false;
  }
  const AxisConvention& c = ConversionConvention();
  const float zero[3] = {0.0f, 0.0f, 0.0f};
  for (int i = 0; i < kTessBodyNodes; ++i) ConvertPosition(c, body[i], tpose_.body[i]);
  for (int i = 0; i < kTessHandNodes; ++i) {
    ConvertPosition(c, right != nullptr ? right[i] : zero, tpose_.right[i]);
    ConvertPosition(c, left != nullptr ? left[i] : zero, tpose_.left[i]);
  }
  initialized_ = true;
  server_.SetSkeleton(tpose_);
  return true;
}

// tpose_ stays as it is, so a later recording or accept reply uses whatever T-pose it already
// holds.
void VodoRovivInstance::InitialWithoutTpose(int32_t coordMode) {
  convention_.coordMode = coordMode;
  initialized_ = true;
}

// Rewrites the stored mode and not just the result: a mode of 7 turns into 0 at the first
// conversion, and Convention() reports 0 from then on.
const AxisConvention& VodoRovivInstance::ConversionConvention() {
  const auto mode = static_cast<CoordMode>(convention_.coordMode);
  if (mode != CoordMode::LeftHandedYUp && mode != CoordMode::LeftHandedZUp)
    convention_.coordMode = 0;
  return convention_;
}

void VodoRovivInstance::InputFrame(const MocapFrame& frame, const PosiParams* params) {
  // Compares with the last decoded index alone: 5, 5, 6 is decoded twice, but 5, 6, 5 three times.
  if (frame.frameIndex == decodedFrame_.frameIndex) return;  // a repeat
  DecodeMocapFrame(frame, ConversionConvention(), decodedFrame_);
  FeedRecorder(decodedFrame_, params);
  FeedBroadcast(decodedFrame_);
}

void VodoRovivInstance::InputFramePlus(const MocapFramePlus& frame) {
  // The acquire pairs with the release in SetModelIds, so a thread that sees the new count also
  // sees the ids stored before it.
  const int32_t count = std::min(modelIdCount_.load(std::memory_order_acquire), kMaxModelIds);
  if (count < 1) return;
  const int32_t modelId = static_cast<int32_t>(frame.modelId);
  const auto listEnd = modelIds_.begin() + count;
  if (std::find(modelIds_.begin(), listEnd, modelId) == listEnd) return;
  // The first use creates the entry. With one entry per model, models 1 and 2 can both send frame
  // index 10 without the second passing for a repeat.
  ModelFrame& entry = modelFrames_[modelId];
  if (entry.frameIndex == frame.frameIndex) return;
  // Every multi-actor frame carries its own facing direction.
  DetectAxisCase(convention_.coordMode, frame.bodyPositions, &convention_.axisCase);
  DecodeMocapFramePlus(frame, ConversionConvention(), entry);
  if (initialized_) server_.SetModelFrame(entry, modelId);
}

void VodoRovivInstance::FeedRecorder(const DecodedFrame& d, const PosiParams* params) {
  if (!initialized_ || !recorder_.IsRecording()) return;
  kraw::BodyBlock body;
  FillNodeBlock(d, d.bodyNodeWords, d.bodyQuaternions, body);
  std::copy(d.bodyPositions[0], d.bodyPositions[0] + 3, body.rootPosition);
  body.auxWord = d.auxWord;
  // The flags set here make EncodeBodyRecord write nine raw values for each of the five nodes:
  // zeros, except the first value of the hips.
  if (params != nullptr && params->enable == 1) {
    body.nodeWords[0] = params->word0;
    body.nodeWords[1] = params->word1;
    body.nodeWords[2] = 1;
    body.nodeWords[3] = params->word3;
    body.rawValues[Index(Joint::Hips)][0] = params->value;
    for (const int node : kPosiFlaggedNodes) body.rawFlags[node] = 1;
  }

  kraw::HandBlock right;
  kraw::HandBlock left;
  FillNodeBlock(d, d.rightNodeWords, d.rightQuaternions, right);
  std::copy(d.rightPositions[0], d.rightPositions[0] + 3, right.wristPosition);
  FillNodeBlock(d, d.leftNodeWords, d.leftQuaternions, left);
  std::copy(d.leftPositions[0], d.leftPositions[0] + 3, left.wristPosition);

  kraw::ExtraBlock extra;
  extra.frameIndex = d.frameIndex;
  extra.battery = kFedBattery;
  extra.frequency = body.frequency;
  extra.faceFlag0 = d.faceFlag0;
  extra.faceFlag1 = d.faceFlag1;
  std::copy(d.faceWeights, d.faceWeights + kFaceWeightCount, extra.faceValues);
  std::copy(d.faceExtraValues, d.faceExtraValues + kFaceExtraCount,
            extra.faceValues + kFaceWeightCount);
  // Each hand takes four slots, the value and then its vector: hand 0 fills 0 to 3, hand 1 fills 4
  // to 7.
  for (int k = 0; k < 2; ++k) {
    extra.handExtra[4 * k] = d.handExtra[k].value;
    std::copy(d.handExtra[k].vector, d.handExtra[k].vector + 3, extra.handExtra + 4 * k + 1);
  }
  recorder_.TakeFrame(body, right, left, extra);
}

void VodoRovivInstance::FeedBroadcast(const DecodedFrame& decoded) {
  if (!initialized_) return;
  server_.SetLatestFrame(decoded);
}

void VodoRovivInstance::SetModelIds(int32_t count, const int32_t* ids) {
  // Ids past kMaxModelIds are dropped. With a count of zero or less no id is stored, and
  // InputFramePlus then lets no model through.
  const int32_t taken = std::min(count, kMaxModelIds);
  platform::PrintLine("modelIdCount is " + std::to_string(taken));
  for (int32_t k = 0; k < taken; ++k)
    modelIds_[static_cast<size_t>(k)].store(ids[k], std::memory_order_relaxed);
  // Stored after the ids: published earlier, the count could lead the feeding thread to slots not
  // yet written.
  modelIdCount_.store(taken, std::memory_order_release);
  server_.SetModelIds(taken, ids);
}

bool VodoRovivInstance::SendAcceptConnect(const char* ipv4, uint16_t port) {
  // Comes before the checks, so the server gets the current T-pose even when this call then
  // returns false.
  server_.SetSkeleton(tpose_);
  if (!server_.IsRunning()) return false;
  platform::Ipv4Endpoint to;
  if (!platform::ParseIpv4(ipv4, port, &to)) return false;
  return server_.SendSkeleton(to, kAcceptSubCode, tpose_);
}

bool VodoRovivInstance::StartRecording(int32_t sourceType, const char* path) {
  return recorder_.StartRecording(sourceType, path, tpose_.body, tpose_.right, tpose_.left);
}

// StopAndWait runs even without initialization, since Server() lets a caller reach the server
// before any T-pose is set.
void VodoRovivInstance::Shutdown() {
  if (initialized_) {
    recorder_.EndRecording();
    server_.RequestStop();
  }
  server_.StopAndWait();
}

}  // namespace KSVodoRoviv
