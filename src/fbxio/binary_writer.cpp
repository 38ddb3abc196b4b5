#include <zlib.h>

#include <array>
#include <cstring>
#include <limits>
#include <span>

#include "fbxio/binary_format.h"
#include "fbxio/document_io.h"

namespace KSVodoRoviv::fbx {

namespace {

// The fastest level: it shrinks keys and meshes nearly as well, and saving
// must not keep a host waiting.
constexpr int kCompressionLevel = Z_BEST_SPEED;

const Value kVersionValue = Value::Int32(static_cast<std::int32_t>(kWriteVersion));

class BinaryWriter {
 public:
  explicit BinaryWriter(std::vector<std::uint8_t>& out) : out_(out) {}

  bool Write(const Document& doc, std::string& error) {
    // Room for the whole file up front: large scenes then fill one buffer
    // instead of moving it at every doubling.
    out_.clear();
    out_.reserve(kFileFrameBytes + BytesBound(doc.nodes));
    out_.assign(binary::kMagic.begin(), binary::kMagic.end());
    Put<std::uint32_t>(kWriteVersion);
    // The identity triple goes right after the header extension, as readers expect.
    bool identityWritten = false;
    for (const Node& node : doc.nodes) {
      if (IsIdentityRecord(node.name)) continue;
      if (!WriteRecord(node, 0, error)) return false;
      if (node.name == "FBXHeaderExtension") {
        WriteIdentity();
        identityWritten = true;
      }
    }
    if (!identityWritten) WriteIdentity();
    PutNullRecord();
    WriteFooter();
    if (out_.size() > std::numeric_limits<std::uint32_t>::max()) {
      error = "scene is too large for a 7.4 binary file";
      return false;
    }
    return true;
  }

 private:
  // Header, identity records, top-level null record and footer.
  static constexpr std::size_t kFileFrameBytes = 1024;

  // At most the bytes that these records take in the file.
  static std::size_t BytesBound(const std::vector<Node>& nodes) {
    const std::size_t header = binary::RecordHeaderSize(kWriteVersion);
    std::size_t bytes = 0;
    for (const Node& node : nodes) {
      bytes += 2 * header + node.name.size() + BytesBound(node.children);
      for (const Value& v : node.values) bytes += 1 + ValueBytesBound(v);
    }
    return bytes;
  }

  static std::size_t ValueBytesBound(const Value& v) {
    if (v.IsText()) return binary::kTextHeaderSize + v.AsText().size();
    if (!v.IsArray()) return binary::kWidestScalarSize;
    if (const PackedArray* packed = v.packed()) return binary::kArrayHeaderSize + packed->size;
    // A deflated array is kept only when smaller than its plain bytes.
    return binary::kArrayHeaderSize + v.ArraySize() * ArrayElementSize(v.type());
  }

  static bool IsIdentityRecord(std::string_view name) {
    return name == "FileId" || name == "CreationTime" || name == "Creator";
  }

  void WriteIdentity() {
    std::string ignored;
    Node fileId{"FileId", {Value::Raw({binary::kFileId.begin(), binary::kFileId.end()})}, {}};
    Node time{"CreationTime", {Value::String(std::string(binary::kCreationTime))}, {}};
    Node creator{"Creator", {Value::String(creator_)}, {}};
    WriteRecord(fileId, 0, ignored);
    WriteRecord(time, 0, ignored);
    WriteRecord(creator, 0, ignored);
  }

  void WriteFooter() {
    Append(binary::kFooterId.data(), binary::kFooterId.size());
    const std::size_t pad = (binary::kFooterAlignment - out_.size() % binary::kFooterAlignment) %
                            binary::kFooterAlignment;
    out_.insert(out_.end(), pad, 0);
    Put<std::uint32_t>(0);
    Put<std::uint32_t>(kWriteVersion);
    out_.insert(out_.end(), binary::kFooterZeros, 0);
    Append(binary::kClosingMagic.data(), binary::kClosingMagic.size());
  }

  template <typename T>
  void Put(T v) {
    const std::size_t at = out_.size();
    out_.resize(at + sizeof(T));
    std::memcpy(out_.data() + at, &v, sizeof(T));
  }

  template <typename T>
  void PutAt(std::size_t at, T v) {
    std::memcpy(out_.data() + at, &v, sizeof(T));
  }

