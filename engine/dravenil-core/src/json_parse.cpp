#include "json_document.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <unordered_set>

namespace dravenil::core::json {
namespace detail {
namespace {

constexpr int max_depth = 128;

// Ends a parse; caught in parse(), never leaves this file.
struct Failure {
  Error error;
};

// Finds a repeated key in one object while it is read. Objects store their
// members in order, so a lookup is a scan: cheap for the few members a record
// has, quadratic for an object of many. Past `scan_limit` members the check
// keeps a hash set of member positions beside them, so parsing stays linear.
class MemberKeys {
 public:
  explicit MemberKeys(const Value::object_t& members) : members_(members), seen_(0, Hash{&members}, Equal{&members}) {}

  // Whether the member appended last repeats the key of an earlier one.
  bool last_repeats() {
    const std::size_t last = members_.size() - 1;
    if (members_.size() <= scan_limit) {
      for (std::size_t i = 0; i < last; ++i)
        if (key_at(members_, i) == key_at(members_, last)) return true;
      return false;
    }
    if (seen_.empty())
      for (std::size_t i = 0; i < last; ++i) seen_.insert(i);
    return !seen_.insert(last).second;
  }

 private:
  static constexpr std::size_t scan_limit = 16;

  // The map's operator[] takes a key; positions go through the vector's iterators.
  static const std::string& key_at(const Value::object_t& members, std::size_t i) {
    return (members.begin() + static_cast<std::ptrdiff_t>(i))->first;
  }

  // Positions hash and compare by their member's key; the members vector may
  // grow (and move its strings) while positions stay valid.
  struct Hash {
    const Value::object_t* members;
    std::size_t operator()(std::size_t i) const { return std::hash<std::string>{}(key_at(*members, i)); }
  };
  struct Equal {
    const Value::object_t* members;
    bool operator()(std::size_t a, std::size_t b) const { return key_at(*members, a) == key_at(*members, b); }
  };

  const Value::object_t& members_;
  std::unordered_set<std::size_t, Hash, Equal> seen_;
};

class Parser {
 public:
  Parser(std::string_view text, DocumentData& doc) : text_(text), doc_(doc) {}

  Value document() {
    Value root = value(0);
    skip_white_space();
    if (pos_ < text_.size()) fail(Category::syntax, "trailing characters", pos_);
    return root;
  }

 private:
  [[noreturn]] void fail(Category category, std::string message, std::size_t offset) {
    Error e{category, std::move(message), 0, 0, {}};
    if (offset == std::string_view::npos) {
      e.line = 1;
    } else {
      std::tie(e.line, e.column) = doc_.line_column(offset);
    }
    throw Failure{std::move(e)};
  }
  // Input ended inside `what`; reported at the last byte.
  [[noreturn]] void fail_eof(std::string_view what) {
    fail(Category::eof, "EOF while parsing " + std::string(what),
         text_.empty() ? std::string_view::npos : text_.size() - 1);
  }

  bool at_end() const { return pos_ >= text_.size(); }
  char peek() const { return text_[pos_]; }

  void skip_white_space() {
    while (!at_end()) {
      char c = peek();
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
      ++pos_;
    }
  }

  Value value(int depth) {
    skip_white_space();
    if (at_end()) fail_eof("a value");
    std::size_t slot = doc_.ends.size();
    doc_.ends.push_back(0);
    Value v;
    switch (peek()) {
      case '{':
        v = object(depth + 1);
        break;
      case '[':
        v = array(depth + 1);
        break;
      case '"':
        v = string();
        break;
      case 't':
        literal("true");
        v = true;
        break;
      case 'f':
        literal("false");
        v = false;
        break;
      case 'n':
        literal("null");
        break;
      default:
        if (peek() == '-' || (peek() >= '0' && peek() <= '9'))
          v = number();
        else
          fail(Category::syntax, "expected value", pos_);
    }
    doc_.ends[slot] = pos_ - 1;
    return v;
  }

  void literal(std::string_view word) {
    for (char c : word) {
      if (at_end()) fail_eof("a value");
      if (peek() != c) fail(Category::syntax, "expected ident", pos_);
      ++pos_;
    }
  }

