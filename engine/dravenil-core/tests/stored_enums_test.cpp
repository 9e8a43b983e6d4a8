#include "dravenil-core/stored_enums.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dravenil::core {
namespace {

// Every name written and read back gives the same value; the written text is
// the name in quotes.
template <class E>
void expect_names_round_trip(std::vector<std::string_view> names) {
  auto values = enum_values<E>();
  ASSERT_EQ(values.size(), names.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(to_name(values[i]), names[i]);
    EXPECT_EQ(json::to_text(values[i]), "\"" + std::string(names[i]) + "\"");
    EXPECT_EQ(json::from_text<E>("\"" + std::string(names[i]) + "\""), values[i]);
    EXPECT_EQ(json::to_bare_text(values[i]), names[i]);
    EXPECT_EQ(json::from_bare_text<E>(names[i]), values[i]);
  }
}

TEST(StoredEnums, EveryNameRoundTrips) {
  expect_names_round_trip<Op>({"create", "rename", "recolour", "assign_track", "merge", "delete"});
  expect_names_round_trip<RoomNoise>({"Found", "NotFound", "NotAssessed"});
  expect_names_round_trip<TranscriptionFailureCode>({"engine_error", "assets_missing", "model_missing", "read_failed"});
  expect_names_round_trip<wordless::Kind>({"pause", "sound"});
  expect_names_round_trip<CutSourceKind>({"words", "filler", "pause", "sound", "mixed"});
  expect_names_round_trip<ComputeUnits>({"cpu_and_gpu", "cpu_only"});
  expect_names_round_trip<AlignmentFailure>(
      {"model_unavailable", "model_output_invalid", "lease_revoked", "engine_error"});
}

TEST(StoredEnums, UnknownNamesFailAndAreNeverDefaulted) {
  struct Case {
    std::string text;
    std::string message;
  };
  const std::string known = "expected one of `Found`, `NotFound`, `NotAssessed`";
  const Case room[] = {
      {"\"found\"", "unknown variant `found`, " + known},
      {"\"FOUND\"", "unknown variant `FOUND`, " + known},
      {"{}", "invalid length 0, expected an object with one member"},
      {"3", "invalid type: integer `3`, expected a variant name or an object with one member"},
  };
  for (const auto& c : room) {
    auto r = json::from_text<RoomNoise>(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error().message, c.message);
  }
  EXPECT_FALSE(json::from_text<GroupState>("\"adding\""));
  EXPECT_TRUE(json::from_text<GroupState>("\"Adding\""));
  // A stored skip reason the reader does not know makes the stored result
  // unreadable; the store reports it with the category and position.
  auto stale = json::from_text<SkipCode>("\"stale\"");
  ASSERT_FALSE(stale);
  EXPECT_EQ(json::category_name(stale.error().category), "Data");
  EXPECT_EQ(stale.error().line, 1U);
  EXPECT_EQ(stale.error().column, 7U);
  auto column = json::from_bare_text<CutSourceKind>("Filler");
  ASSERT_FALSE(column);
  EXPECT_EQ(column.error().column, 8U);
}

TEST(StoredEnums, UnitVariantsAlsoReadAsObjectWithNull) {
  EXPECT_EQ(json::from_text<Op>(R"({"create":null})"), Op::create);
  auto with_value = json::from_text<Op>(R"({"create":1})");
  ASSERT_FALSE(with_value);
  EXPECT_EQ(with_value.error().message, "invalid type: integer `1`, expected unit variant");
  EXPECT_FALSE(json::from_text<Op>(R"({"create":null,"merge":null})"));
  EXPECT_EQ(json::from_text<SkipCode>(R"({"stale_token":null})"), SkipCode{SkipCode::StaleToken{}});
}

TEST(StoredEnums, SkipCodePayload) {
  const CutId cut = *CutId::parse("00000000-0000-0000-0000-0000000000c7");
  const std::string c = "\"00000000-0000-0000-0000-0000000000c7\"";
  const SkipCode already{SkipCode::TokenAlreadyCut{cut}};
  EXPECT_EQ(json::to_text(already), R"({"token_already_cut":{"cut_id":)" + c + "}}");
  EXPECT_EQ(json::from_text<SkipCode>(R"({"token_already_cut":{"cut_id":)" + c + "}}"), already);
  EXPECT_EQ(json::from_text<SkipCode>(R"({"token_already_cut":[)" + c + "]}"), already);
  EXPECT_EQ(json::from_text<SkipCode>(R"({"token_already_cut":{"cut_id":)" + c + R"(,"why":"x"}})"), already);
  EXPECT_EQ(json::to_text(SkipCode{SkipCode::CutOutOfRange{}}), "\"cut_out_of_range\"");

  auto bare = json::from_text<SkipCode>("\"token_already_cut\"");
  ASSERT_FALSE(bare);
  EXPECT_EQ(bare.error().message, "invalid type: string \"token_already_cut\", expected a variant with its payload");
  EXPECT_FALSE(json::from_text<SkipCode>(R"({"token_already_cut":{}})"));
}

TEST(StoredEnums, GroupStateForms) {
  const std::string t = "\"00000000-0000-0000-0000-00000000007a\"";
  const TrackId track = *TrackId::parse("00000000-0000-0000-0000-00000000007a");
  const TranscriptId transcript = *TranscriptId::parse("00000000-0000-0000-0000-000000000075");
  const std::pair<GroupState, std::string> cases[] = {
      {{GroupState::Adding{}}, R"("Adding")"},
      {{GroupState::Prepared{}}, R"("Prepared")"},
      {{GroupState::Refused{{TranscriptionFailureCode::engine_error, -5}}},
       R"({"Refused":{"code":"engine_error","os_code":-5}})"},
      {{GroupState::Recognizing{}}, R"("Recognizing")"},
      {{GroupState::Interrupted{}}, R"("Interrupted")"},
      {{GroupState::Failed{{TranscriptionFailureCode::read_failed, std::nullopt}}},
       R"({"Failed":{"code":"read_failed","os_code":null}})"},
      {{GroupState::Committed{}}, R"({"Committed":[]})"},
      {{GroupState::Committed{{{track, transcript}}}},
       R"({"Committed":[[)" + t + R"(,"00000000-0000-0000-0000-000000000075"]]})"},
  };
  for (const auto& [state, text] : cases) {
    EXPECT_EQ(json::to_text(state), text);
    auto back = json::from_text<GroupState>(text);
    ASSERT_TRUE(back) << text << ": " << back.error().to_string();
    EXPECT_EQ(*back, state);
  }

  EXPECT_FALSE(json::from_text<GroupState>("\"Failed\""));
  const GroupState missing{GroupState::Failed{{TranscriptionFailureCode::model_missing, std::nullopt}}};
  EXPECT_EQ(json::from_text<GroupState>(R"({"Failed":{"code":"model_missing"}})"), missing);
  auto no_code = json::from_text<GroupState>(R"({"Failed":{"os_code":2}})");
  ASSERT_FALSE(no_code);
  EXPECT_EQ(no_code.error().message, "missing field `code`");
  EXPECT_FALSE(json::from_text<GroupState>(R"({"Committed":[[)" + t + "]]}"));
}

TEST(StoredEnums, AlignmentOutcomeForms) {
  const AlignmentOutcome revoked{AlignmentOutcome::Failed{AlignmentFailure::lease_revoked}};
  EXPECT_EQ(json::to_text(revoked), R"({"failed":"lease_revoked"})");
  EXPECT_EQ(json::from_text<AlignmentOutcome>(R"({"failed":"lease_revoked"})"), revoked);
  EXPECT_FALSE(json::from_text<AlignmentOutcome>(R"({"failed":"Lease_revoked"})"));
  EXPECT_FALSE(json::from_text<AlignmentOutcome>(R"("failed")"));
  EXPECT_EQ(json::to_text(AlignmentOutcome{AlignmentOutcome::StaleSource{}}), R"("stale_source")");
  EXPECT_EQ(json::from_text<AlignmentOutcome>(R"("cancelled")"), AlignmentOutcome{AlignmentOutcome::Cancelled{}});
}

}  // namespace
}  // namespace dravenil::core
