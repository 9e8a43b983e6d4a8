#pragma once

// The engine's one JSON layer: a strict parser, a compact writer and the
// reader/writer pattern that every stored or exchanged record follows.
//
// Writing. Documents are compact (no white space), objects keep their members
// in declaration order (Value is nlohmann::ordered_json), floats take the
// shortest form that reads back exactly (16 is written 16.0) and a value that
// is not finite is written null. An absent optional value is null.
//
// Parsing. parse() refuses duplicate members anywhere in the document, text
// after the value, invalid UTF-8, nesting deeper than 128 and numbers beyond
// the range of a double. Integers keep their exact value (unsigned up to
// 2^64 - 1, signed down to -2^63); other numbers become doubles.
//
// Reading. Readers accept members in any order, ignore members they do not
// know (ObjectReader::Unknown::refuse refuses them), refuse missing members
// (an optional member may be missing and reads as absent), and never default
// a name they do not know: the read fails and the caller decides. A record
// written as an object may also be read from an array of its fields in
// declaration order. Errors carry a category and, for documents parsed from
// text, the line and column where reading stopped and the member path.
//
// The pattern. A record T declares, beside its type (ADL finds them):
//
//     void to_json(json::Value& out, const T& value);
//     json::Result<T> from_json(const json::Node& node, std::type_identity<T>);
//
// and defines them in its source file (ObjectWriter and ObjectReader need
// nothing more; include <nlohmann/json.hpp> there to touch a Value directly):
//
//     void to_json(json::Value& out, const PauseRef& ref) {
//         json::ObjectWriter w(out);
//         w.field("start", ref.start);
//         w.field("end", ref.end);
//     }
//     json::Result<PauseRef> from_json(const json::Node& node, std::type_identity<PauseRef>) {
//         json::ObjectReader r(node, "PauseRef");
//         auto start = r.get<Frames>("start");
//         auto end = r.get<Frames>("end");
//         if (auto e = r.finish()) return std::unexpected(std::move(*e));
//         return PauseRef{*start, *end};
//     }
//
// The first failure wins; later get() calls give nothing. Enumerations with
// payloads are read with VariantReader and written with write_variant();
// enumerations without payload only specialise EnumNames (enum_names.h);
// a record holding a std::variant of one struct per variant specialises
// VariantNames and is read and written as a whole (see below).
// Field types read and write through Codec<T>: numbers, bool, strings,
// std::optional (null when absent), std::vector (array), std::pair and
// std::tuple (arrays of fixed length), named enumerations (their name) and
// every type with the two functions above.
//
// Entry points: json::from_text<T>(text) and json::to_text(value); a name
// stored by itself in a table column: from_bare_text / to_bare_text.

#include "dravenil-core/enum_names.h"

#include "dravenil-core/try.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace dravenil::core::json {

using Value = nlohmann::ordered_json;

// The class of a failure, as stores report it: "Io", "Syntax", "Data", "Eof".
enum class Category : std::uint8_t { io, syntax, data, eof };

std::string_view category_name(Category category);

struct Error {
  Category category = Category::data;
  // The reader's message without position, e.g. "missing field `end`".
  std::string message;
  // Where reading stopped, 1-based; 0 when the value was not read from text.
  std::size_t line = 0;
  std::size_t column = 0;
  // The member path of the value at fault ("refs[2].token"); empty at the
  // document's root or when the value was not read from text.
  std::string path;

  // The message, then " at `path`" and " at line L column C" where known.
  std::string to_string() const;

  friend bool operator==(const Error&, const Error&) = default;
};

template <class T>
using Result = std::expected<T, Error>;

namespace detail {
struct DocumentData;
}

// A value being read, and where it came from (for error positions).
class Node {
 public:
  explicit Node(const Value& value) : value_(&value) {}

  const Value& value() const { return *value_; }

  bool is_null() const;
  bool is_object() const;
  bool is_array() const;
  bool is_string() const;

  // Arrays and objects: the number of elements or members.
  std::size_t size() const;
  // The element at `index` of an array.
  Node element(std::size_t index) const;
  // The member `key` of an object, if present.
  std::optional<Node> member(std::string_view key) const;
  // The key and the value of the member at `index` of an object.
  std::string_view key_at(std::size_t index) const;
  Node value_at(std::size_t index) const;
  // The text of a string.
  std::optional<std::string_view> string() const;

  // A data error at this value.
  Error error(std::string message) const;
  // "invalid type: <what this value is>, expected <expected>".
  Error invalid_type(std::string_view expected) const;
  // "invalid value: <what this value is>, expected <expected>".
  Error invalid_value(std::string_view expected) const;
  // How errors name this value: "integer `5`", "string \"x\"", "map"...
  std::string describe() const;

