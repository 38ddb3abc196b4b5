/*
 * Builds the blocks of a recording in memory: a header with fixed titles and the T-pose as both a
 * text tree and a table, and fixed-size records for the frames. The encoders clear their output
 * and then write at fixed offsets, so gaps and omitted values read as zero. Scrambling is a
 * separate step over the finished bytes and must run once, as a second pass would undo it. Nothing
 * is kept between calls, and the caller owns the buffers, which must have the full size of their
 * block.
 */
#include "tessaline/kraw_format.h"

#include <array>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "math/skeleton_tables.h"
#include "platform/number_format.h"
#include "tessaline/hand_sides.h"
#include "tessaline/wire_integers.h"

namespace KSVodoRoviv::kraw {

namespace {

// Key byte i = ((i + kOffset) * i + addend) * kMultiplier, 8-bit arithmetic.
constexpr uint8_t kOffset = 0x35;
constexpr uint8_t kMultiplier = 0x6B;
// Indexed by the value of BlockKind, so the order must follow that enum.
constexpr uint8_t kAddends[] = {0x11, 0x47, 0x83, 0xC5};  // by BlockKind

using KeyTable = std::array<uint8_t, 256>;  // the key repeats every 256 bytes

// Each step is cut to 8 bits. For i = 1 and addend 0x11: 1 + 0x35 = 0x36, then 0x36 * 1 + 0x11 =
// 0x47, then 0x47 * 0x6B = 0x1DAD, which leaves 0xAD.
constexpr KeyTable MakeKey(uint8_t addend) {
  KeyTable key{};
  for (int i = 0; i < 256; ++i) {
    const uint8_t a = static_cast<uint8_t>(i + kOffset);
    const uint8_t b = static_cast<uint8_t>(a * i + addend);
    key[static_cast<size_t>(i)] = static_cast<uint8_t>(b * kMultiplier);
  }
  return key;
}

constexpr std::array<KeyTable, 4> kKeys = {MakeKey(kAddends[0]), MakeKey(kAddends[1]),
                                           MakeKey(kAddends[2]), MakeKey(kAddends[3])};

// The nodes whose raw values a record has room for.
constexpr int kFlaggedBodyNodes[] = {Index(Joint::Hips), Index(Joint::RightFoot),
                                     Index(Joint::LeftFoot), Index(Joint::RightHand),
                                     Index(Joint::LeftHand)};
constexpr int kFlaggedHandNodes[] = {Index(HandJoint::Hand)};

// Where the parts of a body or hand record start; bytes 0-2 are the block
// start and the node words follow from kNodeWordsAt, one byte each.
struct NodeRecordLayout {
  int quaternions;  // i16 w x y z per node
  int rawFlags;     // one byte per node
  int rawValues;    // nine i32 for each flagged node whose flag is 1, packed
  int position;     // i32 x y z, millimetres
};
constexpr int kNodeWordsAt = 3;
// For 23 nodes: the words end at 3 + 23 = 26, the quaternions take 23 * 8 = 184 bytes up to 210,
// the flags end at 233, three zero bytes follow, and five nodes of 36 raw bytes fill 236 to 416.
constexpr NodeRecordLayout kBodyRecord{26, 210, 236, 416};
constexpr int kBodyAuxWordAt = 428;
// For 20 nodes: the words end at 23 and one zero byte follows, the quaternions fill 24 to 184, the
// flags run to 204, and the raw values of one node to 240.
constexpr NodeRecordLayout kHandRecord{24, 184, 204, 240};
static_assert(kBodyRecord.position + 12 == kBodyAuxWordAt && kBodyAuxWordAt + 4 == kBodyRecordSize);
static_assert(kHandRecord.position + 12 == kHandRecordSize);
constexpr int kExtraFaceFlagsAt = 3;
constexpr int kExtraFaceValuesAt = 5;
// The 78 face values from byte 5 end before byte 83, which stays zero; eight 2-byte hand values
// from 84 end at 100, the record size.
constexpr int kExtraHandExtrasAt = 84;
constexpr int kTposeRowBytes = 12;
constexpr int kSkeletonDecimals = 4;
constexpr uint8_t kDefaultFrequency = 60;  // written where the frequency byte would be 0
constexpr double kBatteryScale = 100.0;
constexpr double kQuaternionScale = 10000.0;
constexpr double kMillimetres = 1000.0;
constexpr double kRawScale = 1000.0;
constexpr double kHandExtraScale = 10000.0;

// The frame index is stored as its low byte, so frame 300 reads as 44 and a reader has to follow
// the wraps itself.
void PutBlockStart(uint32_t frameIndex, double battery, double frequency, uint8_t* out) {
  out[0] = wire::LowByte(frameIndex);
  out[1] = wire::TruncatedLowByte(battery * kBatteryScale);
  const uint8_t frequencyByte = wire::TruncatedLowByte(frequency);
  out[2] = frequencyByte == 0 ? kDefaultFrequency : frequencyByte;
}

// Eight bytes per node, w first; a component of 0.5 is stored as 5000.
template <int N>
void PutQuaternions(const double (&q)[N][4], uint8_t* out) {
  for (int node = 0; node < N; ++node) {
    for (int c = 0; c < 4; ++c)
      wire::PutTruncated16LE(out + 2 * (4 * node + c), q[node][c] * kQuaternionScale);
  }
}

// Fractions of a millimetre are cut off, not rounded: 1.2345 m is stored as 1234.
void PutMillimetres(const double* v, uint8_t* out) {
  for (int c = 0; c < 3; ++c) wire::PutTruncated32LE(out + 4 * c, v[c] * kMillimetres);
}

void PutRawValues(const double* values, uint8_t* out) {
  for (int k = 0; k < kRawValuesPerNode; ++k)
    wire::PutTruncated32LE(out + 4 * k, values[k] * kRawScale);
}

// The parts that body and hand records share; position is the block's root
// or wrist position.
template <typename Block, size_t F>
void PutNodeRecord(const Block& block, const double (&position)[3], const NodeRecordLayout& layout,
                   const int (&flaggedNodes)[F], uint8_t* out) {
  // The node count comes from the block type, so one function serves both kinds; the layout passed
  // in must be the one for that type.
  constexpr int N = static_cast<int>(std::extent_v<decltype(Block::nodeWords)>);
  PutBlockStart(block.frameIndex, block.battery, block.frequency, out);
  for (int node = 0; node < N; ++node)
    out[kNodeWordsAt + node] = wire::LowByte(block.nodeWords[node]);
  PutQuaternions(block.quaternions, out + layout.quaternions);
  uint8_t* raw = out + layout.rawValues;
  // Raw values are packed in the order of flaggedNodes, with no gap for a node that has none. If
  // just the right foot and the left hand of a body are flagged, their values start at 236 and
  // 272. A reader must walk the flags in the same order to tell whose values it has.
  for (const int node : flaggedNodes) {
    out[layout.rawFlags + node] = block.rawFlags[node];
    // A flag with another value is still copied, but brings no raw values.
    if (block.rawFlags[node] == 1) {
      PutRawValues(block.rawValues[node], raw);
      raw += 4 * kRawValuesPerNode;
    }
  }
  PutMillimetres(position, out + layout.position);
}

// Copies no terminating 0: the header must be zeroed beforehand, and the text must be shorter than
// its field.
void PutText(uint8_t* header, int offset, std::string_view text) {
  std::memcpy(header + offset, text.data(), text.size());
}

// The tree of node lines: body nodes by their parents, each hand's fingers
// under the body's hand node.
class SkeletonText {
 public:
  // Keeps the pointers, not the rows, so the arrays must outlive this object. hands_ follows
  // HandAttachment::index: right, then left.
  SkeletonText(const double (*body)[3], const double (*right)[3], const double (*left)[3])
      : body_(body), hands_{right, left} {}

