/*
 * Parses the bytes of a binary FBX file into a document tree. The file header comes first, because
 * its byte order and version decide how every later number is loaded and how wide record headers
 * are. Records are then read recursively, and each one is held to the end of its parent and each
 * value to the end of its record's value bytes. Little-endian arrays stay in their stored form,
 * shared with the input or copied; big-endian ones are unpacked and reversed at once. The first
 * error stops the read, and the document may then be partly filled.
 */
#include <algorithm>
#include <array>
#include <cstring>

#include "fbxio/binary_format.h"
#include "fbxio/document_io.h"

namespace KSVodoRoviv::fbx {

namespace {

// Neither the bytes nor the limits are copied, so both must outlive the reader.
class BinaryReader {
 public:
  BinaryReader(std::span<const std::uint8_t> bytes, std::shared_ptr<const void> owner,
               const DocumentLimits& limits)
      : bytes_(bytes), owner_(std::move(owner)), limits_(limits) {}

  bool Read(Document& out, std::string& error) {
    // The size is tested first, so that the byte order and version can be read without further
    // checks. The comparison stops before the byte-order byte, which may hold either of two
    // values.
    if (bytes_.size() < binary::kHeaderSize ||
        std::memcmp(bytes_.data(), binary::kMagic.data(), binary::kByteOrderAt) != 0 ||
        (bytes_[binary::kByteOrderAt] != binary::kLittleEndian &&
         bytes_[binary::kByteOrderAt] != binary::kBigEndian)) {
      return Fail(error, "the binary FBX header is damaged");
    }
    // This has to be known before the first Load, as the version is already stored in the file's
    // byte order.
    bigEndian_ = bytes_[binary::kByteOrderAt] == binary::kBigEndian;
    version_ = Load<std::uint32_t>(binary::kMagic.size());
    if (std::string reason = UnsupportedVersion(version_); !reason.empty()) {
      return Fail(error, std::move(reason));
    }
    // Below 7500 a record header takes 3 * 4 + 1 = 13 bytes, from 7500 on 3 * 8 + 1 = 25.
    wide_ = version_ >= binary::kFirstWideVersion;
    headerSize_ = binary::RecordHeaderSize(version_);
    out.version = version_;
    out.format = DocumentFormat::Binary;
    out.nodes.clear();
    std::size_t pos = binary::kHeaderSize;
    out.nodes.reserve(CountRecords(pos, bytes_.size()));
    // The loop ends at the null record, and what follows it is not read; it also ends when too few
    // bytes for another header are left.
    while (pos + headerSize_ <= bytes_.size()) {
      if (IsNullRecord(pos)) return true;
      if (!ReadRecord(pos, bytes_.size(), 1, out.nodes.emplace_back(), error)) return false;
    }
    // Some writers end the list at the end of the file without a null record.
    if (out.nodes.empty()) return Fail(error, "file holds no records");
    return true;
  }

 private:
  // A number in the file's byte order.
  template <typename T>
  T Load(std::size_t pos) const {
    // There is no bounds check here: the caller must know that sizeof(T) bytes follow pos. Copying
    // allows any alignment.
    std::array<std::uint8_t, sizeof(T)> raw;
    std::memcpy(raw.data(), bytes_.data() + pos, sizeof(T));
    if (bigEndian_) std::reverse(raw.begin(), raw.end());
    T v;
    std::memcpy(&v, raw.data(), sizeof(T));
    return v;
  }

  // Returns false so that callers can set the message and leave in one statement.
  static bool Fail(std::string& error, std::string text) {
    error = std::move(text);
    return false;
  }

  // The fields of a record header, which the caller has checked to lie
  // within the buffer. A null record is a header of zeros.
  struct RecordHeader {
    // These are 64 bits wide for both header forms, so the checks on them are written once.
    std::uint64_t endOffset = 0;
    std::uint64_t valueCount = 0;
    std::uint64_t valueBytes = 0;
    std::size_t nameLength = 0;
    std::size_t nameAt = 0;  // the first byte past the header

    bool IsNull() const { return (endOffset | valueCount | valueBytes | nameLength) == 0; }
  };