  Value object(int depth) {
    if (depth > max_depth) fail(Category::syntax, "recursion limit exceeded", pos_);
    ++pos_;  // {
    Value v = Value::object();
    auto& members = *v.get_ptr<Value::object_t*>();
    MemberKeys keys(members);
    skip_white_space();
    if (at_end()) fail_eof("an object");
    if (peek() == '}') {
      ++pos_;
      return v;
    }
    for (;;) {
      skip_white_space();
      if (at_end()) fail_eof("an object");
      if (peek() != '"') fail(Category::syntax, "key must be a string", pos_);
      // The vector's own append: the map's emplace() would scan for the key.
      members.emplace_back(string(), Value());
      if (keys.last_repeats()) fail(Category::data, "duplicate field `" + members.back().first + "`", pos_ - 1);
      skip_white_space();
      if (at_end()) fail_eof("an object");
      if (peek() != ':') fail(Category::syntax, "expected `:`", pos_);
      ++pos_;
      members.back().second = value(depth);
      skip_white_space();
      if (at_end()) fail_eof("an object");
      if (peek() == '}') {
        ++pos_;
        return v;
      }
      if (peek() != ',') fail(Category::syntax, "expected `,` or `}`", pos_);
      ++pos_;
      skip_white_space();
      if (!at_end() && peek() == '}') fail(Category::syntax, "trailing comma", pos_);
    }
  }

  Value array(int depth) {
    if (depth > max_depth) fail(Category::syntax, "recursion limit exceeded", pos_);
    ++pos_;  // [
    Value v = Value::array();
    skip_white_space();
    if (at_end()) fail_eof("a list");
    if (peek() == ']') {
      ++pos_;
      return v;
    }
    for (;;) {
      v.push_back(value(depth));
      skip_white_space();
      if (at_end()) fail_eof("a list");
      if (peek() == ']') {
        ++pos_;
        return v;
      }
      if (peek() != ',') fail(Category::syntax, "expected `,` or `]`", pos_);
      ++pos_;
      skip_white_space();
      if (!at_end() && peek() == ']') fail(Category::syntax, "trailing comma", pos_);
    }
  }

  std::uint32_t hex4() {
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i) {
      if (at_end()) fail_eof("a string");
      char c = peek();
      int d = c >= '0' && c <= '9'   ? c - '0'
              : c >= 'a' && c <= 'f' ? c - 'a' + 10
              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                     : -1;
      if (d < 0) fail(Category::syntax, "invalid escape", pos_);
      u = u << 4 | static_cast<std::uint32_t>(d);
      ++pos_;
    }
    return u;
  }

  static void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | cp >> 6);
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | cp >> 12);
      out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | cp >> 18);
      out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  void escape(std::string& out) {
    ++pos_;  // backslash
    if (at_end()) fail_eof("a string");
    char c = peek();
    ++pos_;
    switch (c) {
      case '"':
        out += '"';
        return;
      case '\\':
        out += '\\';
        return;
      case '/':
        out += '/';
        return;
      case 'b':
        out += '\b';
        return;
      case 'f':
        out += '\f';
        return;
      case 'n':
        out += '\n';
        return;
      case 'r':
        out += '\r';
        return;
      case 't':
        out += '\t';
        return;
      case 'u':
        break;
      default:
        fail(Category::syntax, "invalid escape", pos_ - 1);
    }
    std::uint32_t cp = hex4();
    if (cp >= 0xDC00 && cp <= 0xDFFF) fail(Category::syntax, "lone trailing surrogate in hex escape", pos_ - 1);
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      for (char expected : {'\\', 'u'}) {
        if (at_end()) fail_eof("a string");
        if (peek() != expected) fail(Category::syntax, "lone leading surrogate in hex escape", pos_);
        ++pos_;
      }
      std::uint32_t low = hex4();
      if (low < 0xDC00 || low > 0xDFFF) fail(Category::syntax, "lone leading surrogate in hex escape", pos_ - 1);
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    }
    append_utf8(out, cp);
  }

  // One UTF-8 sequence; refuses overlong forms, surrogates and values
  // beyond U+10FFFF.
  void utf8(std::string& out) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text_[pos_ + i]); };
    unsigned char lead = byte(0);
    std::size_t len = 0;
    std::uint32_t cp = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      len = 2;
      cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      len = 3;
      cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      len = 4;
      cp = lead & 0x07;
    } else {
      fail(Category::syntax, "invalid unicode code point", pos_);
    }
    if (pos_ + len > text_.size()) fail_eof("a string");
    for (std::size_t i = 1; i < len; ++i) {
      if ((byte(i) & 0xC0) != 0x80) fail(Category::syntax, "invalid unicode code point", pos_ + i);
      cp = cp << 6 | (byte(i) & 0x3F);
    }
    static constexpr std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < smallest[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
      fail(Category::syntax, "invalid unicode code point", pos_);
    out.append(text_.substr(pos_, len));
    pos_ += len;
  }

  std::string string() {
    ++pos_;  // opening quote
    std::string out;
    for (;;) {
      if (at_end()) fail_eof("a string");
      auto c = static_cast<unsigned char>(peek());
      if (c == '"') {
        ++pos_;
        return out;
      }
      if (c == '\\') {
        escape(out);
      } else if (c < 0x20) {
        fail(Category::syntax, "control character (\\u0000-\\u001F) found while parsing a string", pos_);
      } else if (c >= 0x80) {
        utf8(out);
      } else {
        out += static_cast<char>(c);
        ++pos_;
      }
    }
  }

  bool digit() const { return !at_end() && peek() >= '0' && peek() <= '9'; }

  Value number() {
    std::size_t start = pos_;
    bool negative = peek() == '-';
    if (negative) ++pos_;
    if (at_end()) fail_eof("a value");
    if (peek() == '0') {
      ++pos_;
      if (digit()) fail(Category::syntax, "invalid number", pos_);
    } else if (digit()) {
      while (digit()) ++pos_;
    } else {
      fail(Category::syntax, "invalid number", pos_);
    }
    bool integer = true;
    bool negative_exponent = false;
    if (!at_end() && peek() == '.') {
      integer = false;
      ++pos_;
      if (at_end()) fail_eof("a value");
      if (!digit()) fail(Category::syntax, "invalid number", pos_);
      while (digit()) ++pos_;
    }
    if (!at_end() && (peek() == 'e' || peek() == 'E')) {
      integer = false;
      ++pos_;
      if (!at_end() && (peek() == '+' || peek() == '-')) {
        negative_exponent = peek() == '-';
        ++pos_;
      }
      if (at_end()) fail_eof("a value");
      if (!digit()) fail(Category::syntax, "invalid number", pos_);
      while (digit()) ++pos_;
    }
    std::string_view token = text_.substr(start, pos_ - start);
    const char* first = token.data();
    const char* last = token.data() + token.size();
    if (integer) {
      if (!negative) {
        std::uint64_t u = 0;
        auto r = std::from_chars(first, last, u);
        if (r.ec == std::errc{} && r.ptr == last) return Value(u);
      } else {
        std::int64_t i = 0;
        auto r = std::from_chars(first, last, i);
        if (r.ec == std::errc{} && r.ptr == last) return Value(i);
      }
      // Beyond the 64-bit range: read as a double, like any other number.
    }
    double d = 0.0;
    auto r = std::from_chars(first, last, d);
    if (r.ec == std::errc::result_out_of_range) {
      // Too small to represent reads as zero; too large is refused.
      if (!negative_exponent) fail(Category::syntax, "number out of range", pos_ - 1);
      d = negative ? -0.0 : 0.0;
    } else if (r.ec != std::errc{} || r.ptr != last || !std::isfinite(d)) {
      fail(Category::syntax, "number out of range", pos_ - 1);
    }
    return Value(d);
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  DocumentData& doc_;
};

