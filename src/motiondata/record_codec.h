#pragma once

#include <cstdint>

#include "kinovar/kinovar.h"

namespace KSVodoRoviv {

// The four records of a motion-data file. A header record holds a take's
// reference positions and frequency; a frame record one frame of one part.
enum class RecordKind { Header, Body, Hand, Face };

// File: the coding of the file format. Exact: the same bytes, but a value that
// came out of decoding encodes to the very bytes it came from (scaled values
// snap to their step, flag bytes and timestamps keep all their bits); used where
// scrambled bytes must pass through a record without loss.
enum class CodecMode { File, Exact };

// Version 0 and 2 records use the long form, with wider header positions and
// root velocity and other scales; every other version the short form.
// Versions below 0 (the legacy form) read as the oldest short layout, versions
// above 4 as version 4.
int RecordSize(RecordKind kind, int version);

// The longest record of any version (the version 0 and 2 header record).
inline constexpr int kLongestRecordBytes = 569;

// Each encoder writes RecordSize(kind, version) bytes and returns that number;
// each decoder reads as many and returns it, writing only the fields that the
// version's layout holds. The buffers are the caller's, of at least that size.
int EncodeRecord(const MotionData& header, int version, std::uint8_t* out,
                 CodecMode mode = CodecMode::File);
int EncodeRecord(const BodyFrame& frame, int version, std::uint8_t* out,
                 CodecMode mode = CodecMode::File);
int EncodeRecord(const HandFrame& frame, int version, std::uint8_t* out,
                 CodecMode mode = CodecMode::File);
int EncodeRecord(const FaceFrame& frame, int version, std::uint8_t* out,
                 CodecMode mode = CodecMode::File);

int DecodeRecord(const std::uint8_t* in, MotionData& header, int version,
                 CodecMode mode = CodecMode::File);
int DecodeRecord(const std::uint8_t* in, BodyFrame& frame, int version,
                 CodecMode mode = CodecMode::File);
int DecodeRecord(const std::uint8_t* in, HandFrame& frame, int version,
                 CodecMode mode = CodecMode::File);
int DecodeRecord(const std::uint8_t* in, FaceFrame& frame, int version,
                 CodecMode mode = CodecMode::File);

}  // namespace KSVodoRoviv