  void Append(const void* p, std::size_t n) {
    if (n == 0) return;
    const std::size_t at = out_.size();
    out_.resize(at + n);
    std::memcpy(out_.data() + at, p, n);
  }

  void PutNullRecord() { out_.insert(out_.end(), binary::RecordHeaderSize(kWriteVersion), 0); }

  bool WriteRecord(const Node& node, int depth, std::string& error) {
    if (node.name.size() > std::numeric_limits<std::uint8_t>::max()) {
      error = "record name longer than 255 bytes";
      return false;
    }
    const std::size_t start = out_.size();
    Put<std::uint32_t>(0);  // end offset, patched below
    Put<std::uint32_t>(static_cast<std::uint32_t>(node.values.size()));
    Put<std::uint32_t>(0);  // value bytes, patched below
    out_.push_back(static_cast<std::uint8_t>(node.name.size()));
    Append(node.name.data(), node.name.size());
    const std::size_t valuesStart = out_.size();
    // Whatever version a document was read with, it is written as 7.4.
    const bool versionRecord = depth == 1 && node.name == "FBXVersion";
    for (const Value& v : node.values) {
      if (!WriteValue(versionRecord ? kVersionValue : v, error)) return false;
    }
    PutAt<std::uint32_t>(start + 8, static_cast<std::uint32_t>(out_.size() - valuesStart));
    for (const Node& child : node.children) {
      if (!WriteRecord(child, depth + 1, error)) return false;
    }
    if (!node.children.empty() || node.values.empty() || AlwaysHasChildList(node.name))
      PutNullRecord();
    if (out_.size() > std::numeric_limits<std::uint32_t>::max()) {
      error = "scene is too large for a 7.4 binary file";
      return false;
    }
    PutAt<std::uint32_t>(start, static_cast<std::uint32_t>(out_.size()));
    return true;
  }

  bool WriteValue(const Value& v, std::string& error) {
    out_.push_back(static_cast<std::uint8_t>(v.type()));
    switch (v.type()) {
      case ValueType::Bool:
        out_.push_back(v.RawChar());
        return true;
      case ValueType::UInt8:
        out_.push_back(static_cast<std::uint8_t>(v.AsInt()));
        return true;
      case ValueType::Int16:
        Put<std::int16_t>(static_cast<std::int16_t>(v.AsInt()));
        return true;
      case ValueType::Int32:
        Put<std::int32_t>(static_cast<std::int32_t>(v.AsInt()));
        return true;
      case ValueType::Int64:
        Put<std::int64_t>(v.AsInt());
        return true;
      case ValueType::Float32:
        Put<float>(static_cast<float>(v.AsDouble()));
        return true;
      case ValueType::Float64:
        Put<double>(v.AsDouble());
        return true;
      case ValueType::String:
      case ValueType::Raw: {
        const std::string_view text = v.AsText();
        Put<std::uint32_t>(static_cast<std::uint32_t>(text.size()));
        Append(text.data(), text.size());
        return true;
      }
      default:
        return WriteArray(v, error);
    }
  }

  bool WriteArray(const Value& v, std::string& error) {
    if (const PackedArray* packed = v.packed()) {
      Put<std::uint32_t>(packed->count);
      Put<std::uint32_t>(packed->encoding);
      Put<std::uint32_t>(static_cast<std::uint32_t>(packed->size));
      Append(packed->data, packed->size);
      return true;
    }
    if (v.ArraySize() > std::numeric_limits<std::uint32_t>::max()) {
      error = "array too large for the file";
      return false;
    }
    const std::span<const std::uint8_t> plain = v.ElementBytes();
    Put<std::uint32_t>(static_cast<std::uint32_t>(v.ArraySize()));
    if (plain.size() >= binary::kCompressFromBytes && SampleShrinks(plain)) {
      bool smaller = false;
      if (!PutDeflated(plain, smaller, error)) return false;
      if (smaller) return true;
    }
    Put<std::uint32_t>(PackedArray::kPlain);
    Put<std::uint32_t>(static_cast<std::uint32_t>(plain.size()));
    Append(plain.data(), plain.size());
    return true;
  }

