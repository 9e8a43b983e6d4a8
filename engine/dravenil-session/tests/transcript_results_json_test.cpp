#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "dravenil-core/edit_row.h"
#include "dravenil-core/json.h"
#include "dravenil-session/transcript/batch_result.h"
#include "transcript/restore.h"
#include "transcript/stored_results.h"

namespace dravenil::session::transcript {
namespace {

using batch_result::BatchResult;
using batch_result::PlacedCutOutcome;
using batch_result::RunOutcome;
using batch_result::SkippedRefs;
using core::Frames;
using core::SkipCode;
using restore::Restored;

const std::string kBatchText = "10000000-0000-4000-8000-000000000001";
const std::string kCutText = "20000000-0000-4000-8000-000000000001";
const std::string kCut2Text = "20000000-0000-4000-8000-000000000002";
const core::RequestId kBatch = *core::RequestId::parse(kBatchText);
const core::CutId kCut = *core::CutId::parse(kCutText);
const core::CutId kCut2 = *core::CutId::parse(kCut2Text);

core::ViewRef pause(std::uint64_t start, std::uint64_t end) { return core::PauseRef{Frames{start}, Frames{end}}; }

BatchResult sample() {
  BatchResult result;
  result.batch = kBatch;
  result.runs.push_back(RunOutcome{kCut, {{core::EditId{7}, kCut}, {core::EditId{8}, kCut2}}, {pause(1, 2)}, {}, {}});
  result.skipped.push_back(SkippedRefs{{pause(5, 6)}, SkipCode{SkipCode::TokenAlreadyCut{kCut2}}});
  result.skipped.push_back(SkippedRefs{{pause(7, 9), pause(9, 10)}, SkipCode{SkipCode::StaleToken{}}});
  result.epoch_retries = 2;
  return result;
}

const std::string kSampleText =
    R"({"batch":")" + kBatchText + R"(","runs":[{"run_id":")" + kCutText + R"(","cuts":[{"edit_id":7,"cut":")" +
    kCutText + R"("},{"edit_id":8,"cut":")" + kCut2Text +
    R"("}],"refs":[{"pause":{"start":1,"end":2}}]}],"skipped":[{"refs":[{"pause":{"start":5,"end":6}}],)"
    R"("reason":{"token_already_cut":{"cut_id":")" +
    kCut2Text +
    R"("}}},{"refs":[{"pause":{"start":7,"end":9}},{"pause":{"start":9,"end":10}}],"reason":"stale_token"}],)"
    R"("epoch_retries":2})";

TEST(BatchResultJson, WrittenCompactInKeyOrderAndReadBack) {
  EXPECT_EQ(core::json::to_text(sample()), kSampleText);
  EXPECT_EQ(core::json::from_text<BatchResult>(kSampleText), sample());
  // The run is named by its first cut.
  EXPECT_EQ(sample().runs[0].run_id, sample().runs[0].cuts[0].cut);
}

TEST(BatchResultJson, NothingPlacedIsANullBatch) {
  BatchResult skipped_all;
  skipped_all.skipped.push_back(SkippedRefs{{pause(1, 2)}, SkipCode{SkipCode::CutOutOfRange{}}});
  skipped_all.skipped.push_back(SkippedRefs{{pause(3, 4)}, SkipCode{SkipCode::InvalidRange{}}});
  EXPECT_EQ(
      core::json::to_text(skipped_all),
      R"({"batch":null,"runs":[],"skipped":[{"refs":[{"pause":{"start":1,"end":2}}],"reason":"cut_out_of_range"},)"
      R"({"refs":[{"pause":{"start":3,"end":4}}],"reason":"invalid_range"}],"epoch_retries":0})");
}

TEST(BatchResultJson, TextsAndSavedAreNeverStored) {
  BatchResult served = sample();
  served.runs[0].texts = {"um", "uh"};
  served.runs[0].saved = Frames{480};
  EXPECT_EQ(core::json::to_text(served), kSampleText);
  auto read = core::json::from_text<BatchResult>(kSampleText);
  ASSERT_TRUE(read.has_value());
  EXPECT_TRUE(read->runs[0].texts.empty());
  EXPECT_EQ(read->runs[0].saved, Frames{0});
}

