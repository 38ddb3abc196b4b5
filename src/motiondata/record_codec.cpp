/*
 * Turns header and frame records into file bytes and back, driven by the layout tables. A public
 * overload picks the table by the record's type, WalkLayout hands over each field with the width,
 * scale and offset for the version, and EncodeField or DecodeField converts it according to its
 * coding. Size, encoding and decoding share that walk, so a change to a table reaches all three.
 * Nothing is kept between calls.
 */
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
  // Reached only for a value outside the enum, as all four kinds return above.
  return {};
}

// The kind of record each type is coded as.
constexpr RecordKind KindOf(const MotionData&) { return RecordKind::Header; }
constexpr RecordKind KindOf(const BodyFrame&) { return RecordKind::Body; }
constexpr RecordKind KindOf(const HandFrame&) { return RecordKind::Hand; }
constexpr RecordKind KindOf(const FaceFrame&) { return RecordKind::Face; }

// Reads a member through its byte offset, so T must be the member's real element type. Nested
// arrays are treated as one flat run: 23 x 3 positions become 69 doubles.
template <typename T>
T* Member(void* record, std::size_t offset) {
  return reinterpret_cast<T*>(static_cast<char*>(record) + offset);
}
template <typename T>
const T* Member(const void* record, std::size_t offset) {
  return reinterpret_cast<const T*>(static_cast<const char*>(record) + offset);
}

// Runs body.template operator()<W>() for a scaled field of W = 2 or 3 bytes.
// A constant width lets the packing fold to a few instructions a value.
template <typename Body>
void ForWidth(int bytes, const Body& body) {
  // Any width other than 2 is handled as 3, so a scaled field in the tables must use one of these
  // two.
  if (bytes == 2) {
    body.template operator()<2>();
  } else {
    body.template operator()<3>();
  }
}

// A stored 29 at scale 100 decodes to 0.29, and 0.29 * 100 gives 28.999999999999996. Exact mode
// hands on 29, while File mode hands on the product unchanged. Values farther than the tolerance
// from a step are not snapped in either mode.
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
  const int n = field.count;
  switch (field.coding) {
    case FieldCoding::Scaled: {
      const double* values = Member<double>(record, field.memberOffset);
      ForWidth(bytes, [&]<int kBytes>() {
        for (int i = 0; i < n; ++i) {
          PackScaledInteger(ScaledForPacking(values[i], scale, mode), kBytes, true,
                            out + i * kBytes);
        }
      });
      break;
    }
    case FieldCoding::ContactByte: {
      const double* values = Member<double>(record, field.memberOffset);
      for (int i = 0; i < n; ++i) {
        // Drops the fraction and keeps the low byte: 1.9 is stored as 1, 256.0 as 0 and -1.0 as
        // 255.
        out[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(TruncateToInt64(values[i])) &
                                           0xFFu);
      }
      break;
    }
    case FieldCoding::CodeByte: {
      const std::uint32_t* codes = Member<std::uint32_t>(record, field.memberOffset);
      // Only the low eight bits are stored, so a code of 300 becomes 44.
      for (int i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(codes[i] & 0xFFu);
      break;
    }
    case FieldCoding::FlagByte:
      // Flags are copied unchanged in both modes; File mode reduces them to 0 or 1 only when
      // decoding.
      std::memcpy(out, Member<std::uint8_t>(record, field.memberOffset),
                  static_cast<std::size_t>(n));
      break;
    case FieldCoding::Timestamp: {
      const std::uint32_t* stamps = Member<std::uint32_t>(record, field.memberOffset);
      for (int i = 0; i < n; ++i) {
        // In File mode a stamp of 2147483648 is written as 0, while 2147483647 is kept. In
        // milliseconds that limit is just under 24.9 days.
        std::uint32_t stamp = stamps[i];
        // The file form writes the stamp as a signed value packed unsigned.
        if (mode == CodecMode::File && stamp > 0x7FFFFFFFu) stamp = 0;
        PackScaledInteger(static_cast<double>(stamp), kTimestampBytes, false,
                          out + i * kTimestampBytes);
      }
      break;
    }
  }
}

void DecodeField(const FieldSpec& field, int bytes, double scale, const std::uint8_t* in,
                 void* record, CodecMode mode) {
  const int n = field.count;
  switch (field.coding) {
    case FieldCoding::Scaled: {
      double* values = Member<double>(record, field.memberOffset);
      ForWidth(bytes, [&]<int kBytes>() {
        for (int i = 0; i < n; ++i) {
          // Undoes the encoder's multiplication: a stored 12345 at scale 10000 becomes 1.2345.
          values[i] =
              static_cast<double>(UnpackScaledInteger(in + i * kBytes, kBytes, true)) / scale;
        }
      });
      break;
    }
    case FieldCoding::ContactByte: {
      double* values = Member<double>(record, field.memberOffset);
      for (int i = 0; i < n; ++i) values[i] = static_cast<double>(in[i]);
      break;
    }
    case FieldCoding::CodeByte: {
      std::uint32_t* codes = Member<std::uint32_t>(record, field.memberOffset);
      for (int i = 0; i < n; ++i) codes[i] = in[i];
      break;
    }
    case FieldCoding::FlagByte: {
      std::uint8_t* flags = Member<std::uint8_t>(record, field.memberOffset);
      for (int i = 0; i < n; ++i) {
        // A stored 7 reads as 1 in File mode and stays 7 in Exact mode, which must be able to
        // write the same byte again.
        flags[i] = mode == CodecMode::Exact ? in[i] : static_cast<std::uint8_t>(in[i] != 0 ? 1 : 0);
      }
      break;
    }
    case FieldCoding::Timestamp: {
      std::uint32_t* stamps = Member<std::uint32_t>(record, field.memberOffset);
      for (int i = 0; i < n; ++i) {
        stamps[i] = static_cast<std::uint32_t>(
            UnpackScaledInteger(in + i * kTimestampBytes, kTimestampBytes, false));
      }
      break;
    }
  }
}

template <typename Record>
int Encode(const Record& record, int version, std::uint8_t* out, CodecMode mode) {
  return WalkLayout(LayoutOf(KindOf(record)), version,
                    [&](const FieldSpec& field, int bytes, double scale, int offset) {
                      EncodeField(field, bytes, scale, &record, out + offset, mode);
                    });
}

// Fields that the version lacks are left as they were, so a reused record keeps old values there.
// A version 2 frame, for instance, does not touch timestamp; clear the record first if that
// matters.
template <typename Record>
int Decode(const std::uint8_t* in, Record& record, int version, CodecMode mode) {
  return WalkLayout(LayoutOf(KindOf(record)), version,
                    [&](const FieldSpec& field, int bytes, double scale, int offset) {
                      DecodeField(field, bytes, scale, in + offset, &record, mode);
                    });
}

}  // namespace

// The empty callback leaves just the sum of the field widths. kLongestRecordBytes is a separate
// constant and must be raised by hand if a layout grows past it.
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

// A lossless round trip needs Exact here as well as in EncodeRecord, because File decoding has
// already collapsed the flag bytes before they can be encoded again.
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
