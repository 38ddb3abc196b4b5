/*
 * Renders a document tree as ASCII FBX text in a string that the caller owns. Records are written
 * depth first: name, values, then the children in braces one tab deeper. Scalars and array
 * elements end in the same number formatter, which keeps reals recognisable as reals. Arrays may
 * have to be unpacked, which can fail; the failure passes up through every level as false with the
 * reason in the error string, and the text written so far stays in the output.
 */
#include <charconv>
#include <cmath>
#include <cstring>

#include "fbxio/ascii_types.h"
#include "fbxio/base64.h"
#include "fbxio/document_io.h"

namespace KSVodoRoviv::fbx {

namespace {

// Records that only the binary form carries.
bool BinaryOnly(std::string_view name) {
  // Write applies this test to top-level records alone, so a nested record of the same name is
  // still written.
  return name == "FileId" || name == "CreationTime" || name == "Creator";
}

// "Hips\0\1Model" becomes "Model::Hips".
std::string BinaryNameToAscii(std::string_view text) {
  const std::size_t sep = text.find(kNameClassSeparator);
  // Text without the separator is no name and class pair and passes unchanged, so every string
  // value can be sent through here.
  if (sep == std::string_view::npos) return std::string(text);
  std::string out(text.substr(sep + kNameClassSeparator.size()));
  out += "::";
  out += text.substr(0, sep);
  return out;
}

// Replaces the FBXVersion that the document holds, so that the number in the text agrees with the
// version by which WriteArray chooses the form of float arrays.
const Value kVersionValue = Value::Int32(static_cast<std::int32_t>(kWriteVersion));

class AsciiWriter {
 public:
  explicit AsciiWriter(std::string& out) : out_(out) {}

  bool Write(const Document& doc, std::string& error) {
    // Whatever the string held before is dropped, even when the write fails later.
    out_.clear();
    out_ += "; FBX 7.4.0 project file\n";
    out_ += "; ----------------------------------------------------\n\n";
    for (const Node& node : doc.nodes) {
      if (BinaryOnly(node.name)) continue;
      if (!WriteRecord(node, 0, error)) return false;
    }
    return true;
  }

 private:
  void Indent(int depth) { out_.append(static_cast<std::size_t>(depth), '\t'); }

  template <typename T>
  void AppendNumber(T v) {
    // The shortest form of a double takes at most 24 characters and a 64-bit integer at most 20,
    // so the conversion cannot run out of room and its error code is not checked.
    char buffer[64];
    if constexpr (std::is_floating_point_v<T>) {
      // Readers of this form cannot parse non-finite numbers.
      if (!std::isfinite(v)) v = 0;
    }
    // This gives the shortest text that reads back as the same value of type T, without regard to
    // the locale. T matters: 0.1 as a float prints as 0.1, but the same float widened to double
    // prints as 0.10000000149011612.
    const auto r = std::to_chars(buffer, buffer + sizeof(buffer), v);
    out_.append(buffer, r.ptr);
    if constexpr (std::is_floating_point_v<T>) {
      // A real number keeps a point, so that reading it back gives a real again.
      if (std::string_view(buffer, r.ptr).find_first_of(".e") == std::string_view::npos) {
        out_ += ".0";
      }
    }
  }

  void AppendString(std::string_view text) {
    out_ += '"';
    for (const char c : BinaryNameToAscii(text)) {
      if (c == '"') {
        out_ += "&quot;";
      } else {
        out_ += c;
      }
    }
    out_ += '"';
  }

  bool WriteRecord(const Node& node, int depth, std::string& error) {
    Indent(depth);
    out_ += node.name;
    out_ += ": ";
    bool arrayWritten = false;
    // Depth 1 means directly inside a top-level record; an FBXVersion at any other depth keeps its
    // own value.
    const bool versionRecord = depth == 1 && node.name == "FBXVersion";
    for (std::size_t i = 0; i < node.values.size(); ++i) {
      const Value& v = versionRecord ? kVersionValue : node.values[i];
      if (v.IsArray()) {
        if (i > 0) out_ += ',';
        if (!WriteArray(node.name, v, depth, error)) return false;
        arrayWritten = true;
        continue;
      }
      WriteScalar(v, i == 0);
    }
    if (arrayWritten) {
      // CloseArray has already written the closing brace, so the line just has to end.
      out_ += '\n';
      return true;
    }
    // A record without values gets braces even when it has no children, as do the names for which
    // AlwaysHasChildList holds.
    if (!node.children.empty() || node.values.empty() || AlwaysHasChildList(node.name)) {
      out_ += " {\n";
      for (const Node& child : node.children) {
        if (!WriteRecord(child, depth + 1, error)) return false;
      }
      Indent(depth);
      out_ += "}\n";
    } else {
      out_ += '\n';
    }
    return true;
  }