 private:
  friend class Document;
  Node(const Value& value, const detail::DocumentData* document) : value_(&value), document_(document) {}

  const Value* value_;
  const detail::DocumentData* document_ = nullptr;
};

// A parsed text: its value and the positions of its values.
class Document {
 public:
  Document(Document&&) noexcept;
  Document& operator=(Document&&) noexcept;
  ~Document();

  Node root() const;
  const Value& value() const;

 private:
  friend Result<Document> parse(std::string_view text);
  explicit Document(std::unique_ptr<detail::DocumentData> data);
  std::unique_ptr<detail::DocumentData> data_;
};

// Parses one JSON value, strictly (see the top of this file).
Result<Document> parse(std::string_view text);

// Compact text of a value. Invalid UTF-8 in strings is written as U+FFFD.
std::string dump(const Value& value);

// Reorders the members of every object in `value`, nested ones included, in
// ascending byte order of their keys: the form of values served to the
// application as sorted maps.
void sort_keys(Value& value);

// ---- Codecs ------------------------------------------------------------

// How a type is read and written. The primary template uses the type's own
// to_json/from_json (found by argument-dependent lookup); the specialisations
// below cover the standard types and named enumerations.
template <class T, class = void>
struct Codec {
  static Result<T> read(const Node& node) { return from_json(node, std::type_identity<T>{}); }
  static void write(Value& out, const T& value) { to_json(out, value); }
};

template <class T>
Result<T> read(const Node& node) {
  return Codec<T>::read(node);
}

template <class T>
void write(Value& out, const T& value) {
  Codec<T>::write(out, value);
}

// Reads a `Field` and wraps it: for a type written as its one field alone
// (a counter, a unit, a payload that is one value).
template <class Wrapper, class Field>
Result<Wrapper> read_wrapped(const Node& node) {
  return Wrapper{DRAVENIL_TRY(Codec<Field>::read(node))};
}

#define DRAVENIL_JSON_SCALAR_CODEC(type)              \
  template <>                                         \
  struct Codec<type> {                                \
    static Result<type> read(const Node& node);       \
    static void write(Value& out, const type& value); \
  }
DRAVENIL_JSON_SCALAR_CODEC(bool);
DRAVENIL_JSON_SCALAR_CODEC(std::uint8_t);
DRAVENIL_JSON_SCALAR_CODEC(std::uint16_t);
DRAVENIL_JSON_SCALAR_CODEC(std::uint32_t);
DRAVENIL_JSON_SCALAR_CODEC(std::uint64_t);
DRAVENIL_JSON_SCALAR_CODEC(std::int32_t);
DRAVENIL_JSON_SCALAR_CODEC(std::int64_t);
DRAVENIL_JSON_SCALAR_CODEC(double);
DRAVENIL_JSON_SCALAR_CODEC(float);
DRAVENIL_JSON_SCALAR_CODEC(std::string);
// A value passed through as it is.
DRAVENIL_JSON_SCALAR_CODEC(Value);
#undef DRAVENIL_JSON_SCALAR_CODEC

void set_null(Value& out);
void set_string(Value& out, std::string_view text);
void set_array(Value& out);
Value& append(Value& array);
void set_object(Value& out);
// Appends the member `key` (which must not be present yet) and returns it.
Value& add_member(Value& object, std::string_view key);

template <class T>
struct Codec<std::optional<T>> {
  static Result<std::optional<T>> read(const Node& node) {
    if (node.is_null()) return std::optional<T>{};
    return std::optional<T>(DRAVENIL_TRY(json::read<T>(node)));
  }
  static void write(Value& out, const std::optional<T>& value) {
    if (value)
      json::write(out, *value);
    else
      set_null(out);
  }
};

template <class T>
struct Codec<std::vector<T>> {
  static Result<std::vector<T>> read(const Node& node) {
    if (!node.is_array()) return std::unexpected(node.invalid_type("a sequence"));
    std::vector<T> items;
    items.reserve(node.size());
    for (std::size_t i = 0; i < node.size(); ++i) items.push_back(DRAVENIL_TRY(json::read<T>(node.element(i))));
    return items;
  }
  static void write(Value& out, const std::vector<T>& items) {
    set_array(out);
    for (const T& item : items) json::write(append(out), item);
  }
};

namespace detail {
// "invalid length {found}, expected {expected} elements" at `node`.
Error invalid_length(const Node& node, std::size_t found, std::size_t expected);
// "unknown variant `{name}`, expected one of ..." at `node`.
Error unknown_variant(const Node& node, std::string_view name, std::span<const std::string_view> names);
}  // namespace detail

