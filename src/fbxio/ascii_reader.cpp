#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

#include "fbxio/ascii_types.h"
#include "fbxio/base64.h"
#include "fbxio/document_io.h"

namespace KSVodoRoviv::fbx {

namespace {

// The version comment stands on the first line, within this many bytes.
constexpr std::size_t kVersionCommentBytes = 200;
// A header version beyond any real one reads as this, and is refused as newer.
constexpr std::int64_t kVersionCeiling = 1000000;

// Characters by what they may continue: a record name or bare word, and a
// number (letters too, for the spellings of non-finite values). Looked up
// in a table, as the tokeniser asks for every character of the file.
enum CharClass : std::uint8_t { kNameChar = 1, kNumberChar = 2 };

constexpr std::array<std::uint8_t, 256> kCharClasses = [] {
  std::array<std::uint8_t, 256> classes{};
  const auto mark = [&](char c, std::uint8_t cls) {
    classes[static_cast<unsigned char>(c)] |= cls;
  };
  for (char c = 'A'; c <= 'Z'; ++c) mark(c, kNameChar | kNumberChar);
  for (char c = 'a'; c <= 'z'; ++c) mark(c, kNameChar | kNumberChar);
  for (char c = '0'; c <= '9'; ++c) mark(c, kNameChar | kNumberChar);
  for (const char c : {'_', '|', '@'}) mark(c, kNameChar);
  for (const char c : {'-', '.'}) mark(c, kNameChar | kNumberChar);
  for (const char c : {'+', '#'}) mark(c, kNumberChar);
  return classes;
}();

bool IsNameChar(char c) { return (kCharClasses[static_cast<unsigned char>(c)] & kNameChar) != 0; }
bool IsNumberChar(char c) {
  return (kCharClasses[static_cast<unsigned char>(c)] & kNumberChar) != 0;
}

// "Model::Hips" in ASCII is "Hips\0\1Model" in binary.
std::string AsciiNameToBinary(std::string_view text) {
  const std::size_t sep = text.find("::");
  if (sep == std::string_view::npos || !ascii::IsClassTag(text.substr(0, sep))) {
    return std::string(text);
  }
  const std::string_view name = text.substr(sep + 2), classTag = text.substr(0, sep);
  std::string out;
  out.reserve(name.size() + kNameClassSeparator.size() + classTag.size());
  out += name;
  out += kNameClassSeparator;
  out += classTag;
  return out;
}

// A number token as it appears in a file, not yet typed.
struct NumberToken {
  bool integer = false;
  std::int64_t i = 0;
  double d = 0.0;
};

class AsciiReader {
 public:
  AsciiReader(std::span<const std::uint8_t> bytes, const DocumentLimits& limits)
      : text_(reinterpret_cast<const char*>(bytes.data()), bytes.size()), limits_(limits) {}

  bool Read(Document& out, std::string& error) {
    out.format = DocumentFormat::Ascii;
    out.nodes.clear();
    version_ = VersionFromComment();
    if (!ReadList(out.nodes, "", 0, error)) return false;
    if (out.nodes.empty()) return Fail(error, "not an FBX file: no records");
    out.version = version_;
    if (out.version == 0) return Fail(error, "the file names no FBX version");
    if (std::string reason = UnsupportedVersion(out.version); !reason.empty()) {
      return Fail(error, std::move(reason));
    }
    return true;
  }

 private:
  bool Fail(std::string& error, std::string text) const {
    error = "line " + std::to_string(LineAt(pos_)) + ": " + std::move(text);
    return false;
  }

  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }

  void Advance() { ++pos_; }

  // Lines are counted only for a message: reading does not track them.
  std::size_t LineAt(std::size_t pos) const {
    const std::string_view before = text_.substr(0, std::min(pos, text_.size()));
    return 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  }

  // "; FBX 7.5.0 project file" on the first line.
  std::uint32_t VersionFromComment() const {
    const std::string_view head =
        text_.substr(0, std::min<std::size_t>(text_.size(), kVersionCommentBytes));
    const std::size_t at = head.find("FBX ");
    if (head.empty() || head[0] != ';' || at == std::string_view::npos) return 0;
    int major = 0, minor = 0;
    const char* p = head.data() + at + 4;
    const char* end = head.data() + head.size();
    auto r = std::from_chars(p, end, major);
    if (r.ec != std::errc() || r.ptr >= end || *r.ptr != '.') return 0;
    r = std::from_chars(r.ptr + 1, end, minor);
    if (r.ec != std::errc() || major < 0 || major > 99 || minor < 0 || minor > 9) return 0;
    return static_cast<std::uint32_t>(major * 1000 + minor * 100);
  }

