#include "dravenil-core/engine_error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dravenil::core {
namespace {

// The codes are part of the engine interface: their text and order never change.
template <NamedEnum E>
std::vector<std::string> codes() {
  std::vector<std::string> out;
  for (E value : enum_values<E>()) out.push_back(fmt::format("{}", value));
  return out;
}

TEST(ErrorDetailCodes, DisplayAsTheirFixedCodesInInterfaceOrder) {
  using V = std::vector<std::string>;
  EXPECT_EQ(codes<SettingName>(),
            (V{"natural_gap", "long_pause", "custom_target", "quality", "ceiling", "gain", "output_rate", "channels",
               "mp3_config", "tag", "chapter_title", "project_title"}));
  EXPECT_EQ(codes<WordListCode>(), (V{"count_mismatch", "invalid_index", "non_finite_time", "negative_time",
                                      "inverted_time", "past_track_end", "empty_text", "control_character"}));
  EXPECT_EQ(codes<ModelInvalidCode>(),
            (V{"unreadable", "manifest_missing", "manifest_malformed", "invalid_path", "not_regular_file",
               "file_digest_mismatch", "unknown_pack", "compile_failed"}));
  EXPECT_EQ(codes<EncodeFailedCode>(),
            (V{"channel_mismatch", "length_overflow", "allocation_failed", "invalid_state", "codec_invariant"}));
  EXPECT_EQ(codes<EngineUnavailableCode>(),
            (V{"model_not_ready", "unsupported_on_this_mac", "missing_engine_identity"}));
}

}  // namespace
}  // namespace dravenil::core
