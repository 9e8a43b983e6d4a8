#include "dravenil-core/json.h"
#include "dravenil-core/units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

namespace dravenil::core {
namespace {

// A record in the shape every stored record takes.
struct Span {
  Frames start;
  Frames end;
  std::optional<std::int64_t> code;
  friend bool operator==(const Span&, const Span&) = default;
};

void to_json(json::Value& out, const Span& s) {
  json::ObjectWriter(out).field("start", s.start).field("end", s.end).field("code", s.code);
}

json::Result<Span> read_span(const json::Node& node, json::ObjectReader::Unknown unknown) {
  json::ObjectReader r(node, "struct Span", unknown);
  auto start = r.get<Frames>("start");
  auto end = r.get<Frames>("end");
  auto code = r.get<std::optional<std::int64_t>>("code");
  if (auto e = r.finish()) return std::unexpected(std::move(*e));
  return Span{*start, *end, *code};
}

json::Result<Span> from_json(const json::Node& node, std::type_identity<Span>) {
  return read_span(node, json::ObjectReader::Unknown::ignore);
}

// A record whose reader refuses members it does not know.
struct StrictSpan : Span {};
json::Result<StrictSpan> from_json(const json::Node& node, std::type_identity<StrictSpan>) {
  auto s = read_span(node, json::ObjectReader::Unknown::refuse);
  if (!s) return std::unexpected(std::move(s.error()));
  return StrictSpan{*s};
}

TEST(JsonWrite, CompactDeclarationOrderShortestFloats) {
  EXPECT_EQ(json::to_text(Span{Frames{5}, Frames{2}, std::nullopt}), R"({"start":5,"end":2,"code":null})");
  EXPECT_EQ(json::to_text(16.0), "16.0");
  EXPECT_EQ(json::to_text(0.1), "0.1");
  EXPECT_EQ(json::to_text(-2.5e-8), "-2.5e-08");
  EXPECT_EQ(json::to_text(std::numeric_limits<double>::quiet_NaN()), "null");
  EXPECT_EQ(json::to_text(-std::numeric_limits<double>::infinity()), "null");
  EXPECT_EQ(json::to_text(std::numeric_limits<float>::infinity()), "null");
  EXPECT_EQ(json::to_text(std::vector<std::string>{"a\"b", "\n"}), R"(["a\"b","\n"])");
  EXPECT_EQ(json::to_text(std::make_tuple(Frames{1}, std::string("x"), true)), R"([1,"x",true])");
  EXPECT_EQ(json::to_text(std::string("\xff")), "\"\xef\xbf\xbd\"");
}

TEST(JsonWrite, FloatsReadBackExactly) {
  for (double d : {0.1, 1.0 / 3.0, 1e300, 5e-324, -0.0, 123456789.123456789}) {
    auto back = json::from_text<double>(json::to_text(d));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, d);
  }
}

TEST(JsonParse, StrictSyntax) {
  struct Case {
    std::string text;
    json::Category category;
    std::string message;
    std::size_t line;
    std::size_t column;
  };
  using C = json::Category;
  const Case cases[] = {
      {"", C::eof, "EOF while parsing a value", 1, 0},
      {"{\"a\":1", C::eof, "EOF while parsing an object", 1, 6},
      {"[1,2", C::eof, "EOF while parsing a list", 1, 4},
      {"\"abc", C::eof, "EOF while parsing a string", 1, 4},
      {"{\"a\":1,\"a\":2}", C::data, "duplicate field `a`", 1, 10},
      {"{\"x\":{\"a\":1,\n\"b\":2,\"a\":3}}", C::data, "duplicate field `a`", 2, 9},
      {"[1,]", C::syntax, "trailing comma", 1, 4},
      {"{\"a\":1,}", C::syntax, "trailing comma", 1, 8},
      {"[1 2]", C::syntax, "expected `,` or `]`", 1, 4},
      {"{\"a\" 1}", C::syntax, "expected `:`", 1, 6},
      {"{a:1}", C::syntax, "key must be a string", 1, 2},
      {"1 2", C::syntax, "trailing characters", 1, 3},
      {"nul", C::eof, "EOF while parsing a value", 1, 3},
      {"tru e", C::syntax, "expected ident", 1, 4},
      {"01", C::syntax, "invalid number", 1, 2},
      {"1.", C::eof, "EOF while parsing a value", 1, 2},
      {"1.e5", C::syntax, "invalid number", 1, 3},
      {"-", C::eof, "EOF while parsing a value", 1, 1},
      {"+1", C::syntax, "expected value", 1, 1},
      {"1e400", C::syntax, "number out of range", 1, 5},
      {"NaN", C::syntax, "expected value", 1, 1},
      {"\"a\tb\"", C::syntax, "control character (\\u0000-\\u001F) found while parsing a string", 1, 3},
      {"\"\\x\"", C::syntax, "invalid escape", 1, 3},
      {"\"\\ud800\"", C::syntax, "lone leading surrogate in hex escape", 1, 8},
      {"\"\\udc00\"", C::syntax, "lone trailing surrogate in hex escape", 1, 7},
      {"\"\xc3\x28\"", C::syntax, "invalid unicode code point", 1, 3},
      {"\"\xc0\xaf\"", C::syntax, "invalid unicode code point", 1, 2},
      {"\"\xed\xa0\x80\"", C::syntax, "invalid unicode code point", 1, 2},
      {std::string(129, '[') + std::string(129, ']'), C::syntax, "recursion limit exceeded", 1, 129},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto doc = json::parse(c.text);
    ASSERT_FALSE(doc);
    EXPECT_EQ(doc.error().category, c.category);
    EXPECT_EQ(doc.error().message, c.message);
    EXPECT_EQ(doc.error().line, c.line);
    EXPECT_EQ(doc.error().column, c.column);
  }
}

