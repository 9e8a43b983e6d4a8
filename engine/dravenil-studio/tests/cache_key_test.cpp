#include "dravenil-studio/cache_key.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace dravenil::studio {
namespace {

core::ContentHash hash_of(std::string_view text) {
  return core::ContentHash::of_bytes(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

core::ContentHash filled(std::uint8_t byte) {
  core::ContentHash::Bytes bytes{};
  bytes.fill(byte);
  return core::ContentHash(bytes);
}

core::TrackId track(std::string_view text) { return *core::TrackId::parse(text); }

const std::string h11(64, '1');
const std::string h22(64, '2');
const std::string h33(64, '3');

KeyInputs cleaned_inputs() {
  KeyInputs inputs;
  inputs.source = SourceIdentity{filled(0x11), 480000, 48000};
  inputs.engine_identity = "unit-3/25A100";
  inputs.settings = core::StudioSettings{true, core::CleanupAmount::light, false};
  inputs.stage = core::StudioStage::cleaned;
  return inputs;
}

std::string head(std::string_view stage, std::string_view settings) {
  return "[\"studio-cache-v1\",\"" + std::string(stage) + "\"," + std::string(settings) + ",{\"content_hash\":\"" +
         h11 + "\",\"frames\":480000,\"session_rate\":48000},\"B3k-8d1d719d/subtraction-1\",\"042e28b/balance-ride-1\"";
}

TEST(CacheKey, CleanedKeyHashesTheEightElementText) {
  const std::string text =
      head("cleaned", R"({"cleanup_on":true,"cleanup_amount":"light","levels_on":false})") + ",null,\"unit-3/25A100\"]";
  EXPECT_EQ(cleaned_inputs().key(), hash_of(text));
}

TEST(CacheKey, CleanedKeyIgnoresLevelsBalanceAndPartition) {
  KeyInputs other = cleaned_inputs();
  other.settings.levels_on = true;
  other.balance = filled(0x22);
  other.partition = filled(0x33);
  EXPECT_EQ(other.key(), cleaned_inputs().key());
}

TEST(CacheKey, ProcessedKeyForms) {
  const std::string settings_on = R"({"cleanup_on":true,"cleanup_amount":"light","levels_on":true})";
  KeyInputs levels = cleaned_inputs();
  levels.stage = core::StudioStage::processed;
  levels.settings.levels_on = true;
  levels.balance = filled(0x22);
  const std::string plain = head("processed", settings_on) + ",\"" + h22 + "\",\"unit-3/25A100\"]";
  EXPECT_EQ(levels.key(), hash_of(plain));

  levels.partition = filled(0x33);
  EXPECT_EQ(levels.key(), hash_of("[" + plain + ",\"lanes\",\"" + h33 + "\"]"));

  KeyInputs off = cleaned_inputs();
  off.stage = core::StudioStage::processed;
  off.partition = filled(0x33);  // no levels: the partition does not enter
  EXPECT_EQ(off.key(), hash_of(head("processed", R"({"cleanup_on":true,"cleanup_amount":"light","levels_on":false})") +
                               ",null,\"unit-3/25A100\"]"));
}

TEST(CacheKey, Refusals) {
  struct Case {
    const char* name;
    core::StudioStage stage;
    bool levels_on;
    bool balance;
    std::uint32_t rate;
    std::string identity;
    const char* error;
  };
  const std::vector<Case> cases{
      {"levels without balance", core::StudioStage::processed, true, false, 48000, "a/b",
       "levels requires its BalanceId"},
      {"balance without levels", core::StudioStage::processed, false, true, 48000, "a/b",
       "levels requires its BalanceId"},
      {"processed without rate", core::StudioStage::processed, false, false, 0, "a/b",
       "missing rate or engine identity"},
      {"cleaned without identity", core::StudioStage::cleaned, false, false, 48000, "",
       "missing rate or engine identity"},
      {"cleaned without rate", core::StudioStage::cleaned, true, true, 0, "a/b", "missing rate or engine identity"},
  };
  for (const Case& c : cases) {
    KeyInputs inputs = cleaned_inputs();
    inputs.stage = c.stage;
    inputs.settings.levels_on = c.levels_on;
    if (c.balance) inputs.balance = filled(0x22);
    inputs.source.session_rate = c.rate;
    inputs.engine_identity = c.identity;
    EXPECT_EQ(inputs.key(), std::unexpected(std::string(c.error))) << c.name;
  }
}

TEST(CacheKey, LiveKeyHashesTheLaneList) {
  KeyInputs live = cleaned_inputs();
  live.stage = core::StudioStage::processed;
  live.settings.levels_on = true;
  const std::string settings_on = R"({"cleanup_on":true,"cleanup_amount":"light","levels_on":true})";
  const std::string seven = head("processed", settings_on) + ",\"unit-3/25A100\"]";
  EXPECT_EQ(live.live_key({}), hash_of("[" + seven + ",\"lanes-live-1\",[]]"));

  const auto person = *core::ParticipantId::parse("0a1b2c3d-0000-4000-8000-000000000001");
  const std::vector<LaneKey> lanes{{person, filled(0x22), -45.5}, {std::nullopt, std::nullopt, std::nullopt}};
  EXPECT_EQ(live.live_key(lanes),
            hash_of("[" + seven +
                    ",\"lanes-live-1\",[{\"participant\":\"0a1b2c3d-0000-4000-8000-000000000001\",\"spans\":\"" + h22 +
                    "\",\"threshold\":-45.5},{\"participant\":null,\"spans\":null,\"threshold\":null}]]"));

  EXPECT_EQ(cleaned_inputs().live_key({}), std::unexpected(std::string("the live form is a levels key")));
  live.engine_identity.clear();
  EXPECT_EQ(live.live_key({}), std::unexpected(std::string("missing rate or engine identity")));
}

TEST(BalanceIdOf, HashesTheSortedVoices) {
  const auto a = track("00000000-0000-5000-8000-00000000000a");
  const auto b = track("00000000-0000-5000-8000-00000000000b");
  const std::vector<BalanceInput> inputs{{b, filled(0x22), std::nullopt, std::nullopt},
                                         {a, filled(0x11), -16.0, BalanceLane{std::nullopt, filled(0x33)}}};
  const std::string text = "[\"studio-balance-v1\",[{\"track\":\"00000000-0000-5000-8000-00000000000a\",\"source\":\"" +
                           h11 + "\",\"integrated_lufs\":-16.0,\"lane\":{\"participant\":null,\"spans\":\"" + h33 +
                           "\"}},{\"track\":\"00000000-0000-5000-8000-00000000000b\",\"source\":\"" + h22 +
                           "\",\"integrated_lufs\":null}]]";
  EXPECT_EQ(BalanceId::of(inputs), hash_of(text));
  const std::vector<BalanceInput> reversed{inputs[1], inputs[0]};
  EXPECT_EQ(BalanceId::of(reversed), hash_of(text));
  EXPECT_EQ(BalanceId::of({}), hash_of("[\"studio-balance-v1\",[]]"));
}

TEST(BalanceIdOf, RefusesDuplicateVoicesAndNonFiniteLoudness) {
  const auto a = track("00000000-0000-5000-8000-00000000000a");
  const auto person = *core::ParticipantId::parse("0a1b2c3d-0000-4000-8000-000000000001");
  const std::vector<std::vector<BalanceInput>> refused{
      {{a, filled(1), -20.0, std::nullopt}, {a, filled(2), -18.0, std::nullopt}},
      {{a, filled(1), -20.0, BalanceLane{person, filled(3)}}, {a, filled(1), -20.0, BalanceLane{person, filled(3)}}},
      {{a, filled(1), std::numeric_limits<double>::quiet_NaN(), std::nullopt}},
      {{a, filled(1), std::numeric_limits<double>::infinity(), std::nullopt}},
  };
  for (const auto& inputs : refused)
    EXPECT_EQ(BalanceId::of(inputs), std::unexpected(std::string("invalid balance inputs")));

  const std::vector<BalanceInput> two_lanes{{a, filled(1), -20.0, BalanceLane{person, filled(3)}},
                                            {a, filled(1), -20.0, BalanceLane{std::nullopt, filled(3)}}};
  EXPECT_TRUE(BalanceId::of(two_lanes).has_value());
}

TEST(ValidEngineIdentity, NeedsTextOnBothSidesOfTheFirstSlash) {
  const std::vector<std::pair<std::string, bool>> cases{
      {"unit-3/25A100", true}, {"unit/build/extra", true}, {" a / b ", true},   {"no-slash", false}, {"/build", false},
      {"  /build", false},     {"unit/", false},           {"unit/ \t", false}, {"", false},
  };
  for (const auto& [text, valid] : cases) EXPECT_EQ(valid_engine_identity(text), valid) << text;
}

}  // namespace
}  // namespace dravenil::studio
