#pragma once

// A list that every copy shares. A snapshot carries tens of thousands of
// cuts and is copied by every reader and returned by every command; copying
// it must not copy them. The list is written while it has one owner (the
// projection that builds it) and is read only from then on.

#include "dravenil-core/json.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

namespace dravenil::core {

template <class T>
class SharedList {
 public:
  SharedList() = default;
  SharedList(std::vector<T> items)  // NOLINT(google-explicit-constructor): a list is built as a vector
      : items_(items.empty() ? nullptr : std::make_shared<std::vector<T>>(std::move(items))) {}
  SharedList(std::initializer_list<T> items) : SharedList(std::vector<T>(items)) {}

  std::span<const T> view() const { return items_ ? std::span<const T>(*items_) : std::span<const T>(); }
  operator std::span<const T>() const { return view(); }  // NOLINT(google-explicit-constructor)

  std::size_t size() const { return items_ ? items_->size() : 0; }
  bool empty() const { return size() == 0; }
  const T& operator[](std::size_t i) const { return (*items_)[i]; }
  const T& front() const { return items_->front(); }
  const T& back() const { return items_->back(); }
  auto begin() const { return view().begin(); }
  auto end() const { return view().end(); }

  // The items to change in place: the list's own when no copy shares them,
  // else a private copy first.
  std::span<T> edit() {
    if (!items_) return {};
    if (items_.use_count() > 1) items_ = std::make_shared<std::vector<T>>(*items_);
    return *items_;
  }

  friend bool operator==(const SharedList& a, const SharedList& b) {
    return a.items_ == b.items_ || std::ranges::equal(a.view(), b.view());
  }
  friend bool operator==(const SharedList& a, const std::vector<T>& b) { return std::ranges::equal(a.view(), b); }

 private:
  std::shared_ptr<std::vector<T>> items_;
};

template <class T>
void to_json(json::Value& out, const SharedList<T>& list) {
  json::set_array(out);
  for (const T& item : list) json::write(json::append(out), item);
}

}  // namespace dravenil::core
