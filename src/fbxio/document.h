#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The FBX document: a tree of named records, each with a list of typed values.
// It knows nothing of what the records mean; the scene layer reads them.
namespace KSVodoRoviv::fbx {

// The type codes of the binary form; the ASCII form infers them.
enum class ValueType : char {
  Bool = 'C',
  UInt8 = 'Z',  // one unsigned byte, as "UByte" properties hold
  Int16 = 'Y',
  Int32 = 'I',
  Int64 = 'L',
  Float32 = 'F',
  Float64 = 'D',
  String = 'S',
  Raw = 'R',
  BoolArray = 'b',
  CharArray = 'c',  // bytes, as some tools store images
  Int32Array = 'i',
  Int64Array = 'l',
  Float32Array = 'f',
  Float64Array = 'd',
};

bool IsArrayType(ValueType type);
bool IsKnownType(char code);
// Bytes of one element of an array type (bool arrays: 1).
std::size_t ArrayElementSize(ValueType type);

// How the binary form stored an array; kept until someone reads the values, so
// that arrays nobody looks at travel from file to file untouched.
struct PackedArray {
  static constexpr std::uint32_t kPlain = 0;     // little-endian elements
  static constexpr std::uint32_t kDeflated = 1;  // zlib stream of them
  std::uint32_t count = 0;
  std::uint32_t encoding = kPlain;
  // The stored bytes, usually inside the buffer of the file they came from,
  // which `owner` keeps alive.
  std::shared_ptr<const void> owner;
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;

  std::span<const std::uint8_t> bytes() const { return {data, size}; }
  static PackedArray Own(std::uint32_t count, std::uint32_t encoding,
                         std::vector<std::uint8_t> bytes);
};

// Upper bounds for what a file may make us allocate.
struct DocumentLimits {
  std::size_t maxArrayBytes = std::size_t{1} << 30;  // one decoded array
  int maxDepth = 64;                                 // record nesting
};

class Value {
 public:
  Value() = default;
  // Inline, as readers make one for every value of a file.
  // Stored as the character 'T' or 'F', as tools do.
  static Value Bool(bool v) { return {ValueType::Bool, std::int64_t{v ? 'T' : 'F'}}; }
  // A 'C' value exactly as a file stored it.
  static Value Char(std::uint8_t c) { return {ValueType::Bool, std::int64_t{c}}; }
  static Value UInt8(std::uint8_t v) { return {ValueType::UInt8, std::int64_t{v}}; }
  static Value Int16(std::int16_t v) { return {ValueType::Int16, std::int64_t{v}}; }
  static Value Int32(std::int32_t v) { return {ValueType::Int32, std::int64_t{v}}; }
  static Value Int64(std::int64_t v) { return {ValueType::Int64, v}; }
  static Value Float32(float v) { return {ValueType::Float32, double{v}}; }
  static Value Float64(double v) { return {ValueType::Float64, v}; }
  static Value String(std::string v) { return {ValueType::String, std::move(v)}; }
  static Value Raw(std::vector<std::uint8_t> v);
  static Value Float64Array(std::vector<double> v) {
    return {ValueType::Float64Array, std::move(v)};
  }
  static Value Float32Array(std::vector<float> v) {
    return {ValueType::Float32Array, std::move(v)};
  }
  static Value Int32Array(std::vector<std::int32_t> v) {
    return {ValueType::Int32Array, std::move(v)};
  }
  static Value Int64Array(std::vector<std::int64_t> v) {
    return {ValueType::Int64Array, std::move(v)};
  }
  static Value BoolArray(std::vector<std::uint8_t> v) {
    return {ValueType::BoolArray, std::move(v)};
  }
  static Value CharArray(std::vector<std::uint8_t> v) {
    return {ValueType::CharArray, std::move(v)};
  }
  static Value Packed(ValueType type, PackedArray packed) { return {type, std::move(packed)}; }

  // What the factory of `type` makes of the argument, built at the end of the
  // list rather than moved there: a move costs as much as making the value,
  // and readers add one for every value of a file. Integers suit Bool (the
  // stored byte, as Char), UInt8, Int16, Int32 and Int64, reals Float32 and
  // Float64, text String and Raw, packed arrays the array types; a type that
  // does not suit is taken as Int64, Float64, String or a byte array.
  static Value& AppendInteger(std::vector<Value>& list, ValueType type, std::int64_t v) {
    return list.emplace_back(InPlace{}, HoldsInteger(type) ? type : ValueType::Int64, v);
  }
  static Value& AppendReal(std::vector<Value>& list, ValueType type, double v) {
    const bool isReal = type == ValueType::Float32 || type == ValueType::Float64;
    return list.emplace_back(InPlace{}, isReal ? type : ValueType::Float64, v);
  }
  static Value& AppendText(std::vector<Value>& list, ValueType type, std::string text) {
    const bool isText = type == ValueType::String || type == ValueType::Raw;
    return list.emplace_back(InPlace{}, isText ? type : ValueType::String, std::move(text));
  }
  static Value& AppendPacked(std::vector<Value>& list, ValueType type, PackedArray packed) {
    return list.emplace_back(InPlace{}, IsArrayType(type) ? type : ValueType::CharArray,
                             std::move(packed));
  }

