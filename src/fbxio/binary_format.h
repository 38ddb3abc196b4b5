#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The byte layout of binary FBX files, shared by the reader and the writer.
//
//   header      22 bytes of magic, the byte order (0 little-, 1 big-endian:
//               every number of the file, array elements too, is in it), u32
//               version
//   records     each: end offset, value count, value bytes (u32 each before 7.5,
//               u64 from 7.5 on), u8 name length, name, values, child records,
//               and a null record (all-zero header) closing a child list. An
//               end offset of 0 with a name marks a record without children
//               that ends with its values, as one writer puts them.
//   null record closing the top-level list
//   footer      16-byte footer id, zeros up to a 16-byte boundary, u32 0,
//               u32 version, 120 zeros, 16 bytes of closing magic
namespace KSVodoRoviv::fbx::binary {

inline constexpr std::string_view kMagic{"Kaydara FBX Binary  \0\x1a\0", 23};
inline constexpr std::size_t kHeaderSize = kMagic.size() + 4;
// The last byte of the magic tells the byte order; we write little-endian.
inline constexpr std::size_t kByteOrderAt = kMagic.size() - 1;
inline constexpr std::uint8_t kLittleEndian = 0;
inline constexpr std::uint8_t kBigEndian = 1;

inline constexpr std::uint32_t kFirstWideVersion = 7500;  // 64-bit record offsets from here

// A record header: three offsets or sizes and the name's length byte.
constexpr std::size_t RecordHeaderSize(std::uint32_t version) {
  const std::size_t offset = version >= kFirstWideVersion ? 8 : 4;
  return 3 * offset + 1;
}

// A value is its one-byte type code, then a scalar; or a u32
// length and the bytes of a string or raw value; or an array header (u32
// element count, u32 encoding, u32 stored bytes) and the stored bytes.
inline constexpr std::size_t kTextHeaderSize = 4;
inline constexpr std::size_t kArrayHeaderSize = 12;
inline constexpr std::size_t kWidestScalarSize = 8;

// The words that open the magic: a file that starts with them is taken as
// binary, so that damage further on is reported as such.
inline constexpr std::size_t kMagicWordsSize = 18;
static_assert(kMagicWordsSize <= kMagic.size());

// Strict readers recompute the footer id from the file id and the creation
// time; this triple is one that they accept, so every file we write carries it.
inline constexpr std::array<std::uint8_t, 16> kFileId = {
    0x28, 0xb3, 0x2a, 0xeb, 0xb6, 0x24, 0xcc, 0xc2, 0xbf, 0xc8, 0xb0, 0x2a, 0xa9, 0x2b, 0xfc, 0xf1};
inline constexpr std::string_view kCreationTime = "1970-01-01 10:00:00:000";
inline constexpr std::array<std::uint8_t, 16> kFooterId = {
    0xfa, 0xbc, 0xab, 0x09, 0xd0, 0xc8, 0xd4, 0x66, 0xb1, 0x76, 0xfb, 0x83, 0x1c, 0xf7, 0x26, 0x7e};
inline constexpr std::array<std::uint8_t, 16> kClosingMagic = {
    0xf8, 0x5a, 0x8c, 0x6a, 0xde, 0xf5, 0xd9, 0x7e, 0xec, 0xe9, 0x0c, 0xe3, 0x75, 0x8f, 0x29, 0x0b};
inline constexpr std::size_t kFooterZeros = 120;
inline constexpr std::size_t kFooterAlignment = 16;

// Arrays at least this large are written compressed.
inline constexpr std::size_t kCompressFromBytes = 128;

}  // namespace KSVodoRoviv::fbx::binary