  // Whether deflating an array is worth its time, judged from a few slices
  // spread over it: key values and most vertex data barely shrink, and
  // readers take plain arrays as well as deflated ones.
  bool SampleShrinks(std::span<const std::uint8_t> plain) {
    if (plain.size() <= kSliceBytes * kSlices) return true;
    sample_.clear();
    for (std::size_t i = 0; i < kSlices; ++i) {
      const std::size_t at = (plain.size() - kSliceBytes) * i / (kSlices - 1);
      sample_.insert(sample_.end(), plain.begin() + at, plain.begin() + at + kSliceBytes);
    }
    uLongf size = compressBound(static_cast<uLong>(sample_.size()));
    deflatedSample_.resize(size);
    if (compress2(deflatedSample_.data(), &size, sample_.data(), static_cast<uLong>(sample_.size()),
                  kCompressionLevel) != Z_OK) {
      return true;  // the whole array will tell
    }
    return static_cast<double>(size) <= kWorthwhileShare * static_cast<double>(sample_.size());
  }

  // Encoding 1, the stored size and the deflated bytes, when they are smaller
  // than the plain ones (`smaller`); else nothing. An array equal to one of
  // the last few deflated (every curve of a take has the same key times)
  // takes over its bytes.
  bool PutDeflated(std::span<const std::uint8_t> plain, bool& smaller, std::string& error) {
    const std::size_t start = out_.size();
    Put<std::uint32_t>(PackedArray::kDeflated);
    Put<std::uint32_t>(0);  // stored size, patched below
    const std::size_t at = out_.size();
    if (const DeflatedArray* same = FindDeflated(plain)) {
      out_.resize(at + same->size);
      std::memcpy(out_.data() + at, out_.data() + same->at, same->size);
      smaller = true;
    } else {
      uLongf size = compressBound(static_cast<uLong>(plain.size()));
      out_.resize(at + size);
      if (compress2(out_.data() + at, &size, plain.data(), static_cast<uLong>(plain.size()),
                    kCompressionLevel) != Z_OK) {
        error = "cannot compress an array";
        return false;
      }
      smaller = size < plain.size();
      if (!smaller) {
        out_.resize(start);
        return true;
      }
      out_.resize(at + size);
      deflated_[nextDeflated_] = {plain, at, size};
      nextDeflated_ = (nextDeflated_ + 1) % deflated_.size();
    }
    PutAt<std::uint32_t>(start + 4, static_cast<std::uint32_t>(out_.size() - at));
    return true;
  }

  // An array deflated earlier: its plain bytes, which live in the document
  // being written, and where its deflated bytes stand in out_.
  struct DeflatedArray {
    std::span<const std::uint8_t> plain;
    std::size_t at = 0;
    std::size_t size = 0;
  };

  const DeflatedArray* FindDeflated(std::span<const std::uint8_t> plain) const {
    for (const DeflatedArray& d : deflated_) {
      if (d.plain.size() == plain.size() &&
          std::memcmp(d.plain.data(), plain.data(), plain.size()) == 0) {
        return &d;
      }
    }
    return nullptr;
  }

  static constexpr std::size_t kSlices = 3;
  static constexpr std::size_t kSliceBytes = 4096;
  // Deflate pays when the sample shrinks to at most this share of its size.
  static constexpr double kWorthwhileShare = 0.8;

  std::vector<std::uint8_t>& out_;
  std::vector<std::uint8_t> sample_;
  std::vector<std::uint8_t> deflatedSample_;
  std::array<DeflatedArray, 4> deflated_{};
  std::size_t nextDeflated_ = 0;

 public:
  std::string creator_;
};

std::string CreatorOf(const Document& doc) {
  if (const Node* creator = doc.Find("Creator")) {
    if (!creator->First().AsText().empty()) return std::string(creator->First().AsText());
  }
  if (const Node* header = doc.Find("FBXHeaderExtension")) {
    if (const Node* creator = header->Child("Creator"))
      return std::string(creator->First().AsText());
  }
  return "KinoSDK FBX";
}

}  // namespace

bool WriteBinaryDocument(const Document& doc, std::vector<std::uint8_t>& out, std::string& error) {
  BinaryWriter writer(out);
  writer.creator_ = CreatorOf(doc);
  return writer.Write(doc, error);
}

}  // namespace KSVodoRoviv::fbx