  // Walks the whole tree even after a line has proved too long, and reports at the end. The + 1 is
  // for the terminating 0, so 10239 characters still fit.
  bool Build(std::string& text) {
    text = "<SKELETON><(TRANSLATION_XYZ_M)(QUATERNION_WXYZ)>\n";
    fits_ = true;
    AddBodyNode(text, Index(Joint::Hips), 0);
    return fits_ && text.size() + 1 <= static_cast<size_t>(kSkeletonFieldSize);
  }

 private:
  // t is written as it stands, a position and not an offset from the parent. The line limit counts
  // the tabs and the newline: 512 bytes pass, 513 clear fits_.
  void OpenNode(std::string& text, std::string_view name, const double* t, int depth) {
    const size_t start = text.size();
    text.append(static_cast<size_t>(depth), '\t');
    text += "<node name='";
    text += name;
    text += "' translation='(";
    for (int c = 0; c < 3; ++c) {
      if (c > 0) text += ',';
      platform::AppendFixed(text, t[c], kSkeletonDecimals);
    }
    text += ")' initialQuaternion='(1.0000,0.0000,0.0000,0.0000)'>\n";
    if (text.size() - start > static_cast<size_t>(kNodeLineLimit)) fits_ = false;
  }

  static void CloseNode(std::string& text, int depth) {
    text.append(static_cast<size_t>(depth), '\t');
    text += "</node>\n";
  }

