/*
 * Turns stored array bytes into typed values and answers lookups in the record tree. An array may
 * stay packed as it was read; InflatePacked checks its declared size and expands it, and
 * ConvertPlainBytes then turns the bytes into elements. Unpack replaces the packed form inside the
 * value, while the Read functions and ArrayBytes leave the value as it was and fill the caller's
 * vector. Arrays that are already decoded go through VisitElements instead, which refuses packed
 * data, so callers that accept both forms must test for a packed array first. Failures come back
 * as false, with a reason where the caller gave room for one.
 */
#include "fbxio/document.h"

#include <zlib.h>

#include <cstring>

namespace KSVodoRoviv::fbx {

namespace {

// First returns a reference to this for a node without values, so it must outlive every caller.
// Being default-made, it reads as the number 0 and as empty text.
const Value kEmptyValue;

void SetError(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
}

// Deflate cannot shrink data by more than about 1032 to 1; a larger claim is damage,
// and refusing it keeps a small file from making us allocate gigabytes.
constexpr std::size_t kMaxDeflateRatio = 1032;
// Added on top of the ratio so that very short streams are not refused: 10 stored bytes may claim
// up to 10 * 1032 + 1024 = 11344 plain bytes.
constexpr std::size_t kDeflateSlack = 1024;

// Replaces what `out` held, despite the name. The copy takes memory order as it stands, so it
// relies on a little-endian target.
template <typename T>
void AppendLittleEndian(const std::vector<T>& values, std::vector<std::uint8_t>& out) {
  out.resize(values.size() * sizeof(T));
  if (!values.empty()) std::memcpy(out.data(), values.data(), out.size());
}

// Goes through memcpy because array bytes can start at any offset in a file buffer, where reading
// through a cast pointer could be misaligned.
template <typename T>
T LoadLittleEndian(const std::uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof(T));
  return v;
}

template <typename Stored, typename Out>
void ConvertEach(const std::uint8_t* p, std::size_t count, Out* out) {
  for (std::size_t i = 0; i < count; ++i) {
    out[i] = static_cast<Out>(LoadLittleEndian<Stored>(p + sizeof(Stored) * i));
  }
}

// The caller must have made sure that `p` holds count * ArrayElementSize(type) bytes; nothing is
// checked here.
template <typename Out>
void ConvertPlainBytes(ValueType type, const std::uint8_t* p, std::size_t count,
                       std::vector<Out>& out) {
  out.resize(count);
  switch (type) {
    case ValueType::Float64Array:
      ConvertEach<double>(p, count, out.data());
      break;
    case ValueType::Float32Array:
      ConvertEach<float>(p, count, out.data());
      break;
    case ValueType::Int32Array:
      ConvertEach<std::int32_t>(p, count, out.data());
      break;
    case ValueType::Int64Array:
      ConvertEach<std::int64_t>(p, count, out.data());
      break;
    case ValueType::CharArray:
      ConvertEach<std::uint8_t>(p, count, out.data());
      break;
    // Bool arrays land here: any nonzero byte becomes 1, so a stored 'T' or 255 both read as 1.
    default:
      for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<Out>(p[i] != 0 ? 1 : 0);
      break;
  }
}

template <typename Out, typename In>
void ConvertVector(const std::vector<In>& in, std::vector<Out>& out) {
  out.resize(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) out[i] = static_cast<Out>(in[i]);
}

// Calls `use` with the element vector of a decoded array; anything else is no array.
template <typename Data, typename Use>
bool VisitElements(const Data& data, std::string* error, Use&& use) {
  return std::visit(
      [&](const auto& d) -> bool {
        using T = std::decay_t<decltype(d)>;
        // Decided at compile time, so `use` is not instantiated for scalars, text or packed data
        // and may freely call size() and data().
        if constexpr (std::is_same_v<T, PackedArray> || std::is_same_v<T, std::int64_t> ||
                      std::is_same_v<T, double> || std::is_same_v<T, std::string>) {
          SetError(error, "value is not an array");
          return false;
        } else {
          use(d);
          return true;
        }
      },
      data);
}

}  // namespace

bool AlwaysHasChildList(std::string_view recordName) {
  return recordName == "AnimationStack" || recordName == "AnimationLayer";
}

bool IsArrayType(ValueType type) {
  switch (type) {
    case ValueType::BoolArray:
    case ValueType::CharArray:
    case ValueType::Int32Array:
    case ValueType::Int64Array:
    case ValueType::Float32Array:
    case ValueType::Float64Array:
      return true;
    default:
      return false;
  }
}

bool IsKnownType(char code) {
  switch (code) {
    case 'C':
    case 'Z':
    case 'Y':
    case 'I':
    case 'L':
    case 'F':
    case 'D':
    case 'S':
    case 'R':
    case 'b':
    case 'c':
    case 'i':
    case 'l':
    case 'f':
    case 'd':
      return true;
    default:
      return false;
  }
}