TEST(BatchResultJson, ReaderForms) {
  struct Case {
    std::string text;
    bool reads;
  };
  const std::string run = R"({"cuts":[],"refs":[],"run_id":")" + kCutText + R"("})";
  const Case cases[] = {
      // Keys in another order, an unknown key, and "batch" missing.
      {R"({"epoch_retries":1,"skipped":[],"extra":true,"runs":[)" + run + "]}", true},
      // The array form of every record.
      {R"([")" + kBatchText + R"(",[[")" + kCutText + R"(",[[3,")" + kCutText + R"("]],[]]],[],0])", true},
      {R"({"batch":null,"skipped":[],"epoch_retries":0})", false},                          // runs missing
      {R"({"runs":[],"runs":[],"skipped":[],"epoch_retries":0})", false},                   // repeated key
      {R"({"runs":[],"skipped":[{"refs":[],"reason":"gone"}],"epoch_retries":0})", false},  // unknown code
      {R"({"runs":[],"skipped":[],"epoch_retries":256})", false},                           // beyond 8 bits
      {R"({"runs":[],"skipped":[],"epoch_retries":0} x)", false},                           // trailing text
  };
  for (const auto& c : cases) {
    auto read = core::json::from_text<BatchResult>(c.text);
    EXPECT_EQ(read.has_value(), c.reads) << c.text << (read ? "" : ": " + read.error().to_string());
  }
  auto unknown = core::json::from_text<SkipCode>(R"("gone")");
  ASSERT_FALSE(unknown.has_value());
  EXPECT_NE(unknown.error().message.find("stale_token"), std::string::npos) << unknown.error().message;
  EXPECT_NE(unknown.error().message.find("invalid_range"), std::string::npos) << unknown.error().message;
}

core::EditRow cut_row(std::uint64_t seq, const core::CutId& cut, std::uint64_t start, std::uint64_t end) {
  return core::EditRow{core::EditId{seq},
                       kBatch,
                       kBatch,
                       cut,
                       core::CutPayload{core::Cut{Frames{start}, Frames{end}, Frames{0}}, core::CutHint::asr},
                       std::nullopt};
}

TEST(BatchResultServing, RunsAreDescribedFromTheStateAtServing) {
  std::vector<RunOutcome> runs{RunOutcome{kCut, {{core::EditId{7}, kCut}, {core::EditId{8}, kCut2}}, {}, {}, {}},
                               RunOutcome{kCut2, {{core::EditId{9}, kCut2}}, {}, {"stale"}, Frames{5}}};
  core::transcript::membership::CutSource first;
  first.cut_id = kCut;
  first.run_id = kCut;
  first.texts = {"um", "you", "know"};
  core::transcript::membership::CutSource second = first;
  second.cut_id = kCut2;
  second.texts = {"other"};
  const std::vector<core::transcript::membership::CutSource> sources{second, first};
  const std::vector<core::EditRow> rows{cut_row(7, kCut, 100, 150), cut_row(8, kCut2, 300, 420)};

  batch_result::describe_runs(runs, sources, rows);
  EXPECT_EQ(runs[0].texts, (std::vector<std::string>{"um", "you", "know"}));
  EXPECT_EQ(runs[0].saved, Frames{170});
  // The second run's stale values are replaced; its edit is gone, so nothing is saved.
  EXPECT_EQ(runs[1].texts, (std::vector<std::string>{"other"}));
  EXPECT_EQ(runs[1].saved, Frames{0});
  // A run that no cut source names has no texts.
  std::vector<RunOutcome> unnamed{
      RunOutcome{*core::CutId::parse("20000000-0000-4000-8000-000000000003"), {}, {}, {"x"}, {}}};
  batch_result::describe_runs(unnamed, sources, rows);
  EXPECT_TRUE(unnamed[0].texts.empty());
}

TEST(StoredResultsJson, RestoredDismissedApplied) {
  const Restored restored{kBatch, {core::EditId{4}, core::EditId{18446744073709551615ULL}}};
  const std::string text = R"({"batch_id":")" + kBatchText + R"(","edit_ids":[4,18446744073709551615]})";
  EXPECT_EQ(core::json::to_text(restored), text);
  EXPECT_EQ(core::json::from_text<Restored>(text), restored);
  EXPECT_EQ(
      core::json::from_text<Restored>(R"({"edit_ids":[4,18446744073709551615],"batch_id":")" + kBatchText + R"("})"),
      restored);
  EXPECT_EQ(core::json::from_text<Restored>(R"([")" + kBatchText + R"(",[4,18446744073709551615]])"), restored);
  EXPECT_FALSE(core::json::from_text<Restored>(R"({"batch_id":")" + kBatchText + R"("})").has_value());

  EXPECT_EQ(core::json::to_text(Dismissed{core::EditId{12}}), R"({"edit_id":12})");
  EXPECT_EQ(core::json::from_text<Dismissed>(R"({"edit_id":12})"), Dismissed{core::EditId{12}});
  EXPECT_EQ(core::json::to_text(Applied{}), "{}");
  EXPECT_EQ(core::json::from_text<Applied>("{}"), Applied{});
}

}  // namespace
}  // namespace dravenil::session::transcript
