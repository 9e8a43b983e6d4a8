#include "json_document.h"

#include <algorithm>
#include <limits>

#include <fmt/core.h>

namespace dravenil::core::json {
namespace {

// "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
std::string one_of(std::span<const std::string_view> names) {
  if (names.empty()) return "there are no variants";
  if (names.size() == 1) return fmt::format("`{}`", names[0]);
  if (names.size() == 2) return fmt::format("`{}` or `{}`", names[0], names[1]);
  std::string text = "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += ", ";
    text += fmt::format("`{}`", names[i]);
  }
  return text;
}

template <class Int>
Result<Int> read_integer(const Node& node, std::string_view expected) {
  const Value& v = node.value();
  if (v.is_number_unsigned()) {
    auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<Int>::max()))
      return std::unexpected(node.invalid_value(expected));
    return static_cast<Int>(u);
  }
  if (v.is_number_integer()) {
    auto i = v.get<std::int64_t>();
    if constexpr (std::is_unsigned_v<Int>) {
      return std::unexpected(node.invalid_value(expected));
    } else {
      if (i < std::numeric_limits<Int>::min() || i > std::numeric_limits<Int>::max())
        return std::unexpected(node.invalid_value(expected));
      return static_cast<Int>(i);
    }
  }
  return std::unexpected(node.invalid_type(expected));
}

}  // namespace

std::string_view category_name(Category category) {
  switch (category) {
    case Category::io:
      return "Io";
    case Category::syntax:
      return "Syntax";
    case Category::data:
      return "Data";
    case Category::eof:
      return "Eof";
  }
  return "Data";
}

std::string Error::to_string() const {
  std::string text = message;
  if (!path.empty()) text += fmt::format(" at `{}`", path);
  if (line > 0) text += fmt::format(" at line {} column {}", line, column);
  return text;
}

// ---- Node ------------------------------------------------------------------

bool Node::is_null() const { return value_->is_null(); }
bool Node::is_object() const { return value_->is_object(); }
bool Node::is_array() const { return value_->is_array(); }
bool Node::is_string() const { return value_->is_string(); }

std::size_t Node::size() const { return value_->is_object() || value_->is_array() ? value_->size() : 0; }

Node Node::element(std::size_t index) const { return Node((*value_)[index], document_); }

std::optional<Node> Node::member(std::string_view key) const {
  if (!value_->is_object()) return std::nullopt;
  auto it = value_->find(key);
  if (it == value_->end()) return std::nullopt;
  return Node(*it, document_);
}

std::string_view Node::key_at(std::size_t index) const {
  const auto& members = *value_->get_ptr<const Value::object_t*>();
  return (members.begin() + static_cast<std::ptrdiff_t>(index))->first;
}

Node Node::value_at(std::size_t index) const {
  const auto& members = *value_->get_ptr<const Value::object_t*>();
  return Node((members.begin() + static_cast<std::ptrdiff_t>(index))->second, document_);
}

std::optional<std::string_view> Node::string() const {
  if (!value_->is_string()) return std::nullopt;
  return std::string_view(*value_->get_ptr<const Value::string_t*>());
}

Error Node::error(std::string message) const {
  Error e{Category::data, std::move(message), 0, 0, {}};
  std::size_t end = 0;
  if (document_ && document_->locate(value_, end, e.path)) std::tie(e.line, e.column) = document_->line_column(end);
  return e;
}

std::string Node::describe() const {
  const Value& v = *value_;
  switch (v.type()) {
    case Value::value_t::null:
      return "null";
    case Value::value_t::boolean:
      return fmt::format("boolean `{}`", v.get<bool>());
    case Value::value_t::number_unsigned:
      return fmt::format("integer `{}`", v.get<std::uint64_t>());
    case Value::value_t::number_integer:
      return fmt::format("integer `{}`", v.get<std::int64_t>());
    case Value::value_t::number_float:
      return fmt::format("floating point `{}`", v.dump());
    case Value::value_t::string:
      return fmt::format("string {}", v.dump());
    case Value::value_t::array:
      return "sequence";
    case Value::value_t::object:
      return "map";
    default:
      return "value";
  }
}

Error Node::invalid_type(std::string_view expected) const {
  return error(fmt::format("invalid type: {}, expected {}", describe(), expected));
}

Error Node::invalid_value(std::string_view expected) const {
  return error(fmt::format("invalid value: {}, expected {}", describe(), expected));
}

namespace detail {

Error invalid_length(const Node& node, std::size_t found, std::size_t expected) {
  return node.error(fmt::format("invalid length {}, expected {} element{}", found, expected, expected == 1 ? "" : "s"));
}

Error unknown_variant(const Node& node, std::string_view name, std::span<const std::string_view> names) {
  return node.error(fmt::format("unknown variant `{}`, expected {}", name, one_of(names)));
}

}  // namespace detail

