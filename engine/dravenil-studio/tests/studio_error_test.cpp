#include "dravenil-studio/studio_error.h"

#include <gtest/gtest.h>

namespace dravenil::studio {
namespace {

TEST(StudioErrorText, EachKindDisplaysItsOwnForm) {
  EXPECT_EQ(StudioError::input("unsupported analysis rate 7999").display(),
            "invalid Studio input: unsupported analysis rate 7999");
  EXPECT_EQ(StudioError::dsp("ebur128: NoMem").display(), "Studio DSP: ebur128: NoMem");
  EXPECT_EQ(StudioError::io("/tmp/cache/a.f32", "No space left on device").display(),
            "/tmp/cache/a.f32: No space left on device");
  EXPECT_EQ(cache::io("/tmp/x", std::make_error_code(std::errc::permission_denied)),
            StudioError::io("/tmp/x", std::make_error_code(std::errc::permission_denied).message()));
}

}  // namespace
}  // namespace dravenil::studio