  // Relies on parents having smaller indices than their children: the scan starts at node + 1,
  // which also makes the recursion end. Fingers are written before the node's own body children.
  void AddBodyNode(std::string& text, int node, int depth) {
    OpenNode(text, kBodyJointNames[static_cast<size_t>(node)], body_[node], depth);
    for (const HandAttachment& side : kHandAttachments) {
      if (node == side.bodyNode) AddHandChildren(text, side, 0, depth + 1);
    }
    for (int child = node + 1; child < kTessBodyNodes; ++child) {
      if (kBodyParents[static_cast<size_t>(child)] == node) AddBodyNode(text, child, depth + 1);
    }
    CloseNode(text, depth);
  }

  // Called first with node 0, the wrist, which gets no line of its own because the body's hand
  // node stands for it.
  void AddHandChildren(std::string& text, const HandAttachment& side, int node, int depth) {
    const double(*hand)[3] = hands_[side.index];
    for (int child = node + 1; child < kTessHandNodes; ++child) {
      if (kHandParents[static_cast<size_t>(child)] != node) continue;
      std::string name(SidePrefix(side.side));
      name += kHandJointSuffixes[static_cast<size_t>(child)];
      OpenNode(text, name, hand[child], depth);
      AddHandChildren(text, side, child, depth + 1);
      CloseNode(text, depth);
    }
  }