// A fixed-length array, elements in order (identifier pairs, kept spans).
template <class... Ts>
struct Codec<std::tuple<Ts...>> {
  static Result<std::tuple<Ts...>> read(const Node& node) {
    if (!node.is_array()) return std::unexpected(node.invalid_type("a sequence"));
    if (node.size() != sizeof...(Ts)) return std::unexpected(detail::invalid_length(node, node.size(), sizeof...(Ts)));
    std::optional<Error> error;
    auto one = [&]<class T>(std::size_t i, std::type_identity<T>) -> std::optional<T> {
      if (error) return std::nullopt;
      auto item = json::read<T>(node.element(i));
      if (!item) {
        error = std::move(item.error());
        return std::nullopt;
      }
      return std::move(*item);
    };
    auto items = [&]<std::size_t... I>(std::index_sequence<I...>) {
      return std::tuple<std::optional<Ts>...>{one(I, std::type_identity<Ts>{})...};
    }
    (std::index_sequence_for<Ts...>{});
    if (error) return std::unexpected(std::move(*error));
    return std::apply([](auto&&... item) { return std::tuple<Ts...>{std::move(*item)...}; }, std::move(items));
  }
  static void write(Value& out, const std::tuple<Ts...>& items) {
    set_array(out);
    std::apply([&](const auto&... item) { (json::write(append(out), item), ...); }, items);
  }
};

template <class A, class B>
struct Codec<std::pair<A, B>> {
  static Result<std::pair<A, B>> read(const Node& node) {
    auto [a, b] = DRAVENIL_TRY(Codec<std::tuple<A, B>>::read(node));
    return std::pair<A, B>(std::move(a), std::move(b));
  }
  static void write(Value& out, const std::pair<A, B>& p) {
    Codec<std::tuple<A, B>>::write(out, std::tuple<A, B>(p.first, p.second));
  }
};

// A named enumeration: its name as a string. The reader also takes the
// one-member object {"name":null}; an unknown name is an unknown variant.
template <class E>
struct Codec<E, std::enable_if_t<NamedEnum<E>>> {
  static Result<E> read(const Node& node);
  static void write(Value& out, E value) { set_string(out, to_name(value)); }
};

// ---- Object and variant readers and writers ----------------------------

// Reads a record's members one by one (see the top of this file). The keys
// passed to get() must outlive the reader (string literals do).
class ObjectReader {
 public:
  enum class Unknown { ignore, refuse };

  // `what` names the record in errors ("struct PauseRef").
  ObjectReader(const Node& node, std::string_view what, Unknown unknown = Unknown::ignore);

  template <class T>
  std::optional<T> get(std::string_view key) {
    if (error_) return std::nullopt;
    auto child = locate(key, is_optional<T>::value);
    if (!child) {
      if constexpr (is_optional<T>::value) {
        if (!error_) return T{};  // an optional member that is missing
      }
      return std::nullopt;
    }
    auto value = json::read<T>(*child);
    if (!value) {
      error_ = std::move(value.error());
      return std::nullopt;
    }
    return std::move(*value);
  }

  // Records a failure of the caller's own (a value that breaks a rule).
  void fail(Error error);
  bool failed() const { return error_.has_value(); }

  // The first failure, after the final checks (the length of an array
  // form, unknown members when they are refused).
  std::optional<Error> finish();

 private:
  template <class T>
  struct is_optional : std::false_type {};
  template <class T>
  struct is_optional<std::optional<T>> : std::true_type {};

  std::optional<Node> locate(std::string_view key, bool optional);

  Node node_;
  std::string_view what_;
  Unknown unknown_;
  bool array_ = false;
  bool short_ = false;
  std::size_t next_ = 0;
  std::vector<std::string_view> keys_;
  std::optional<Error> error_;
};

// Appends members in declaration order.
class ObjectWriter {
 public:
  explicit ObjectWriter(Value& out) : out_(out) { set_object(out_); }

  template <class T>
  ObjectWriter& field(std::string_view key, const T& value) {
    json::write(add_member(out_, key), value);
    return *this;
  }

 private:
  Value& out_;
};

// Reads an enumeration whose variants may carry payloads, written as the
// variant's name (no payload) or as an object with one member, the name,
// whose value is the payload. A variant without payload is also read from
// {"name":null}; a variant with payload is refused as a bare name.
class VariantReader {
 public:
  VariantReader(const Node& node, std::span<const std::string_view> names);

  // The variant's position in `names`; nothing after a failure.
  std::optional<std::size_t> index() const { return error_ ? std::nullopt : index_; }

  // Checks that the variant came without payload.
  bool unit();

