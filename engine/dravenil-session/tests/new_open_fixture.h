#pragma once

// The open state of a new project package, assembled directly from its parts
// (no session around it), for tests of what runs under the core lock.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "session/open.h"
#include "session_fixture.h"
#include "temp_dir.h"

namespace dravenil::session::testing {

class NewOpen : public ::testing::Test {
 public:
  void SetUp() override {
    make_package(package());
    auto made = open_state(package());
    ASSERT_TRUE(made.has_value());
    open.emplace(std::move(*made));
  }

  std::filesystem::path package() const { return dir / "p.dravenil"; }

  TempDir dir;
  std::optional<Open> open;
};

}  // namespace dravenil::session::testing