// ---- Scalars ---------------------------------------------------------------

Result<bool> Codec<bool>::read(const Node& node) {
  if (!node.value().is_boolean()) return std::unexpected(node.invalid_type("a boolean"));
  return node.value().get<bool>();
}
Result<std::uint8_t> Codec<std::uint8_t>::read(const Node& node) { return read_integer<std::uint8_t>(node, "u8"); }
Result<std::uint16_t> Codec<std::uint16_t>::read(const Node& node) { return read_integer<std::uint16_t>(node, "u16"); }
Result<std::uint32_t> Codec<std::uint32_t>::read(const Node& node) { return read_integer<std::uint32_t>(node, "u32"); }
Result<std::uint64_t> Codec<std::uint64_t>::read(const Node& node) { return read_integer<std::uint64_t>(node, "u64"); }
Result<std::int32_t> Codec<std::int32_t>::read(const Node& node) { return read_integer<std::int32_t>(node, "i32"); }
Result<std::int64_t> Codec<std::int64_t>::read(const Node& node) { return read_integer<std::int64_t>(node, "i64"); }
Result<double> Codec<double>::read(const Node& node) {
  if (!node.value().is_number()) return std::unexpected(node.invalid_type("f64"));
  return node.value().get<double>();
}
Result<float> Codec<float>::read(const Node& node) {
  if (!node.value().is_number()) return std::unexpected(node.invalid_type("f32"));
  return static_cast<float>(node.value().get<double>());
}
Result<std::string> Codec<std::string>::read(const Node& node) {
  auto s = node.string();
  if (!s) return std::unexpected(node.invalid_type("a string"));
  return std::string(*s);
}
Result<Value> Codec<Value>::read(const Node& node) { return node.value(); }

// ---- ObjectReader ----------------------------------------------------------

ObjectReader::ObjectReader(const Node& node, std::string_view what, Unknown unknown)
    : node_(node), what_(what), unknown_(unknown) {
  if (node.is_array())
    array_ = true;
  else if (!node.is_object())
    error_ = node.invalid_type(what);
}

std::optional<Node> ObjectReader::locate(std::string_view key, bool optional) {
  keys_.push_back(key);
  if (array_) {
    if (next_ < node_.size()) return node_.element(next_++);
    short_ = true;
    return std::nullopt;
  }
  if (auto child = node_.member(key)) return child;
  if (!optional) error_ = node_.error(fmt::format("missing field `{}`", key));
  return std::nullopt;
}

void ObjectReader::fail(Error error) {
  if (!error_) error_ = std::move(error);
}

std::optional<Error> ObjectReader::finish() {
  if (error_) return error_;
  if (array_) {
    if (short_ || next_ != node_.size()) error_ = detail::invalid_length(node_, node_.size(), keys_.size());
    return error_;
  }
  if (unknown_ == Unknown::refuse) {
    for (std::size_t i = 0; i < node_.size(); ++i) {
      std::string_view key = node_.key_at(i);
      if (std::find(keys_.begin(), keys_.end(), key) == keys_.end()) {
        error_ = node_.error(fmt::format("unknown field `{}`, expected {}", key, one_of(keys_)));
        break;
      }
    }
  }
  return error_;
}

// ---- VariantReader ---------------------------------------------------------

VariantReader::VariantReader(const Node& node, std::span<const std::string_view> names) : node_(node) {
  std::string_view name;
  if (auto s = node.string()) {
    name = *s;
  } else if (node.is_object()) {
    if (node.size() == 0) {
      error_ = node.error("invalid length 0, expected an object with one member");
      return;
    }
    name = node.key_at(0);
    payload_ = node.value_at(0);
  } else {
    error_ = node.invalid_type("a variant name or an object with one member");
    return;
  }
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) index_ = i;
  if (!index_) {
    error_ = detail::unknown_variant(node, name, names);
    return;
  }
  if (node.is_object() && node.size() > 1)
    error_ = node.error(fmt::format("invalid length {}, expected an object with one member", node.size()));
}

bool VariantReader::unit() {
  if (error_) return false;
  if (payload_ && !payload_->is_null()) {
    error_ = payload_->invalid_type("unit variant");
    return false;
  }
  return true;
}

bool VariantReader::check_payload() {
  if (payload_) return true;
  if (!error_) error_ = node_.invalid_type("a variant with its payload");
  return false;
}

std::optional<Node> VariantReader::payload_node() {
  if (error_ || !check_payload()) return std::nullopt;
  return payload_;
}

void VariantReader::fail(Error error) {
  if (!error_) error_ = std::move(error);
}

}  // namespace dravenil::core::json
