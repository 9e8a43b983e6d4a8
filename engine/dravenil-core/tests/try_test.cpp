#include "dravenil-core/try.h"

#include <gtest/gtest.h>

#include <expected>
#include <memory>
#include <string>

namespace {

using Result = std::expected<int, std::string>;

Result half(int n) {
  if (n % 2 != 0) return std::unexpected("odd " + std::to_string(n));
  return n / 2;
}

std::expected<void, std::string> check(bool ok) {
  if (!ok) return std::unexpected(std::string("refused"));
  return {};
}

Result quarter(int n, int* steps) {
  const int h = DRAVENIL_TRY(half(n));
  ++*steps;
  return DRAVENIL_TRY(half(h));
}

std::expected<int, std::string> checked(bool ok, int* steps) {
  DRAVENIL_TRY(check(ok));
  ++*steps;
  return 1;
}

// The error type of the enclosing function may differ from the one passed up.
struct Wrapped {
  std::string text;
  Wrapped(std::string t) : text("wrapped: " + std::move(t)) {}  // NOLINT: converting on purpose
};

std::expected<int, Wrapped> converted(int n) { return DRAVENIL_TRY(half(n)) + 1; }

std::expected<std::unique_ptr<int>, std::string> boxed(int n) {
  if (n < 0) return std::unexpected(std::string("negative"));
  return std::make_unique<int>(n);
}

std::expected<int, std::string> unboxed(int n) {
  std::unique_ptr<int> owned = DRAVENIL_TRY(boxed(n));
  return *owned;
}

}  // namespace

TEST(Try, YieldsTheValueOrStopsAtTheFirstFailure) {
  struct Case {
    int n;
    std::expected<int, std::string> want;
    int steps;
  };
  const Case cases[] = {
      {8, 2, 1},
      {7, std::unexpected("odd 7"), 0},
      {6, std::unexpected("odd 3"), 1},
  };
  for (const auto& c : cases) {
    int steps = 0;
    EXPECT_EQ(quarter(c.n, &steps), c.want) << c.n;
    EXPECT_EQ(steps, c.steps) << c.n;
  }
}

TEST(Try, PassesVoidResultsAndConvertsErrorsAndMovesOnlyValues) {
  int steps = 0;
  EXPECT_EQ(checked(true, &steps), 1);
  EXPECT_EQ(checked(false, &steps), std::unexpected("refused"));
  EXPECT_EQ(steps, 1);

  EXPECT_EQ(converted(4), 3);
  EXPECT_EQ(converted(5).error().text, "wrapped: odd 5");

  EXPECT_EQ(unboxed(9), 9);
  EXPECT_EQ(unboxed(-1), std::unexpected("negative"));
}