// The fallback of 1 also covers types that are no arrays, so InflatePacked can divide by the
// result without testing for zero.
std::size_t ArrayElementSize(ValueType type) {
  switch (type) {
    case ValueType::Int32Array:
    case ValueType::Float32Array:
      return 4;
    case ValueType::Int64Array:
    case ValueType::Float64Array:
      return 8;
    default:
      return 1;
  }
}

std::uint8_t Value::RawChar() const {
  const auto* i = std::get_if<std::int64_t>(&data_);
  return i != nullptr ? static_cast<std::uint8_t>(*i) : 0;
}
Value Value::Raw(std::vector<std::uint8_t> v) {
  return Value(ValueType::Raw, std::string(v.begin(), v.end()));
}
// The pointer and size are taken before the shared pointer is moved into `owner`. That move leaves
// the vector where it is, so `data` stays valid, and copies of the result share the same bytes.
PackedArray PackedArray::Own(std::uint32_t count, std::uint32_t encoding,
                             std::vector<std::uint8_t> bytes) {
  auto storage = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  PackedArray p;
  p.count = count;
  p.encoding = encoding;
  p.data = storage->data();
  p.size = storage->size();
  p.owner = std::move(storage);
  return p;
}

bool Value::IsNumber() const {
  switch (type_) {
    case ValueType::Bool:
    case ValueType::UInt8:
    case ValueType::Int16:
    case ValueType::Int32:
    case ValueType::Int64:
    case ValueType::Float32:
    case ValueType::Float64:
      return true;
    default:
      return false;
  }
}

std::int64_t Value::AsInt() const {
  if (const auto* i = std::get_if<std::int64_t>(&data_)) {
    // A stored 'T' (84) or a plain 1 gives 1; 0, 'F' and 'N' give 0. RawChar returns the byte
    // itself.
    if (type_ == ValueType::Bool) return (*i != 0 && *i != 'F' && *i != 'N') ? 1 : 0;
    return *i;
  }
  // The bounds sit just inside the int64 range of about 9.22e18, and the negated test also catches
  // NaN, for which both comparisons are false.
  if (const auto* d = std::get_if<double>(&data_)) {
    // Out-of-range and NaN values would be undefined to convert.
    if (!(*d > -9.2e18 && *d < 9.2e18)) return 0;
    return static_cast<std::int64_t>(*d);
  }
  return 0;
}

double Value::AsDouble() const {
  if (const auto* d = std::get_if<double>(&data_)) return *d;
  // Goes through AsInt so that a 'C' value holding 'T' reads as 1.0 and not as 84.0.
  if (std::holds_alternative<std::int64_t>(data_)) return static_cast<double>(AsInt());
  return 0.0;
}

// The view points into this value, so it must not be used after the value is changed or destroyed.
std::string_view Value::AsText() const {
  if (const auto* s = std::get_if<std::string>(&data_)) return *s;
  return {};
}

std::size_t Value::ArraySize() const {
  return std::visit(
      [](const auto& d) -> std::size_t {
        using T = std::decay_t<decltype(d)>;
        // A packed array reports the count it declares, which has not been compared with its bytes
        // yet.
        if constexpr (std::is_same_v<T, PackedArray>) {
          return d.count;
        } else if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, double> ||
                             std::is_same_v<T, std::string>) {
          return 0;
        } else {
          return d.size();
        }
      },
      data_);
}

// Each check comes before the allocation it protects: first the size limit, then the stored length
// or the deflate ratio. After a failed decompression `out` may hold partial data, so it is of use
// only when the result is true.
bool InflatePacked(ValueType type, const PackedArray& packed, std::vector<std::uint8_t>& out,
                   std::string* error, std::size_t maxBytes) {
  const std::size_t elementSize = ArrayElementSize(type);
  const std::size_t stored = packed.size;
  // Dividing the limit avoids a product that could overflow. With the default limit of 2^30 bytes,
  // 134217728 doubles still pass and one more is refused.
  if (packed.count > maxBytes / elementSize) {
    SetError(error, "array of " + std::to_string(packed.count) + " elements is too large");
    return false;
  }
  const std::size_t plainSize = std::size_t{packed.count} * elementSize;
  if (packed.encoding == PackedArray::kPlain) {
    if (stored != plainSize) {
      SetError(error, "array length does not match its element count");
      return false;
    }
    out.assign(packed.data, packed.data + packed.size);
    return true;
  }
  if (packed.encoding != PackedArray::kDeflated) {
    SetError(error, "unknown array encoding " + std::to_string(packed.encoding));
    return false;
  }
  if (plainSize > stored * kMaxDeflateRatio + kDeflateSlack) {
    SetError(error, "compressed array claims more elements than its data can hold");
    return false;
  }
  out.assign(plainSize, 0);
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) {
    SetError(error, "cannot start decompression");
    return false;
  }
  stream.next_in = const_cast<Bytef*>(packed.data);
  stream.avail_in = static_cast<uInt>(stored);
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(plainSize);
  // One call has to do it all, as the output buffer already has the full declared size. A stream
  // that holds more runs out of room and does not reach Z_STREAM_END; one that holds less ends
  // with `produced` below plainSize. Both are refused.
  const int status = inflate(&stream, Z_FINISH);
  const std::size_t produced = plainSize - stream.avail_out;
  // Runs before the status is judged, so zlib's state is released on failure too.
  inflateEnd(&stream);
  if (status != Z_STREAM_END || produced != plainSize) {
    SetError(error, status == Z_STREAM_END || status == Z_BUF_ERROR
                        ? "compressed array does not hold its declared element count"
                        : "compressed array is damaged");
    return false;
  }
  return true;
}