  // Skips blanks and comments; newlines too when `lines` is set.
  void SkipBlanks(bool lines) {
    const std::size_t size = text_.size();
    while (pos_ < size) {
      const char c = text_[pos_];
      if (c == ';') {
        while (pos_ < size && text_[pos_] != '\n') ++pos_;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++pos_;
      } else if (lines && c == '\n') {
        ++pos_;
      } else {
        return;
      }
    }
  }

  // Reads the records of a list into `nodes`, which is empty.
  bool ReadList(std::vector<Node>& nodes, std::string_view parentName, int depth,
                std::string& error) {
    if (depth > limits_.maxDepth) return Fail(error, "records are nested too deeply");
    // The records gather in the list of their depth, whose room is kept from
    // list to list, and move into one of their own size when complete.
    // Deeper lists may grow gathered_, which moves the lists but not their
    // records: the list of this depth is looked up each time.
    const auto level = static_cast<std::size_t>(depth);
    if (gathered_.size() <= level) gathered_.resize(level + 1);
    gathered_[level].clear();
    const auto complete = [&] {
      std::vector<Node>& gathered = gathered_[level];
      nodes.reserve(gathered.size());
      std::move(gathered.begin(), gathered.end(), std::back_inserter(nodes));
      gathered.clear();
      return true;
    };
    while (true) {
      SkipBlanks(true);
      if (AtEnd()) {
        if (depth > 0) return Fail(error, "file ends inside a record");
        return complete();
      }
      if (Peek() == '}') {
        if (depth == 0) return Fail(error, "unmatched '}'");
        Advance();
        return complete();
      }
      Node& node = gathered_[level].emplace_back();
      if (!ReadRecord(node, parentName, depth, error)) return false;
      // The header's version overrides the first line's, for what follows it.
      if (depth == 1 && parentName == "FBXHeaderExtension" && node.name == "FBXVersion") {
        version_ = static_cast<std::uint32_t>(
            std::clamp<std::int64_t>(node.First().AsInt(), 0, kVersionCeiling));
      }
    }
  }

