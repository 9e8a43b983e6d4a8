#include "json_document.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace dravenil::core::json {

std::string dump(const Value& value) {
  // Strings hold UTF-8 by contract; a stray invalid byte must not make
  // writing fail, so it is written as U+FFFD.
  return value.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
}

void sort_keys(Value& value) {
  if (value.is_array()) {
    for (Value& item : value) sort_keys(item);
    return;
  }
  if (!value.is_object()) return;
  auto& members = *value.get_ptr<Value::object_t*>();
  // std::string compares its chars as unsigned: byte order, not signed char
  // order, for keys beyond ASCII.
  std::vector<std::pair<std::string, Value>> sorted(std::make_move_iterator(members.begin()),
                                                    std::make_move_iterator(members.end()));
  std::ranges::stable_sort(sorted, {}, &std::pair<std::string, Value>::first);
  members.clear();
  for (auto& [key, member] : sorted) {
    sort_keys(member);
    members.emplace(std::move(key), std::move(member));
  }
}

namespace detail {
std::string dump_with(void (*fill)(Value&, const void*), const void* context) {
  Value v;
  fill(v, context);
  return dump(v);
}
}  // namespace detail

void set_null(Value& out) { out = nullptr; }
void set_string(Value& out, std::string_view text) { out = std::string(text); }
void set_array(Value& out) { out = Value::array(); }
Value& append(Value& array) {
  array.push_back(nullptr);
  return array.back();
}
void set_object(Value& out) { out = Value::object(); }
Value& add_member(Value& object, std::string_view key) {
  auto& members = *object.get_ptr<Value::object_t*>();
  return members.emplace(std::string(key), nullptr).first->second;
}

void Codec<bool>::write(Value& out, const bool& v) { out = v; }
void Codec<std::uint8_t>::write(Value& out, const std::uint8_t& v) { out = v; }
void Codec<std::uint16_t>::write(Value& out, const std::uint16_t& v) { out = v; }
void Codec<std::uint32_t>::write(Value& out, const std::uint32_t& v) { out = v; }
void Codec<std::uint64_t>::write(Value& out, const std::uint64_t& v) { out = v; }
void Codec<std::int32_t>::write(Value& out, const std::int32_t& v) { out = v; }
void Codec<std::int64_t>::write(Value& out, const std::int64_t& v) { out = v; }
void Codec<double>::write(Value& out, const double& v) {
  if (std::isfinite(v))
    out = v;
  else
    out = nullptr;
}
void Codec<float>::write(Value& out, const float& v) {
  // The shortest text that reads back as the same float, so 0.9f is written
  // 0.9 rather than the widened double's 0.8999999761581421.
  if (!std::isfinite(v)) {
    out = nullptr;
    return;
  }
  auto text = fmt::format("{}", v);
  double d = 0.0;
  std::from_chars(text.data(), text.data() + text.size(), d);
  out = d;
}
void Codec<std::string>::write(Value& out, const std::string& v) { out = v; }
void Codec<Value>::write(Value& out, const Value& v) { out = v; }

}  // namespace dravenil::core::json