  ValueType type() const { return type_; }
  bool IsArray() const { return IsArrayType(type_); }
  bool IsNumber() const;
  bool IsText() const { return type_ == ValueType::String || type_ == ValueType::Raw; }

  // Scalars, converted between the number types; text and arrays read as 0.
  // A 'C' value reads as 0 or 1: zero and the characters 'F' and 'N' are false.
  bool AsBool() const { return AsInt() != 0; }
  // The stored byte of a 'C' value.
  std::uint8_t RawChar() const;
  std::int64_t AsInt() const;
  double AsDouble() const;
  // String and raw bytes; anything else reads as "".
  std::string_view AsText() const;
  // Moves the text out (the value is left holding ""). Inline, as a load
  // takes the four texts of every property.
  std::string TakeText() {
    if (auto* s = std::get_if<std::string>(&data_)) return std::move(*s);
    return {};
  }

  // Number of array elements (0 for scalars), without decoding.
  std::size_t ArraySize() const;
  bool IsPacked() const { return std::holds_alternative<PackedArray>(data_); }
  const PackedArray* packed() const { return std::get_if<PackedArray>(&data_); }

  // Array elements converted to the requested type. False, with a reason, when
  // the value is not an array or its stored bytes are damaged.
  bool ReadDoubles(std::vector<double>& out, std::string* error = nullptr) const;
  bool ReadFloats(std::vector<float>& out, std::string* error = nullptr) const;
  bool ReadInt64s(std::vector<std::int64_t>& out, std::string* error = nullptr) const;
  bool ReadInt32s(std::vector<std::int32_t>& out, std::string* error = nullptr) const;

  // Decodes a packed array in place (the value then holds its elements).
  bool Unpack(std::string* error = nullptr);

  // Plain little-endian bytes of an array's elements (decoding when packed).
  bool ArrayBytes(std::vector<std::uint8_t>& out, std::string* error = nullptr) const;
  // The same bytes of a decoded array, in place, without copying; empty for
  // packed arrays and for anything that is no array.
  std::span<const std::uint8_t> ElementBytes() const;

 private:
  // Lets the Append functions, and nothing else, reach the constructor below.
  struct InPlace {
    explicit InPlace() = default;
  };

 public:
  template <typename T>
  Value(InPlace, ValueType type, T&& v) : Value(type, std::forward<T>(v)) {}

 private:
  static bool HoldsInteger(ValueType type) {
    return type == ValueType::Bool || type == ValueType::UInt8 || type == ValueType::Int16 ||
           type == ValueType::Int32 || type == ValueType::Int64;
  }
  using Data = std::variant<std::int64_t, double, std::string, std::vector<double>,
                            std::vector<float>, std::vector<std::int32_t>,
                            std::vector<std::int64_t>, std::vector<std::uint8_t>, PackedArray>;
  // Builds the alternative in place, without moving a whole variant.
  template <typename T>
  Value(ValueType type, T&& v)
      : type_(type), data_(std::in_place_type<std::decay_t<T>>, std::forward<T>(v)) {}

  ValueType type_ = ValueType::Int32;
  Data data_ = std::int64_t{0};
};

// Inflates a packed array into its plain bytes, checking the declared length.
bool InflatePacked(ValueType type, const PackedArray& packed, std::vector<std::uint8_t>& out,
                   std::string* error, std::size_t maxBytes = DocumentLimits{}.maxArrayBytes);

// The first of `items` (anything with a `name`) that has this name, or null.
template <typename Items>
auto FirstNamed(Items& items, std::string_view name) -> decltype(&*items.begin()) {
  for (auto& item : items) {
    if (item.name == name) return &item;
  }
  return nullptr;
}

struct Node {
  std::string name;
  std::vector<Value> values;
  std::vector<Node> children;

  const Node* Child(std::string_view childName) const;
  Node* Child(std::string_view childName);
  Node& AddChild(std::string childName);
  // The first value, or a default one when there is none.
  const Value& First() const;
};

enum class DocumentFormat { Binary, Ascii };

// The versions that both forms are read in.
inline constexpr std::uint32_t kOldestVersion = 7000;
inline constexpr std::uint32_t kNewestVersion = 7700;
// Why a document of this version cannot be read, or "" when it can.
std::string UnsupportedVersion(std::uint32_t version);

struct Document {
  std::uint32_t version = 7400;  // 7100 .. 7700
  DocumentFormat format = DocumentFormat::Binary;
  std::vector<Node> nodes;

  const Node* Find(std::string_view name) const;
  Node* Find(std::string_view name);
};

// Records that readers expect to carry a (possibly empty) child list, in
// either form, even when they have no children.
bool AlwaysHasChildList(std::string_view recordName);

// The separator between an object's name and its class in binary names
// ("Hips\0\1Model"); the ASCII form writes "Model::Hips" instead.
inline constexpr std::string_view kNameClassSeparator{"\0\1", 2};

}  // namespace KSVodoRoviv::fbx
