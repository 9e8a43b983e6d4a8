#pragma once

// DRAVENIL_TRY(expr) passes a failure up and otherwise yields the value.
//
// `expr` is a std::expected (usually a call returning core::Result). When it
// holds an error, the enclosing function returns that error at once, as
// std::unexpected, so the enclosing function's error type must be constructible
// from it. Otherwise the macro's value is the expected's value, moved out (or
// nothing for std::expected<void, E>):
//
//   auto rows = DRAVENIL_TRY(read_rows(db));
//   DRAVENIL_TRY(tx.commit());
//
// g++ 12's std::expected lacks and_then, and spelling the early return by hand
// buries a function's steps under its error plumbing. This is the engine's one
// macro: a GNU statement expression, which g++ and clang both accept. Give it a
// value, not a named expected that is read again afterwards: the value is moved
// out of it.

#include <expected>  // IWYU pragma: keep
#include <utility>   // IWYU pragma: keep

#define DRAVENIL_TRY(...)                                                  \
  ({                                                                       \
    auto&& dravenil_try_result_ = (__VA_ARGS__);                           \
    if (!dravenil_try_result_) {                                           \
      return ::std::unexpected(::std::move(dravenil_try_result_).error()); \
    }                                                                      \
    *::std::move(dravenil_try_result_);                                    \
  })