  RecordHeader HeaderAt(std::size_t pos) const {
    RecordHeader h;
    // With 4-byte fields the name length lies at pos + 12 and the name at pos + 13; with 8-byte
    // fields they lie at pos + 24 and pos + 25.
    const std::size_t offsetSize = wide_ ? 8 : 4;
    h.endOffset = LoadOffset(pos);
    h.valueCount = LoadOffset(pos + offsetSize);
    h.valueBytes = LoadOffset(pos + 2 * offsetSize);
    h.nameLength = bytes_[pos + 3 * offsetSize];
    h.nameAt = pos + 3 * offsetSize + 1;
    return h;
  }

  std::uint64_t LoadOffset(std::size_t pos) const {
    return wide_ ? Load<std::uint64_t>(pos) : Load<std::uint32_t>(pos);
  }

  // Where the record of a (non-null) header ends, or 0 when the header
  // contradicts itself or runs past `limit`. A named record with end offset
  // 0 has no children and ends with its values.
  static std::size_t RecordEnd(const RecordHeader& h, std::size_t limit) {
    // The header must already lie within limit, so that limit - cursor cannot wrap. The result 0
    // is free to mean failure, because a real end is never before nameAt, which is above 0.
    const std::size_t cursor = h.nameAt;
    if (h.endOffset == 0 && h.nameLength != 0) {
      // The sizes are compared with what is left instead of being added up, since a huge
      // valueBytes could overflow the sum. With nameAt 40, a name of 5 and 10 value bytes, the
      // record ends at 55.
      if (h.nameLength > limit - cursor || h.valueBytes > limit - cursor - h.nameLength) return 0;
      return cursor + h.nameLength + static_cast<std::size_t>(h.valueBytes);
    }
    // The end lies past the record's own header, else the sizes measured
    // from it underflow.
    if (h.endOffset < cursor || h.endOffset > limit) return 0;
    return static_cast<std::size_t>(h.endOffset);
  }

  // The records of a list from pos on, counted by following their ends so
  // that the list is allocated once. The count stops at damage, which
  // reading the records then reports.
  std::size_t CountRecords(std::size_t pos, std::size_t limit) const {
    std::size_t count = 0;
    // pos never passes limit, as RecordEnd returns nothing beyond it, so the subtraction cannot
    // wrap. Each counted record covers at least its own header, which bounds the count, and the
    // memory reserved from it, by the size of the input.
    while (limit - pos >= headerSize_) {
      const RecordHeader h = HeaderAt(pos);
      if (h.IsNull()) break;
      const std::size_t next = RecordEnd(h, limit);
      // Stops at the 0 that RecordEnd returns for a bad header; going on from there would start
      // again at the front of the file.
      if (next <= pos) break;
      pos = next;
      ++count;
    }
    return count;
  }

  bool IsNullRecord(std::size_t pos) const { return HeaderAt(pos).IsNull(); }