  // Reads the payload; a bare name is refused.
  template <class T>
  std::optional<T> payload() {
    if (error_) return std::nullopt;
    if (!check_payload()) return std::nullopt;
    auto value = json::read<T>(*payload_);
    if (!value) {
      error_ = std::move(value.error());
      return std::nullopt;
    }
    return std::move(*value);
  }

  // The payload's node, for payloads read by hand; nothing for a bare name.
  std::optional<Node> payload_node();

  void fail(Error error);
  std::optional<Error> finish() { return error_; }

 private:
  bool check_payload();

  Node node_;
  std::optional<std::size_t> index_;
  std::optional<Node> payload_;
  std::optional<Error> error_;
};

// Writes {"name": payload}.
template <class T>
void write_variant(Value& out, std::string_view name, const T& payload) {
  set_object(out);
  json::write(add_member(out, name), payload);
}

template <class E>
Result<E> Codec<E, std::enable_if_t<NamedEnum<E>>>::read(const Node& node) {
  const auto& names = EnumNames<E>::names;
  VariantReader r(node, std::span<const std::string_view>(names.data(), names.size()));
  auto index = r.index();
  if (index) r.unit();
  if (auto e = r.finish()) return std::unexpected(std::move(*e));
  return static_cast<E>(*index);
}

// ---- Enumerations with payloads ------------------------------------------

// A record `T` holding `std::variant<Alts...> value`, one alternative per
// variant of a stored enumeration, names the variants in declaration order:
//
//     template <> struct json::VariantNames<SkipCode> {
//         static constexpr std::array<std::string_view, 4> names{...};
//     };
//
// An empty alternative is a variant without payload, written as its name;
// any other alternative is written {"name": payload} through its own
// to_json/from_json. Reading follows VariantReader.
template <class T>
struct VariantNames;

template <class T>
concept TaggedVariant = requires(const T& t) {
  VariantNames<T>::names;
  t.value.index();
  requires std::variant_size_v<std::remove_cvref_t<decltype(t.value)>>
  == VariantNames<T>::names.size();
};

template <class T>
struct Codec<T, std::enable_if_t<TaggedVariant<T>>> {
  using Variant = std::remove_cvref_t<decltype(std::declval<T>().value)>;

  static Result<T> read(const Node& node) {
    const auto& names = VariantNames<T>::names;
    VariantReader r(node, std::span<const std::string_view>(names.data(), names.size()));
    auto index = r.index();
    if (!index) return std::unexpected(std::move(*r.finish()));
    std::optional<T> result;
    [&]<std::size_t... I>(std::index_sequence<I...>) { ((*index == I ? (result = alternative<I>(r), 0) : 0), ...); }
    (std::make_index_sequence<std::variant_size_v<Variant>>{});
    if (auto e = r.finish()) return std::unexpected(std::move(*e));
    return std::move(*result);
  }

  static void write(Value& out, const T& value) {
    std::visit(
        [&]<class Alt>(const Alt& alt) {
          std::string_view name = VariantNames<T>::names[value.value.index()];
          if constexpr (std::is_empty_v<Alt>)
            set_string(out, name);
          else
            write_variant(out, name, alt);
        },
        value.value);
  }

 private:
  template <std::size_t I>
  static std::optional<T> alternative(VariantReader& r) {
    using Alt = std::variant_alternative_t<I, Variant>;
    if constexpr (std::is_empty_v<Alt>) {
      if (!r.unit()) return std::nullopt;
      return T{Variant(std::in_place_index<I>)};
    } else {
      auto payload = r.payload<Alt>();
      if (!payload) return std::nullopt;
      return T{Variant(std::in_place_index<I>, std::move(*payload))};
    }
  }
};

// ---- Text entry points -------------------------------------------------

template <class T>
Result<T> from_text(std::string_view text) {
  const Document document = DRAVENIL_TRY(parse(text));
  return json::read<T>(document.root());
}

namespace detail {
std::string dump_with(void (*fill)(Value&, const void*), const void* context);
}

template <class T>
std::string to_text(const T& value) {
  return detail::dump_with([](Value& out, const void* v) { json::write(out, *static_cast<const T*>(v)); }, &value);
}

// A name kept by itself in a table column: the JSON text of the value
// without its surrounding double quotes, read back by putting them around
// the column's text (so a read error has the position a JSON reader gives).
template <class T>
std::string to_bare_text(const T& value) {
  std::string text = to_text(value);
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  return text;
}

template <class T>
Result<T> from_bare_text(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted += '"';
  quoted += text;
  quoted += '"';
  return from_text<T>(quoted);
}

}  // namespace dravenil::core::json
