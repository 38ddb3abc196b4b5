#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace KSVodoRoviv {

// How the values of a field are stored.
enum class FieldCoding : std::uint8_t {
  Scaled,       // doubles times a scale, truncated, signed big-endian in 2 or 3 bytes
  ContactByte,  // a double's truncation, its low 8 bits; reads back as 0.0 .. 255.0
  CodeByte,     // a 32-bit code's low 8 bits
  FlagByte,     // a byte as it is; a file reader sees 1 for any non-zero byte
  Timestamp,    // 4 bytes unsigned, big-endian; a stamp with the top bit set is written as 0
};

// One field of a record layout: where its values sit in the record struct and
// how many bytes each takes in the short and the long form.
struct FieldSpec {
  FieldCoding coding;
  std::size_t memberOffset;  // byte offset of the first value in the struct
  int count;                 // values in the field
  int shortBytes;
  int longBytes;
  double shortScale;
  double longScale;
  int sinceVersion;  // present in versions >= this one
};

std::span<const FieldSpec> HeaderLayout();
std::span<const FieldSpec> BodyLayout();
std::span<const FieldSpec> HandLayout();
std::span<const FieldSpec> FaceLayout();

inline bool IsLongForm(int version) { return version == 0 || version == 2; }

// Calls visit(field, bytesPerValue, scale, recordOffset) for every field the
// version's layout holds, in file order, and returns the record's length.
// The encoder and the decoder both walk a layout through this.
template <typename Visit>
int WalkLayout(std::span<const FieldSpec> layout, int version, Visit&& visit) {
  const bool longForm = IsLongForm(version);
  int offset = 0;
  for (const FieldSpec& field : layout) {
    if (version < field.sinceVersion) continue;
    const int bytes = longForm ? field.longBytes : field.shortBytes;
    visit(field, bytes, longForm ? field.longScale : field.shortScale, offset);
    offset += field.count * bytes;
  }
  return offset;
}

}  // namespace KSVodoRoviv