  // One record starting at pos and ending no later than limit.
  bool ReadRecord(std::size_t& pos, std::size_t limit, int depth, Node& node, std::string& error) {
    // The top level passes depth 1 and each child one more, so this bounds the recursion and with
    // it the use of the stack.
    if (depth > limits_.maxDepth) return Fail(error, "records are nested too deeply");
    if (limit - pos < headerSize_) return Fail(error, "record header runs past its parent");
    const RecordHeader h = HeaderAt(pos);
    const std::size_t end = RecordEnd(h, limit);
    if (end == 0) {
      return Fail(error, "record at byte " + std::to_string(pos) + " has a bad end offset");
    }
    std::size_t cursor = h.nameAt;
    // RecordEnd gives no end before nameAt, so the subtraction cannot wrap. The same holds for the
    // value bytes below, once the name is known to fit.
    if (end - cursor < h.nameLength) return Fail(error, "record name runs past the record");
    node.name.assign(reinterpret_cast<const char*>(bytes_.data() + cursor), h.nameLength);
    cursor += h.nameLength;
    if (h.valueBytes > end - cursor) return Fail(error, "record values run past the record");
    const std::size_t valuesEnd = cursor + static_cast<std::size_t>(h.valueBytes);
    // Every value takes at least two bytes, which bounds the count.
    if (h.valueCount > h.valueBytes / 2) {
      return Fail(error, "record claims more values than bytes");
    }
    node.values.reserve(static_cast<std::size_t>(h.valueCount));
    for (std::uint64_t i = 0; i < h.valueCount; ++i) {
      if (!ReadValue(cursor, valuesEnd, node, error)) {
        // The name is added here and not where a child record fails, so the message names just the
        // record that holds the bad value.
        error = "record \"" + node.name + "\": " + error;
        return false;
      }
    }
    // The values must fill their bytes exactly; otherwise the children would be read from the
    // wrong place.
    if (cursor != valuesEnd) return Fail(error, "record \"" + node.name + "\" has stray bytes");
    if (cursor < end) node.children.reserve(CountRecords(cursor, end));
    while (cursor < end) {
      // A child list may end with a null record or simply at the record's end. With 13-byte
      // headers and an end at 100, a null record is accepted at 87 and nowhere earlier. A rest
      // shorter than a header goes to ReadRecord, which rejects it.
      if (end - cursor >= headerSize_ && IsNullRecord(cursor)) {
        cursor += headerSize_;
        if (cursor != end) return Fail(error, "data after the end of a child list");
        break;
      }
      // The reference to the new child stays valid during the call, because the recursion adds to
      // the child's own lists and not to this one.
      if (!ReadRecord(cursor, end, depth + 1, node.children.emplace_back(), error)) return false;
    }
    // The caller's position moves on success alone.
    pos = end;
    return true;
  }

  bool ReadValue(std::size_t& cursor, std::size_t end, Node& node, std::string& error) {
    if (cursor >= end) return Fail(error, "value list ends early");
    const char code = static_cast<char>(bytes_[cursor++]);
    // The enum values are the type codes themselves; a code that matches none of them passes
    // through the switch to the error at the end.
    const auto type = static_cast<ValueType>(code);
    // Counted after the type code, so it covers the value's own header and data.
    const std::size_t left = end - cursor;
    const auto need = [&](std::size_t n) { return left >= n; };
    const auto pastEnd = [&] { return Fail(error, "value runs past the end of its record"); };
    // A scalar stored as a T, kept as an integer or a real.
    const auto scalar = [&]<typename T>(T) {
      if (!need(sizeof(T))) return pastEnd();
      if constexpr (std::is_floating_point_v<T>) {
        Value::AppendReal(node.values, type, Load<T>(cursor));
      } else {
        Value::AppendInteger(node.values, type, Load<T>(cursor));
      }
      cursor += sizeof(T);
      return true;
    };
    switch (type) {
      case ValueType::Bool:  // the stored byte
      case ValueType::UInt8:
        return scalar(std::uint8_t{});
      case ValueType::Int16:
        return scalar(std::int16_t{});
      case ValueType::Int32:
        return scalar(std::int32_t{});
      case ValueType::Float32:
        return scalar(float{});
      case ValueType::Int64:
        return scalar(std::int64_t{});
      case ValueType::Float64:
        return scalar(double{});
      case ValueType::String:
      case ValueType::Raw: {
        if (!need(binary::kTextHeaderSize)) return pastEnd();
        const std::uint32_t length = Load<std::uint32_t>(cursor);
        // The test before this one keeps the subtraction from wrapping. With 10 bytes left, 4 go
        // to the length field and the text may have at most 6.
        if (left - binary::kTextHeaderSize < length) return pastEnd();
        const auto* p = bytes_.data() + cursor + binary::kTextHeaderSize;
        Value::AppendText(node.values, type, std::string(reinterpret_cast<const char*>(p), length));
        cursor += binary::kTextHeaderSize + std::size_t{length};
        return true;
      }
      case ValueType::BoolArray:
      case ValueType::CharArray:
      case ValueType::Int32Array:
      case ValueType::Int64Array:
      case ValueType::Float32Array:
      case ValueType::Float64Array: {
        if (!need(binary::kArrayHeaderSize)) return pastEnd();
        PackedArray packed;
        packed.count = Load<std::uint32_t>(cursor);
        packed.encoding = Load<std::uint32_t>(cursor + 4);
        const std::uint32_t stored = Load<std::uint32_t>(cursor + 8);
        if (left - binary::kArrayHeaderSize < stored) return pastEnd();
        if (packed.encoding != PackedArray::kPlain && packed.encoding != PackedArray::kDeflated) {
          return Fail(error, "unknown array encoding");
        }
        // The limit applies to the unpacked size, so a small deflated array cannot claim a huge
        // one. Dividing the limit avoids an overflow in count times size: 800 bytes allow 100
        // doubles.
        if (packed.count > limits_.maxArrayBytes / ArrayElementSize(type)) {
          return Fail(error, "array is too large");
        }
        // 10 plain doubles must be stored in exactly 80 bytes. For a deflated array the stored
        // size is the compressed one and says nothing about the count.
        if (packed.encoding == PackedArray::kPlain &&
            std::size_t{packed.count} * ArrayElementSize(type) != stored) {
          return Fail(error, "array length does not match its element count");
        }
        const auto* p = bytes_.data() + cursor + binary::kArrayHeaderSize;
        if (bigEndian_) {
          // Documents hold little-endian arrays: these are decoded now.
          if (!ToLittleEndian(type, packed, p, stored, error)) return false;
        } else if (owner_) {
          // The array points into the input without a copy, and its share of the owner keeps those
          // bytes alive after the read.
          packed.owner = owner_;
          packed.data = p;
          packed.size = stored;
        } else {
          // Without an owner the input may be gone once the read returns, so the array takes a
          // copy. A deflated array is copied as stored, not unpacked.
          packed = PackedArray::Own(packed.count, packed.encoding,
                                    std::vector<std::uint8_t>(p, p + stored));
        }
        Value::AppendPacked(node.values, type, std::move(packed));
        cursor += binary::kArrayHeaderSize + std::size_t{stored};
        return true;
      }
    }
    // The cast makes a code from 0x80 up print as 128 to 255 and not as a negative number.
    return Fail(error, std::string("unknown value type code ") +
                           std::to_string(static_cast<unsigned char>(code)));
  }