bool locate_in(const Value& v, const Value* target, std::size_t& index, std::vector<std::string>& path) {
  if (&v == target) return true;
  ++index;
  if (v.is_object()) {
    for (const auto& [key, child] : v.items()) {
      path.push_back("." + key);
      if (locate_in(child, target, index, path)) return true;
      path.pop_back();
    }
  } else if (v.is_array()) {
    for (std::size_t i = 0; i < v.size(); ++i) {
      path.push_back("[" + std::to_string(i) + "]");
      if (locate_in(v[i], target, index, path)) return true;
      path.pop_back();
    }
  }
  return false;
}

}  // namespace

std::pair<std::size_t, std::size_t> DocumentData::line_column(std::size_t offset) const {
  auto after = std::upper_bound(line_starts.begin(), line_starts.end(), offset);
  std::size_t line = static_cast<std::size_t>(after - line_starts.begin());
  return {line, offset - line_starts[line - 1] + 1};
}

bool DocumentData::locate(const Value* target, std::size_t& end, std::string& path) const {
  std::size_t index = 0;
  std::vector<std::string> segments;
  if (!locate_in(root, target, index, segments) || index >= ends.size()) return false;
  end = ends[index];
  path.clear();
  for (const auto& s : segments) path += s;
  if (!path.empty() && path.front() == '.') path.erase(0, 1);
  return true;
}

}  // namespace detail

Document::Document(std::unique_ptr<detail::DocumentData> data) : data_(std::move(data)) {}
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::~Document() = default;

Node Document::root() const { return Node(data_->root, data_.get()); }
const Value& Document::value() const { return data_->root; }

Result<Document> parse(std::string_view text) {
  auto data = std::make_unique<detail::DocumentData>();
  data->line_starts.push_back(0);
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') data->line_starts.push_back(i + 1);
  try {
    detail::Parser parser(text, *data);
    data->root = parser.document();
  } catch (detail::Failure& failure) {
    return std::unexpected(std::move(failure.error));
  }
  return Document(std::move(data));
}

}  // namespace dravenil::core::json
