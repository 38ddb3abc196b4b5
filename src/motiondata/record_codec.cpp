#include "motiondata/record_codec.h"

#include <cmath>
#include <cstring>

#include "math/packing.h"
#include "motiondata/record_layout.h"

namespace KSVodoRoviv {

namespace {

constexpr int kTimestampBytes = 4;
// Within this distance of a whole step a scaled value counts as that step
// (a decoded value times its scale can fall a few bits short of it).
constexpr double kStepSnap = 1e-6;

std::span<const FieldSpec> LayoutOf(RecordKind kind) {
  switch (kind) {
    case RecordKind::Header:
      return HeaderLayout();
    case RecordKind::Body:
      return BodyLayout();
    case RecordKind::Hand:
      return HandLayout();
    case RecordKind::Face:
      return FaceLayout();
  }
  return {};
}

template <typename T>
T* Member(void* record, std::size_t offset) {
  return reinterpret_cast<T*>(static_cast<char*>(record) + offset);
}
template <typename T>
const T* Member(const void* record, std::size_t offset) {
  return reinterpret_cast<const T*>(static_cast<const char*>(record) + offset);
}

double ScaledForPacking(double value, double scale, CodecMode mode) {
  const double scaled = value * scale;
  if (mode == CodecMode::Exact) {
    const double step = std::nearbyint(scaled);
    if (std::fabs(scaled - step) <= kStepSnap) return step;
  }
  return scaled;
}

void EncodeField(const FieldSpec& field, int bytes, double scale, const void* record,
                 std::uint8_t* out, CodecMode mode) {
  for (int i = 0; i < field.count; ++i) {
    std::uint8_t* slot = out + i * bytes;
    switch (field.coding) {
      case FieldCoding::Scaled: {
        const double value = Member<double>(record, field.memberOffset)[i];
        PackScaledInteger(ScaledForPacking(value, scale, mode), bytes, true, slot);
        break;
      }
      case FieldCoding::ContactByte: {
        const double value = Member<double>(record, field.memberOffset)[i];
        *slot =
            static_cast<std::uint8_t>(static_cast<std::uint64_t>(TruncateToInt64(value)) & 0xFFu);
        break;
      }
      case FieldCoding::CodeByte:
        *slot =
            static_cast<std::uint8_t>(Member<std::uint32_t>(record, field.memberOffset)[i] & 0xFFu);
        break;
      case FieldCoding::FlagByte:
        *slot = Member<std::uint8_t>(record, field.memberOffset)[i];
        break;
      case FieldCoding::Timestamp: {
        std::uint32_t stamp = Member<std::uint32_t>(record, field.memberOffset)[i];
        // The file form writes the stamp as a signed value packed unsigned.
        if (mode == CodecMode::File && stamp > 0x7FFFFFFFu) stamp = 0;
        PackScaledInteger(static_cast<double>(stamp), kTimestampBytes, false, slot);
        break;
      }
    }
  }
}

void DecodeField(const FieldSpec& field, int bytes, double scale, const std::uint8_t* in,
                 void* record, CodecMode mode) {
  for (int i = 0; i < field.count; ++i) {
    const std::uint8_t* slot = in + i * bytes;
    switch (field.coding) {
      case FieldCoding::Scaled:
        Member<double>(record, field.memberOffset)[i] =
            static_cast<double>(UnpackScaledInteger(slot, bytes, true)) / scale;
        break;
      case FieldCoding::ContactByte:
        Member<double>(record, field.memberOffset)[i] = static_cast<double>(*slot);
        break;
      case FieldCoding::CodeByte:
        Member<std::uint32_t>(record, field.memberOffset)[i] = *slot;
        break;
      case FieldCoding::FlagByte:
        Member<std::uint8_t>(record, field.memberOffset)[i] =
            mode == CodecMode::Exact ? *slot : static_cast<std::uint8_t>(*slot != 0 ? 1 : 0);
        break;
      case FieldCoding::Timestamp:
        Member<std::uint32_t>(record, field.memberOffset)[i] =
            static_cast<std::uint32_t>(UnpackScaledInteger(slot, kTimestampBytes, false));
        break;
    }
  }
}

template <typename Record>
int Encode(const Record& record, int version, std::uint8_t* out, CodecMode mode) {
  return WalkLayout(LayoutOf(KindOf<Record>()), version,
                    [&](const FieldSpec& field, int bytes, double scale, int offset) {
                      EncodeField(field, bytes, scale, &record, out + offset, mode);
                    });
}

template <typename Record>
int Decode(const std::uint8_t* in, Record& record, int version, CodecMode mode) {
  return WalkLayout(LayoutOf(KindOf<Record>()), version,
                    [&](const FieldSpec& field, int bytes, double scale, int offset) {
                      DecodeField(field, bytes, scale, in + offset, &record, mode);
                    });
}

}  // namespace

int RecordSize(RecordKind kind, int version) {
  return WalkLayout(LayoutOf(kind), version, [](const FieldSpec&, int, double, int) {});
}

int EncodeRecord(const MotionData& header, int version, std::uint8_t* out, CodecMode mode) {
  return Encode(header, version, out, mode);
}
int EncodeRecord(const BodyFrame& frame, int version, std::uint8_t* out, CodecMode mode) {
  return Encode(frame, version, out, mode);
}
int EncodeRecord(const HandFrame& frame, int version, std::uint8_t* out, CodecMode mode) {
  return Encode(frame, version, out, mode);
}
int EncodeRecord(const FaceFrame& frame, int version, std::uint8_t* out, CodecMode mode) {
  return Encode(frame, version, out, mode);
}

int DecodeRecord(const std::uint8_t* in, MotionData& header, int version, CodecMode mode) {
  return Decode(in, header, version, mode);
}
int DecodeRecord(const std::uint8_t* in, BodyFrame& frame, int version, CodecMode mode) {
  return Decode(in, frame, version, mode);
}
int DecodeRecord(const std::uint8_t* in, HandFrame& frame, int version, CodecMode mode) {
  return Decode(in, frame, version, mode);
}
int DecodeRecord(const std::uint8_t* in, FaceFrame& frame, int version, CodecMode mode) {
  return Decode(in, frame, version, mode);
}

}  // namespace KSVodoRoviv