  // The plain little-endian elements of an array stored big-endian.
  bool ToLittleEndian(ValueType type, PackedArray& packed, const std::uint8_t* stored,
                      std::size_t storedSize, std::string& error) const {
    // The array points at the stored bytes just long enough to be unpacked; its final form below
    // owns its data and no longer depends on the input.
    packed.data = stored;
    packed.size = storedSize;
    std::vector<std::uint8_t> plain;
    if (!InflatePacked(type, packed, plain, &error, limits_.maxArrayBytes)) return false;
    const std::size_t elementSize = ArrayElementSize(type);
    // Elements of one byte have no order to change. Each step reverses a whole element, so the
    // loop relies on InflatePacked giving a multiple of the element size.
    for (std::size_t at = 0; elementSize > 1 && at < plain.size(); at += elementSize) {
      std::reverse(plain.begin() + static_cast<std::ptrdiff_t>(at),
                   plain.begin() + static_cast<std::ptrdiff_t>(at + elementSize));
    }
    // The encoding becomes plain whatever it was in the file, to match the bytes now held; the
    // count stays.
    packed = PackedArray::Own(packed.count, PackedArray::kPlain, std::move(plain));
    return true;
  }

  std::span<const std::uint8_t> bytes_;
  std::shared_ptr<const void> owner_;  // null: arrays copy their bytes
  const DocumentLimits& limits_;
  std::uint32_t version_ = 0;
  std::size_t headerSize_ = 0;  // of a record, by the version
  bool wide_ = false;
  bool bigEndian_ = false;
};

}  // namespace

bool ReadBinaryDocument(std::span<const std::uint8_t> bytes, Document& out, std::string& error,
                        const DocumentLimits& limits, std::shared_ptr<const void> owner) {
  // A non-null owner must be what keeps the bytes alive, since the arrays of the document will
  // point into them.
  BinaryReader reader(bytes, std::move(owner), limits);
  return reader.Read(out, error);
}

}  // namespace KSVodoRoviv::fbx
