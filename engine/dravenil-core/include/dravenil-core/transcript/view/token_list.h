#pragma once

// The tokens of one revision of the view, in chunks that later revisions
// share: a revision that changes a few tokens copies the chunks they sit in
// and nothing else, so an edit costs what it touched rather than a copy of
// the whole transcript. Read-only once made.

#include <cstddef>
#include <iterator>
#include <memory>
#include <span>
#include <vector>

#include "dravenil-core/token.h"

namespace dravenil::core::transcript::view {

class TokenList {
 public:
  // Tokens per chunk; every chunk but the last is full.
  static constexpr std::size_t chunk_size = 256;

  class iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using iterator_concept = std::random_access_iterator_tag;
    using value_type = Token;
    using difference_type = std::ptrdiff_t;
    using pointer = const Token*;
    using reference = const Token&;

    iterator() = default;
    iterator(const TokenList* list, std::size_t at) : list_(list), at_(at) {}

    reference operator*() const { return (*list_)[at_]; }
    pointer operator->() const { return &(*list_)[at_]; }
    reference operator[](difference_type n) const { return (*list_)[at_ + static_cast<std::size_t>(n)]; }
    iterator& operator++() {
      ++at_;
      return *this;
    }
    iterator operator++(int) {
      iterator was = *this;
      ++at_;
      return was;
    }
    iterator& operator--() {
      --at_;
      return *this;
    }
    iterator operator--(int) {
      iterator was = *this;
      --at_;
      return was;
    }
    iterator& operator+=(difference_type n) {
      at_ += static_cast<std::size_t>(n);
      return *this;
    }
    iterator& operator-=(difference_type n) {
      at_ -= static_cast<std::size_t>(n);
      return *this;
    }
    friend iterator operator+(iterator it, difference_type n) { return it += n; }
    friend iterator operator+(difference_type n, iterator it) { return it += n; }
    friend iterator operator-(iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const iterator& a, const iterator& b) {
      return static_cast<difference_type>(a.at_) - static_cast<difference_type>(b.at_);
    }
    friend bool operator==(const iterator& a, const iterator& b) { return a.at_ == b.at_; }
    friend auto operator<=>(const iterator& a, const iterator& b) { return a.at_ <=> b.at_; }

    // The place in the list.
    std::size_t index() const { return at_; }

   private:
    const TokenList* list_ = nullptr;
    std::size_t at_ = 0;
  };
  using const_iterator = iterator;
  using value_type = Token;

  TokenList() = default;
  explicit TokenList(std::vector<Token> tokens);

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const Token& operator[](std::size_t i) const { return (*chunks_[i / chunk_size])[i % chunk_size]; }
  const Token& front() const { return (*this)[0]; }
  const Token& back() const { return (*this)[size_ - 1]; }
  iterator begin() const { return {this, 0}; }
  iterator end() const { return {this, size_}; }

  // The same list with the token at each of `places` (ascending, each below
  // size()) taken from `from`, which holds as many tokens as this list. The
  // chunks no place falls in are shared with this list.
  TokenList with_places(std::span<const std::size_t> places, std::span<const Token> from) const;

  std::vector<Token> to_vector() const;

  friend bool operator==(const TokenList& a, const TokenList& b);
  friend bool operator==(const TokenList& a, std::span<const Token> b);

 private:
  std::vector<std::shared_ptr<const std::vector<Token>>> chunks_;
  std::size_t size_ = 0;
};

// Tokens read in order from either one contiguous list or a TokenList, for
// the readers that take both and only walk them.
class TokenRange {
 public:
  TokenRange(std::span<const Token> tokens) : single_(tokens) {}     // NOLINT: either list reads as a range
  TokenRange(const std::vector<Token>& tokens) : single_(tokens) {}  // NOLINT
  TokenRange(const TokenList& tokens) : list_(&tokens) {}            // NOLINT

  std::size_t size() const { return list_ ? list_->size() : single_.size(); }
  bool empty() const { return size() == 0; }

  // Calls `visit(const Token&)` for every token, in order.
  template <class Visit>
  void each(Visit&& visit) const {
    if (list_) {
      for (const Token& token : *list_) visit(token);
    } else {
      for (const Token& token : single_) visit(token);
    }
  }

 private:
  std::span<const Token> single_;
  const TokenList* list_ = nullptr;
};

}  // namespace dravenil::core::transcript::view