// Objects of many members check repeated keys through a hash set, small ones
// by a scan; both must refuse a repeat wherever it falls and keep the order.
TEST(JsonParse, RepeatedKeysAreRefusedInObjectsOfEverySize) {
  auto object_text = [](std::size_t members, std::optional<std::string> repeat) {
    std::string text = "{";
    for (std::size_t i = 0; i < members; ++i)
      text += (i == 0 ? "\"k" : ",\"k") + std::to_string(i) + "\":" + std::to_string(i);
    if (repeat) text += ",\"" + *repeat + "\":0";
    return text + "}";
  };
  for (std::size_t members : {1, 2, 15, 16, 17, 100'000}) {
    SCOPED_TRACE(members);
    auto doc = json::parse(object_text(members, std::nullopt));
    ASSERT_TRUE(doc) << doc.error().to_string();
    const json::Node root = doc->root();
    ASSERT_EQ(root.size(), members);
    for (std::size_t i = 0; i < members; ++i) {
      ASSERT_EQ(root.key_at(i), "k" + std::to_string(i));
      ASSERT_EQ(root.value_at(i).value().get<std::size_t>(), i);
    }
    // The first key, the last, and one in the middle, written with an escape.
    const std::string middle = "k" + std::to_string(members / 2);
    for (const std::string& repeat :
         {std::string("k0"), "k" + std::to_string(members - 1), "\\u006b" + middle.substr(1)}) {
      SCOPED_TRACE(repeat);
      const std::string text = object_text(members, repeat);
      auto refused = json::parse(text);
      ASSERT_FALSE(refused);
      EXPECT_EQ(refused.error().category, json::Category::data);
      EXPECT_EQ(refused.error().message,
                repeat.starts_with("k") ? "duplicate field `" + repeat + "`" : "duplicate field `" + middle + "`");
      EXPECT_EQ(refused.error().column, text.size() - 3);  // at the repeated key's closing quote
    }
  }
  // Nested objects keep their own keys: the same key in two of them is fine.
  std::string nested = "{";
  for (std::size_t i = 0; i < 20; ++i)
    nested += (i == 0 ? "\"o" : ",\"o") + std::to_string(i) + "\":" + object_text(20, std::nullopt);
  EXPECT_TRUE(json::parse(nested + "}"));
}

TEST(JsonParse, AcceptedValues) {
  EXPECT_TRUE(json::parse(std::string(128, '[') + std::string(128, ']')));
  auto doc = json::parse(
      " {\"s\":\"\\u00e9\\ud83d\\ude00\\/\",\"big\":18446744073709551615,"
      "\"neg\":-9223372036854775808,\"huge\":18446744073709551616,"
      "\"tiny\":1e-400,\"f\":-1.5E+2} ");
  ASSERT_TRUE(doc) << doc.error().to_string();
  const auto& v = doc->value();
  EXPECT_EQ(v["s"].get<std::string>(), "\xc3\xa9\xf0\x9f\x98\x80/");
  EXPECT_TRUE(v["big"].is_number_unsigned());
  EXPECT_TRUE(v["neg"].is_number_integer());
  EXPECT_TRUE(v["huge"].is_number_float());
  EXPECT_EQ(v["tiny"].get<double>(), 0.0);
  EXPECT_EQ(v["f"].get<double>(), -150.0);
  // Members keep document order.
  EXPECT_EQ(json::dump(v).substr(0, 6), "{\"s\":\"");
}

TEST(JsonRead, NumbersMustFitTheirWidth) {
  struct Case {
    std::string text;
    std::string message;
  };
  const Case u32_cases[] = {
      {"4294967296", "invalid value: integer `4294967296`, expected u32"},
      {"-1", "invalid value: integer `-1`, expected u32"},
      {"1.5", "invalid type: floating point `1.5`, expected u32"},
      {"1.0", "invalid type: floating point `1.0`, expected u32"},
      {"1e3", "invalid type: floating point `1000.0`, expected u32"},
      {"\"7\"", "invalid type: string \"7\", expected u32"},
      {"null", "invalid type: null, expected u32"},
      {"true", "invalid type: boolean `true`, expected u32"},
  };
  for (const auto& c : u32_cases) {
    auto r = json::from_text<std::uint32_t>(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error().message, c.message);
    EXPECT_EQ(r.error().category, json::Category::data);
  }
  EXPECT_EQ(json::from_text<std::uint32_t>("4294967295"), 4294967295U);
  EXPECT_EQ(json::from_text<std::int64_t>("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
  EXPECT_FALSE(json::from_text<std::int64_t>("9223372036854775808"));
  EXPECT_FALSE(json::from_text<std::uint64_t>("18446744073709551616"));
  EXPECT_FALSE(json::from_text<std::uint8_t>("256"));
  EXPECT_EQ(json::from_text<double>("3"), 3.0);
}

TEST(JsonRead, ObjectsAnyOrderMissingUnknownAndArrayForm) {
  const Span span{Frames{1}, Frames{2}, std::nullopt};
  const Span coded{Frames{1}, Frames{2}, 7};
  EXPECT_EQ(json::from_text<Span>(R"({"end":2,"start":1})"), span);
  EXPECT_EQ(json::from_text<Span>(R"({"start":1,"end":2,"code":null,"note":"x"})"), span);
  EXPECT_EQ(json::from_text<Span>(R"({"start":1,"end":2,"code":7})"), coded);
  EXPECT_EQ(json::from_text<Span>("[1,2,7]"), coded);
  EXPECT_EQ(json::from_text<StrictSpan>(R"({"start":1,"end":2})"), StrictSpan{span});

  struct Case {
    std::string text;
    std::string message;
    std::size_t column;
  };
  const Case cases[] = {
      {R"({"start":1})", "missing field `end`", 11},
      {R"({})", "missing field `start`", 2},
      {R"({"start":1,"end":-2})", "invalid value: integer `-2`, expected u64", 19},
      {R"({"start":1.5,"end":2})", "invalid type: floating point `1.5`, expected u64", 12},
      {R"({"start":1,"end":2,"code":"x"})", "invalid type: string \"x\", expected i64", 29},
      {R"("span")", "invalid type: string \"span\", expected struct Span", 6},
      {"[1]", "invalid length 1, expected 3 elements", 3},
      {"[1,2,3,4]", "invalid length 4, expected 3 elements", 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = json::from_text<Span>(c.text);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, c.message);
    EXPECT_EQ(r.error().category, json::Category::data);
    EXPECT_EQ(r.error().line, 1U);
    EXPECT_EQ(r.error().column, c.column);
  }

  auto strict = json::from_text<StrictSpan>(R"({"start":1,"end":2,"note":"x"})");
  ASSERT_FALSE(strict);
  EXPECT_EQ(strict.error().message, "unknown field `note`, expected one of `start`, `end`, `code`");
}

TEST(JsonRead, ErrorsNameThePathOfTheValue) {
  auto r = json::from_text<std::vector<Span>>("[{\"start\":1,\"end\":2},\n{\"start\":true}]");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().path, "[1].start");
  EXPECT_EQ(r.error().line, 2U);
  EXPECT_EQ(r.error().column, 13U);
  EXPECT_EQ(r.error().to_string(), "invalid type: boolean `true`, expected u64 at `[1].start` at line 2 column 13");
  // A value that was not read from text has no position.
  json::Value v = nlohmann::ordered_json::parse(R"({"start":1})");
  auto from_value = json::read<Span>(json::Node(v));
  ASSERT_FALSE(from_value);
  EXPECT_EQ(from_value.error().to_string(), "missing field `end`");
}

TEST(JsonRead, PairsAndTuplesHaveExactLengths) {
  using Pair = std::pair<Frames, std::optional<Frames>>;
  EXPECT_EQ(json::from_text<Pair>("[1,null]"), Pair(Frames{1}, std::nullopt));
  EXPECT_EQ(json::to_text(Pair(Frames{1}, Frames{2})), "[1,2]");
  EXPECT_FALSE(json::from_text<Pair>("[1]"));
  EXPECT_FALSE(json::from_text<Pair>("[1,2,3]"));
  EXPECT_FALSE(json::from_text<Pair>("{\"a\":1}"));
  auto bad = json::from_text<Pair>("[1,\"x\"]");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().path, "[1]");
}

}  // namespace
}  // namespace dravenil::core
