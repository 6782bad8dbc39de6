#include "web/json_body.h"

#include <cstring>

#include "platform/text/ascii_text.h"
#include "platform/text/utf8.h"

namespace quav {
namespace {

// Arrays and objects nested deeper than this are refused.
constexpr int kMaxDepth = 32;

struct JsonSyntaxError {
  std::size_t at;
  std::string what;
};

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  JsonObject Object() {
    JsonObject object;
    SkipBlanks();
    Expect('{');
    SkipBlanks();
    if (Peek() == '}') {
      ++at_;
    } else {
      for (;;) {
        SkipBlanks();
        if (Peek() != '"') Fail("expected a key in quotes");
        std::string key = String();
        SkipBlanks();
        Expect(':');
        SkipBlanks();
        JsonValue value = Value(1);
        object.members.emplace_back(std::move(key), std::move(value));
        SkipBlanks();
        if (Peek() == '}') {
          ++at_;
          break;
        }
        Expect(',');
      }
    }
    SkipBlanks();
    if (at_ != text_.size()) Fail("text after the object");
    return object;
  }

 private:
  int Peek() const { return at_ < text_.size() ? static_cast<unsigned char>(text_[at_]) : -1; }
  [[noreturn]] void Fail(const std::string& what) const { throw JsonSyntaxError{at_, what}; }
  void Expect(char c) {
    if (Peek() != static_cast<unsigned char>(c)) Fail(std::string("expected '") + c + "'");
    ++at_;
  }
  void SkipBlanks() {
    while (Peek() == ' ' || Peek() == '\t' || Peek() == '\r' || Peek() == '\n') ++at_;
  }

  JsonValue Value(int depth) {
    JsonValue value;
    const int c = Peek();
    if (c == '"') {
      value.kind = JsonValue::Kind::kString;
      value.text = String();
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      value.kind = JsonValue::Kind::kNumber;
      value.text = Number();
    } else if (c == 't') {
      Literal("true");
      value.kind = JsonValue::Kind::kTrue;
    } else if (c == 'f') {
      Literal("false");
      value.kind = JsonValue::Kind::kFalse;
    } else if (c == 'n') {
      Literal("null");
      value.kind = JsonValue::Kind::kNull;
    } else if (c == '[' || c == '{') {
      Compound(depth);
      value.kind = JsonValue::Kind::kCompound;
    } else {
      Fail("expected a value");
    }
    return value;
  }

  void Compound(int depth) {
    if (depth >= kMaxDepth) Fail("values nested too deeply");
    const bool object = Peek() == '{';
    const char close = object ? '}' : ']';
    ++at_;
    SkipBlanks();
    if (Peek() == close) {
      ++at_;
      return;
    }
    for (;;) {
      SkipBlanks();
      if (object) {
        if (Peek() != '"') Fail("expected a key in quotes");
        String();
        SkipBlanks();
        Expect(':');
        SkipBlanks();
      }
      Value(depth + 1);
      SkipBlanks();
      if (Peek() == close) {
        ++at_;
        return;
      }
      Expect(',');
    }
  }

  void Literal(const char* word) {
    const std::size_t length = std::strlen(word);
    if (text_.substr(at_, length) != word) Fail(std::string("expected ") + word);
    at_ += length;
  }

  std::string Number() {
    const std::size_t start = at_;
    auto digits = [this] {
      if (Peek() < '0' || Peek() > '9') Fail("expected a digit");
      while (Peek() >= '0' && Peek() <= '9') ++at_;
    };
    if (Peek() == '-') ++at_;
    if (Peek() == '0') {
      ++at_;
    } else {
      digits();
    }
    if (Peek() == '.') {
      ++at_;
      digits();
    }
    if (Peek() == 'e' || Peek() == 'E') {
      ++at_;
      if (Peek() == '+' || Peek() == '-') ++at_;
      digits();
    }
    return std::string(text_.substr(start, at_ - start));
  }

  char32_t Hex4() {
    char32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const int c = Peek();
      const int digit = c < 0 ? -1 : HexDigitValue(static_cast<char>(c));
      if (digit < 0) Fail("\\u needs four hex digits");
      ++at_;
      value = value * 16 + static_cast<char32_t>(digit);
    }
    return value;
  }

  std::string String() {
    Expect('"');
    std::string out;
    for (;;) {
      const int c = Peek();
      if (c < 0) Fail("unterminated string");
      if (c < 0x20) Fail("control character in a string");
      ++at_;
      if (c == '"') return out;
      if (c != '\\') {
        out.push_back(static_cast<char>(c));
        continue;
      }
      const int escape = Peek();
      const char* simple = escape > 0 ? std::strchr("\"\\/bfnrt", escape) : nullptr;
      if (simple != nullptr) {
        ++at_;
        static constexpr char kDecoded[] = "\"\\/\b\f\n\r\t";
        out.push_back(kDecoded[simple - "\"\\/bfnrt"]);
        continue;
      }
      if (escape != 'u') Fail("invalid escape");
      ++at_;
      char32_t ch = Hex4();
      if (ch >= 0xDC00 && ch <= 0xDFFF) Fail("lone surrogate in a \\u escape");
      if (ch >= 0xD800 && ch <= 0xDBFF) {
        if (text_.substr(at_, 2) != "\\u") Fail("lone surrogate in a \\u escape");
        at_ += 2;
        const char32_t low = Hex4();
        if (low < 0xDC00 || low > 0xDFFF) Fail("lone surrogate in a \\u escape");
        ch = 0x10000 + ((ch - 0xD800) << 10) + (low - 0xDC00);
      }
      AppendUtf8(out, ch);
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

const JsonValue* JsonObject::Find(std::string_view key) const {
  for (const auto& [name, value] : members) {
    if (name == key) return &value;
  }
  return nullptr;
}

JsonParse ParseJsonObject(std::string_view body) {
  try {
    return {Parser(body).Object(), {}};
  } catch (const JsonSyntaxError& error) {
    return {std::nullopt,
            "malformed JSON at byte " + std::to_string(error.at + 1) + ": " + error.what};
  }
}

}  // namespace quav