  bool ReadRecord(Node& node, std::string_view parentName, int depth, std::string& error) {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && IsNameChar(text_[pos_])) ++pos_;
    if (pos_ == start || Peek() != ':') return Fail(error, "expected a record name and ':'");
    node.name.assign(text_.substr(start, pos_ - start));
    Advance();
    const bool isProperty = node.name == "P";
    // A property's second value, when quoted, is its type, which decides how
    // its numbers are stored.
    bool typed = false;
    bool afterComma = false;
    while (true) {
      SkipBlanks(afterComma);
      const char c = Peek();
      if (AtEnd() || c == '\n' || c == '}') return true;
      if (c == '{') {
        Advance();
        return ReadList(node.children, node.name, depth + 1, error);
      }
      if (c == ',') {
        Advance();
        afterComma = true;
        continue;
      }
      afterComma = false;
      // Most records hold a few values, properties up to seven: room for them
      // at once saves regrowing the list value by value.
      if (node.values.capacity() == 0) node.values.reserve(isProperty ? 8 : 4);
      if (c == '"') {
        std::string_view s;
        if (!ReadString(s, error)) return false;
        if (!AddText(node, s, error)) return false;
        typed = typed || (isProperty && node.values.size() == 2);
      } else if (c == '*') {
        if (!ReadArray(node, error)) return false;
      } else if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.') {
        NumberToken n;
        if (!ReadNumber(n, error)) return false;
        AddNumber(node, parentName, typed ? node.values[1].AsText() : std::string_view(), n);
      } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
        const std::size_t wordStart = pos_;
        while (!AtEnd() && IsNameChar(Peek())) Advance();
        const std::string_view word = text_.substr(wordStart, pos_ - wordStart);
        if (word.size() == 1) {
          Value::AppendInteger(node.values, ValueType::Bool, static_cast<std::uint8_t>(word[0]));
        } else {
          Value::AppendText(node.values, ValueType::String, std::string(word));
        }
      } else {
        return Fail(error, std::string("unexpected character '") + c + "'");
      }
    }
  }

  bool AddText(Node& node, std::string_view s, std::string& error) {
    if (ascii::HoldsRawText(node.name)) {
      std::vector<std::uint8_t> bytes;
      if (!node.values.empty() && node.values.back().type() == ValueType::Raw) {
        const std::string_view prior = node.values.back().AsText();
        bytes.assign(prior.begin(), prior.end());
        node.values.pop_back();
      }
      if (!DecodeBase64(s, bytes)) return Fail(error, "embedded content is not base64");
      node.values.push_back(Value::Raw(std::move(bytes)));
      return true;
    }
    Value::AppendText(node.values, ValueType::String, AsciiNameToBinary(s));
    return true;
  }

  // The text between quotes: a view of the file, or of unescaped_ when it
  // holds escapes, valid until the next string is read.
  bool ReadString(std::string_view& out, std::string& error) {
    Advance();  // opening quote
    const std::size_t start = pos_;
    const std::size_t close = text_.find('"', start);
    if (close == std::string_view::npos) return Fail(error, "text runs to the end of the file");
    const std::string_view raw = text_.substr(start, close - start);
    pos_ = close + 1;
    if (raw.find('&') == std::string_view::npos) {
      out = raw;
      return true;
    }
    unescaped_.clear();
    unescaped_.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '&' && raw.substr(i, 6) == "&quot;") {
        unescaped_ += '"';
        i += 5;
      } else {
        unescaped_ += raw[i];
      }
    }
    out = unescaped_;
    return true;
  }

  bool ReadNumber(NumberToken& n, std::string& error) {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && IsNumberChar(text_[pos_])) ++pos_;
    return ParseNumber(text_.substr(start, pos_ - start), n) ||
           Fail(error, "bad number \"" + std::string(text_.substr(start, pos_ - start)) + "\"");
  }

  static bool ParseNumber(std::string_view token, NumberToken& n) {
    if (!token.empty() && token[0] == '+') token.remove_prefix(1);
    const char* begin = token.data();
    const char* end = begin + token.size();
    const auto whole = std::from_chars(begin, end, n.i);
    if (whole.ec == std::errc() && whole.ptr == end) {
      n.integer = true;
      return true;
    }
    n.integer = false;
    const auto real = std::from_chars(begin, end, n.d);
    if (real.ec == std::errc() && real.ptr == end) return true;
    // Tools on one platform write non-finite values as 1.#INF, -1.#IND and 1.#QNAN.
    const std::size_t hash = token.find('#');
    if (hash != std::string_view::npos) {
      const bool negative = token[0] == '-';
      const std::string_view kind = token.substr(hash + 1);
      if (kind.starts_with("INF")) {
        n.d = negative ? -std::numeric_limits<double>::infinity()
                       : std::numeric_limits<double>::infinity();
      } else {
        n.d = std::numeric_limits<double>::quiet_NaN();
      }
      return true;
    }
    return false;
  }

  void AddNumber(Node& node, std::string_view parentName, std::string_view propertyType,
                 const NumberToken& n) {
    const std::size_t index = node.values.size();
    if (!n.integer) {
      const bool single = ascii::RealTypeOf(node.name, propertyType) == ValueType::Float32;
      Value::AppendReal(node.values, single ? ValueType::Float32 : ValueType::Float64,
                        single ? static_cast<float>(n.d) : n.d);
      return;
    }
    const bool fits = n.i >= std::numeric_limits<std::int32_t>::min() &&
                      n.i <= std::numeric_limits<std::int32_t>::max();
    switch (ascii::IntegerTypeOf(parentName, node.name, propertyType, index, fits)) {
      case ValueType::UInt8:
        if (n.i >= 0 && n.i <= std::numeric_limits<std::uint8_t>::max()) {
          Value::AppendInteger(node.values, ValueType::UInt8, n.i);
          break;
        }
        [[fallthrough]];
      case ValueType::Int32:
        Value::AppendInteger(node.values, fits ? ValueType::Int32 : ValueType::Int64, n.i);
        break;
      case ValueType::Float64:
        Value::AppendReal(node.values, ValueType::Float64, static_cast<double>(n.i));
        break;
      default:
        Value::AppendInteger(node.values, ValueType::Int64, n.i);
        break;
    }
  }

  // "*N { a: v, v, ... }"
  bool ReadArray(Node& node, std::string& error) {
    Advance();  // '*'
    NumberToken count;
    if (!ReadNumber(count, error)) return false;
    if (!count.integer || count.i < 0) return Fail(error, "bad array length");
    SkipBlanks(true);
    if (Peek() != '{') return Fail(error, "expected '{' after an array length");
    Advance();
    SkipBlanks(true);
    const std::size_t declared = static_cast<std::size_t>(count.i);
    // Every value takes at least two characters, which bounds what a length may claim.
    if (declared > limits_.maxArrayBytes / 8 || declared > text_.size() / 2 + 1) {
      return Fail(error, "array is too large");
    }
    std::vector<std::string_view>& tokens = tokens_;
    tokens.clear();
    tokens.reserve(declared);
    if (Peek() == 'a') {
      Advance();
      SkipBlanks(false);
      if (Peek() != ':') return Fail(error, "expected 'a:' in an array");
      Advance();
      while (true) {
        SkipBlanks(true);
        if (AtEnd() || Peek() == '}') break;
        if (Peek() == ',') {
          Advance();
          continue;
        }
        const std::size_t start = pos_;
        while (!AtEnd() && IsNumberChar(text_[pos_])) ++pos_;
        if (pos_ == start) return Fail(error, "bad number in an array");
        tokens.push_back(text_.substr(start, pos_ - start));
      }
    }
    SkipBlanks(true);
    if (Peek() != '}') return Fail(error, "array is not closed");
    Advance();
    if (tokens.size() != declared) {
      return Fail(error, "array \"" + node.name + "\" declares " + std::to_string(declared) +
                             " values and holds " + std::to_string(tokens.size()));
    }
    std::optional<ValueType> type = ascii::KnownArrayType(node.name);
    if (!type) {
      bool allIntegers = true, fitsInt32 = true;
      for (const std::string_view t : tokens) {
        NumberToken n;
        if (!ParseNumber(t, n)) return Fail(error, "bad number \"" + std::string(t) + "\"");
        allIntegers = allIntegers && n.integer;
        fitsInt32 = fitsInt32 && n.integer && n.i >= std::numeric_limits<std::int32_t>::min() &&
                    n.i <= std::numeric_limits<std::int32_t>::max();
      }
      type = ascii::ArrayTypeOf(node.name, allIntegers, fitsInt32);
    }
    switch (*type) {
      case ValueType::Float32Array:
        if (ascii::HoldsFloatBits(node.name, version_)) return FillFloatBits(node, tokens, error);
        return FillArray<float>(node, tokens, error, &Value::Float32Array);
      case ValueType::Int32Array:
        return FillArray<std::int32_t>(node, tokens, error, &Value::Int32Array);
      case ValueType::Int64Array:
        return FillArray<std::int64_t>(node, tokens, error, &Value::Int64Array);
      case ValueType::CharArray:
        return FillArray<std::uint8_t>(node, tokens, error, &Value::CharArray);
      default:
        return FillArray<double>(node, tokens, error, &Value::Float64Array);
    }
  }

  // Converts each token to T; integers out of T's range are clamped.
  template <typename T, typename Make>
  bool FillArray(Node& node, const std::vector<std::string_view>& tokens, std::string& error,
                 Make make) {
    std::vector<T> values(tokens.size());
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      if constexpr (std::is_floating_point_v<T>) {
        // Most tokens are plain reals; integers read as reals give the same value.
        double d = 0.0;
        const char* end = tokens[i].data() + tokens[i].size();
        const auto real = std::from_chars(tokens[i].data(), end, d);
        if (real.ec == std::errc() && real.ptr == end) {
          values[i] = static_cast<T>(d);
          continue;
        }
      }
      NumberToken n;
      if (!ParseNumber(tokens[i], n)) {
        return Fail(error, "bad number \"" + std::string(tokens[i]) + "\"");
      }
      if constexpr (std::is_floating_point_v<T>) {
        values[i] = static_cast<T>(n.integer ? static_cast<double>(n.i) : n.d);
      } else {
        std::int64_t v = n.i;
        if (!n.integer) v = (n.d > -9.2e18 && n.d < 9.2e18) ? static_cast<std::int64_t>(n.d) : 0;
        values[i] = static_cast<T>(std::clamp<std::int64_t>(v, std::numeric_limits<T>::min(),
                                                            std::numeric_limits<T>::max()));
      }
    }
    node.values.push_back(make(std::move(values)));
    return true;
  }

  // Float32 elements from the integers that hold their bits. A token with a
  // fraction or exponent is a decimal, as our own earlier saves wrote them.
  bool FillFloatBits(Node& node, const std::vector<std::string_view>& tokens, std::string& error) {
    std::vector<float> values(tokens.size());
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      NumberToken n;
      if (!ParseNumber(tokens[i], n)) {
        return Fail(error, "bad number \"" + std::string(tokens[i]) + "\"");
      }
      if (!n.integer) {
        values[i] = static_cast<float>(n.d);
      } else if (n.i >= std::numeric_limits<std::int32_t>::min() &&
                 n.i <= std::numeric_limits<std::uint32_t>::max()) {
        values[i] = std::bit_cast<float>(static_cast<std::uint32_t>(n.i));
      } else {
        return Fail(error, "\"" + node.name + "\" holds " + std::string(tokens[i]) +
                               ", which is no 32-bit pattern");
      }
    }
    node.values.push_back(Value::Float32Array(std::move(values)));
    return true;
  }

  std::string_view text_;
  const DocumentLimits& limits_;
  // Of the document so far: it decides how curve attributes are written.
  std::uint32_t version_ = 0;
  std::size_t pos_ = 0;
  std::string unescaped_;
  std::vector<std::string_view> tokens_;     // of the array being read
  std::vector<std::vector<Node>> gathered_;  // records read so far, by depth
};

}  // namespace

bool ReadAsciiDocument(std::span<const std::uint8_t> bytes, Document& out, std::string& error,
                       const DocumentLimits& limits) {
  AsciiReader reader(bytes, limits);
  return reader.Read(out, error);
}

}  // namespace KSVodoRoviv::fbx