bool Value::ArrayBytes(std::vector<std::uint8_t>& out, std::string* error) const {
  if (const auto* p = std::get_if<PackedArray>(&data_)) return InflatePacked(type_, *p, out, error);
  return VisitElements(data_, error,
                       [&](const auto& elements) { AppendLittleEndian(elements, out); });
}

// The span points into the value's own storage, so it ends with any change to the value. Scalars
// and packed arrays leave it empty, and the reason is dropped.
std::span<const std::uint8_t> Value::ElementBytes() const {
  std::span<const std::uint8_t> bytes;
  // Both targets are little-endian: the elements are their own file bytes.
  VisitElements(data_, nullptr, [&](const auto& elements) {
    bytes = {reinterpret_cast<const std::uint8_t*>(elements.data()),
             elements.size() * sizeof(elements[0])};
  });
  return bytes;
}

// Does nothing and succeeds when the value is not packed. When inflating fails the value keeps its
// packed form.
bool Value::Unpack(std::string* error) {
  const auto* p = std::get_if<PackedArray>(&data_);
  if (p == nullptr) return true;
  std::vector<std::uint8_t> bytes;
  if (!InflatePacked(type_, *p, bytes, error)) return false;
  // Copied out because `p` points into data_, which the decoding below replaces.
  const std::size_t count = p->count;
  const auto decode = [&](auto elements) {
    ConvertPlainBytes(type_, bytes.data(), count, elements);
    data_ = std::move(elements);
  };
  switch (type_) {
    case ValueType::Float64Array:
      decode(std::vector<double>{});
      break;
    case ValueType::Float32Array:
      decode(std::vector<float>{});
      break;
    case ValueType::Int32Array:
      decode(std::vector<std::int32_t>{});
      break;
    case ValueType::Int64Array:
      decode(std::vector<std::int64_t>{});
      break;
    // Bool and char arrays are kept as bytes, so the inflated buffer is moved in as it is, without
    // conversion.
    default:
      data_ = std::move(bytes);
      break;
  }
  return true;
}

namespace {

template <typename Out, typename Data>
bool ReadArrayAs(ValueType type, const Data& data, std::vector<Out>& out, std::string* error) {
  if (const auto* p = std::get_if<PackedArray>(&data)) {
    // Plain stored elements convert from where they stand; others inflate first.
    if (p->encoding == PackedArray::kPlain &&
        p->size == std::size_t{p->count} * ArrayElementSize(type)) {
      ConvertPlainBytes(type, p->data, p->count, out);
      return true;
    }
    std::vector<std::uint8_t> bytes;
    if (!InflatePacked(type, *p, bytes, error)) return false;
    ConvertPlainBytes(type, bytes.data(), p->count, out);
    return true;
  }
  return VisitElements(data, error, [&](const auto& elements) { ConvertVector(elements, out); });
}

}  // namespace

bool Value::ReadDoubles(std::vector<double>& out, std::string* error) const {
  return ReadArrayAs(type_, data_, out, error);
}
bool Value::ReadFloats(std::vector<float>& out, std::string* error) const {
  return ReadArrayAs(type_, data_, out, error);
}
bool Value::ReadInt64s(std::vector<std::int64_t>& out, std::string* error) const {
  return ReadArrayAs(type_, data_, out, error);
}
bool Value::ReadInt32s(std::vector<std::int32_t>& out, std::string* error) const {
  return ReadArrayAs(type_, data_, out, error);
}

// When several children share the name the first one is returned, and null when there is none.
const Node* Node::Child(std::string_view childName) const {
  return FirstNamed(children, childName);
}

Node* Node::Child(std::string_view childName) { return FirstNamed(children, childName); }

// Does not look for an existing child of that name. The reference lasts until `children` next
// grows, so finish with it before adding a sibling.
Node& Node::AddChild(std::string childName) {
  Node& c = children.emplace_back();
  c.name = std::move(childName);
  return c;
}

const Value& Node::First() const { return values.empty() ? kEmptyValue : values.front(); }

// Both bounds are inclusive: 7000 and 7700 give an empty text, 6999 and 7701 a reason.
std::string UnsupportedVersion(std::uint32_t version) {
  if (version < kOldestVersion) {
    return "FBX version " + std::to_string(version) + " is older than 7.0 and not supported";
  }
  if (version > kNewestVersion) {
    return "FBX version " + std::to_string(version) + " is newer than 7.7";
  }
  return {};
}

// Searches the top-level records and does not descend into their children.
const Node* Document::Find(std::string_view name) const { return FirstNamed(nodes, name); }

Node* Document::Find(std::string_view name) { return FirstNamed(nodes, name); }

}  // namespace KSVodoRoviv::fbx