  const double (*body_)[3];
  const double (*hands_[2])[3];
  bool fits_ = true;
};

}  // namespace

void ScrambleRecord(uint8_t* block, size_t size, BlockKind kind) {
  const KeyTable& key = kKeys[static_cast<size_t>(kind)];
  // i counts from the start of the block, and its low 8 bits are enough because the key formula
  // works in 8 bits: byte 300 takes key byte 44.
  for (size_t i = 0; i < size; ++i) block[i] ^= key[i & 0xFFu];
}

void EncodeBodyRecord(const BodyBlock& block, uint8_t* out) {
  std::memset(out, 0, kBodyRecordSize);
  PutNodeRecord(block, block.rootPosition, kBodyRecord, kFlaggedBodyNodes, out);
  wire::PutU32LE(out + kBodyAuxWordAt, block.auxWord);
}

void EncodeHandRecord(const HandBlock& block, uint8_t* out) {
  std::memset(out, 0, kHandRecordSize);
  PutNodeRecord(block, block.wristPosition, kHandRecord, kFlaggedHandNodes, out);
}

void EncodeExtraRecord(const ExtraBlock& block, uint8_t* out) {
  std::memset(out, 0, kExtraRecordSize);
  PutBlockStart(block.frameIndex, block.battery, block.frequency, out);
  // Any non-zero flag is stored as 1.
  out[kExtraFaceFlagsAt] = block.faceFlag0 != 0 ? 1 : 0;
  out[kExtraFaceFlagsAt + 1] = block.faceFlag1 != 0 ? 1 : 0;
  for (int k = 0; k < kFaceValueCount; ++k)
    out[kExtraFaceValuesAt + k] = wire::LowByte(static_cast<uint32_t>(block.faceValues[k]));
  for (int k = 0; k < kHandExtraValueCount; ++k)
    wire::PutTruncated16LE(out + kExtraHandExtrasAt + 2 * k, block.handExtra[k] * kHandExtraScale);
}

// The key starts afresh at each record, and both hands use the same one. The steps must match the
// order in the group: body at 0, right hand at 432, left hand at 684, extra at 936.
void ScrambleGroup(RecordGroup& group) {
  uint8_t* at = group.bytes;
  ScrambleRecord(at, kBodyRecordSize, BlockKind::Body);
  at += kBodyRecordSize;
  ScrambleRecord(at, kHandRecordSize, BlockKind::Hand);
  at += kHandRecordSize;
  ScrambleRecord(at, kHandRecordSize, BlockKind::Hand);
  at += kHandRecordSize;
  ScrambleRecord(at, kExtraRecordSize, BlockKind::Extra);
}

bool BuildHeader(const double (*body)[3], const double (*right)[3], const double (*left)[3],
                 uint8_t* header) {
  double shifted[2][kTessHandNodes][3];
  const double(*hands[2])[3] = {right, left};
  for (const HandAttachment& side : kHandAttachments) {
    const double* wristTarget = body[side.bodyNode];
    const double* wrist = hands[side.index][0];
    for (int node = 0; node < kTessHandNodes; ++node) {
      for (int c = 0; c < 3; ++c) {
        // Adds the same offset to every node of a hand, so its shape is kept. With the wrist at x
        // = 0.10 and the body's hand node at 0.70, a finger at 0.18 moves to 0.78.
        shifted[side.index][node][c] = hands[side.index][node][c] + (wristTarget[c] - wrist[c]);
      }
    }
  }

  std::string skeleton;
  // Runs before the header is touched, so a false return leaves the caller's buffer as it was.
  if (!SkeletonText(body, shifted[0], shifted[1]).Build(skeleton)) return false;

  std::memset(header, 0, kHeaderSize);
  PutText(header, kVersionField, "<VERSION><v1.0.0>");
  PutText(header, kDataSourceField, "<DATASOURCE><RDS_BodyHandsFace>");
  PutText(header, kDataTypeField, "<DATATYPE><RDT_Motion>");
  PutText(header, kHierarchyField, "<HIERARCHY>");
  PutText(header, kAxisField,
          "<AXIS><[WorldSpace:(North-West-Up:X-Y-Z)-(Right-Handed Coordinate System)]-"
          "[Initial:(Tpose)-(Face to West)]>");
  PutText(header, kSkeletonField, skeleton);
  PutText(header, kMotionField, "<MOTION>");
  PutText(header, kTranslationTitleField, "<MOTION_SKELETONNODESTRANSLATION><XYZ*1e3>");
  uint8_t* table = header + kTposeTableField;
  // Captures table by reference and moves it on, so the order of the calls sets the layout: 276
  // bytes of body from 10880, then 240 for each hand, ending at 11636 where kMotionInfoField
  // begins.
  const auto putRows = [&table](const double(*rows)[3], int n) {
    for (int node = 0; node < n; ++node) {
      PutMillimetres(rows[node], table);
      table += kTposeRowBytes;
    }
  };
  putRows(body, kTessBodyNodes);
  putRows(shifted[0], kTessHandNodes);
  putRows(shifted[1], kTessHandNodes);
  PutText(
      header, kMotionInfoField,
      "<MOTION_INFO><(FrameIndex_1byte)(BatteryPower*1e2)(Frequency_fps)"
      "(Quaternion_nb_WXYZ*1e4)(Raw_AWM_XYZ*1e3)(RootPosition_XYZ*1e3)(FaceBlendShapes_1byte)>");
  return true;
}

}  // namespace KSVodoRoviv::kraw