  // Tools set a text value off by ", " and a number by "," alone
  // ("P: "Size", "double", "Number", "",1,2"); some readers split on exactly that.
  void WriteScalar(const Value& v, bool first) {
    // Raw is left out because its case below writes its own comma and line break.
    if (!first && v.type() != ValueType::Raw) out_ += v.IsText() ? ", " : ",";
    switch (v.type()) {
      case ValueType::Bool: {
        const std::uint8_t c = v.RawChar();
        // The byte may itself be a letter, which is kept: 'Y' stays Y. Other bytes go by truth, so
        // 1 gives T and 0 gives F.
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        out_ += letter ? static_cast<char>(c) : (v.AsBool() ? 'T' : 'F');
        break;
      }
      case ValueType::Float32:
        AppendNumber(static_cast<float>(v.AsDouble()));
        break;
      case ValueType::Float64:
        AppendNumber(v.AsDouble());
        break;
      case ValueType::String:
        AppendString(v.AsText());
        break;
      case ValueType::Raw:
        // Bytes go as base64 text on a line of their own, after an empty
        // first value, as tools write them.
        out_ += ",\n \"";
        out_ += EncodeBase64(v.AsText());
        out_ += '"';
        break;
      // Integer scalars of every width end here; WriteRecord has sent arrays to WriteArray before
      // this call.
      default:
        AppendNumber(v.AsInt());
        break;
    }
  }

  bool WriteArray(std::string_view name, const Value& v, int depth, std::string& error) {
    // Three integers at depth 1 become "*3 {", then a line "a: 1,2,3" indented by two tabs, then
    // "} " indented by one.
    out_ += '*';
    AppendNumber(v.ArraySize());
    out_ += " {\n";
    Indent(depth + 1);
    out_ += "a: ";
    if (v.type() == ValueType::Float32Array && ascii::HoldsFloatBits(name, kWriteVersion)) {
      if (!WriteFloatBits(v, error)) return false;
      CloseArray(depth);
      return true;
    }
    switch (v.type()) {
      case ValueType::Float64Array:
      case ValueType::Float32Array: {
        std::vector<double> values;
        if (!v.ReadDoubles(values, &error)) return false;
        const bool single = v.type() == ValueType::Float32Array;
        for (std::size_t i = 0; i < values.size(); ++i) {
          if (i > 0) out_ += ',';
          if (single) {
            // The elements were widened to double for reading; narrowing them again gives the
            // short float digits.
            AppendNumber(static_cast<float>(values[i]));
          } else {
            AppendNumber(values[i]);
          }
        }
        break;
      }
      default: {
        std::vector<std::int64_t> values;
        if (!v.ReadInt64s(values, &error)) return false;
        for (std::size_t i = 0; i < values.size(); ++i) {
          if (i > 0) out_ += ',';
          AppendNumber(values[i]);
        }
        break;
      }
    }
    CloseArray(depth);
    return true;
  }

  void CloseArray(int depth) {
    out_ += '\n';
    Indent(depth);
    out_ += "} ";
  }

  // Each float32 as the signed integer of its bits, taken from the stored
  // bytes so that no pattern is altered on the way.
  bool WriteFloatBits(const Value& v, std::string& error) {
    std::vector<std::uint8_t> bytes;
    if (!v.ArrayBytes(bytes, &error)) return false;
    for (std::size_t at = 0; at + sizeof(std::int32_t) <= bytes.size();
         at += sizeof(std::int32_t)) {
      // The float 1.0 has the bits 0x3f800000 and is written as 1065353216. Copying the bytes
      // avoids reading them through a pointer of another type or alignment.
      std::int32_t bits = 0;
      std::memcpy(&bits, bytes.data() + at, sizeof bits);
      if (at > 0) out_ += ',';
      AppendNumber(bits);
    }
    return true;
  }

  std::string& out_;
};

}  // namespace

bool WriteAsciiDocument(const Document& doc, std::string& out, std::string& error) {
  AsciiWriter writer(out);
  return writer.Write(doc, error);
}

}  // namespace KSVodoRoviv::fbx
