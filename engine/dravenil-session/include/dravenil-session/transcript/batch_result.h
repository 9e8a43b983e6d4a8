#pragma once

// What a cut batch answers and stores under its request id: the batch it
// recorded, what each placed run cut, and which references it skipped and why.
// The JSON is written once, in the batch's own transaction, and a repeated
// request id is answered from it; the texts and saved lengths of the runs are
// never stored but worked out afresh each time the result is served.
//
// JSON (compact, keys in this order):
//   {"batch":UUID|null,"runs":[Run...],"skipped":[Skipped...],"epoch_retries":n}
//   Run:     {"run_id":UUID,"cuts":[{"edit_id":n,"cut":UUID}...],"refs":[ViewRef...]}
//   Skipped: {"refs":[ViewRef...],"reason":SkipCode}
// Readers take keys in any order or an array of the values in that order, skip
// unknown keys, and refuse a repeated or missing key ("batch" may be missing).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "dravenil-core/edit_row.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/json.h"
#include "dravenil-core/stored_enums.h"
#include "dravenil-core/transcript/deletion/skip.h"
#include "dravenil-core/transcript/membership/cut_source.h"
#include "dravenil-core/transcript_ref.h"
#include "dravenil-core/units.h"

namespace dravenil::session::transcript::batch_result {

struct PlacedCutOutcome {
  // The cut edit recorded for the cut.
  core::EditId edit_id;
  core::CutId cut;
  friend bool operator==(const PlacedCutOutcome&, const PlacedCutOutcome&) = default;
};

struct RunOutcome {
  // The cut id of the run's first cut; every cut source of the run carries it.
  core::CutId run_id;
  std::vector<PlacedCutOutcome> cuts;  // in placement order
  // The chosen plan's references, then any pauses joined to its cuts.
  std::vector<core::ViewRef> refs;
  // Not stored: filled by describe_runs whenever the result is served.
  std::vector<std::string> texts;
  core::Frames saved;
  friend bool operator==(const RunOutcome&, const RunOutcome&) = default;
};

struct SkippedRefs {
  std::vector<core::ViewRef> refs;
  core::SkipCode reason;

  static SkippedRefs of(const core::transcript::deletion::Skip& skip) { return {skip.refs, skip.reason}; }
  friend bool operator==(const SkippedRefs&, const SkippedRefs&) = default;
};

struct BatchResult {
  // The batch recorded (its request id); none when no run was placed, and then
  // nothing was recorded or stored.
  std::optional<core::RequestId> batch;
  std::vector<RunOutcome> runs;  // in run order
  std::vector<SkippedRefs> skipped;
  // Times the batch started over because the transcript epoch moved (0 to 3).
  std::uint8_t epoch_retries = 0;
  friend bool operator==(const BatchResult&, const BatchResult&) = default;
};

// Fills each run's texts (those of the cut source whose cut id is the run id;
// none without one) and saved length (the summed lengths of the run's cut
// edits, found by edit id among `rows`), from the state at serving time.
void describe_runs(std::span<RunOutcome> runs, std::span<const core::transcript::membership::CutSource> sources,
                   std::span<const core::EditRow> rows);

void to_json(core::json::Value& out, const PlacedCutOutcome& value);
core::json::Result<PlacedCutOutcome> from_json(const core::json::Node& node, std::type_identity<PlacedCutOutcome>);
void to_json(core::json::Value& out, const RunOutcome& value);
core::json::Result<RunOutcome> from_json(const core::json::Node& node, std::type_identity<RunOutcome>);
void to_json(core::json::Value& out, const SkippedRefs& value);
core::json::Result<SkippedRefs> from_json(const core::json::Node& node, std::type_identity<SkippedRefs>);
void to_json(core::json::Value& out, const BatchResult& value);
core::json::Result<BatchResult> from_json(const core::json::Node& node, std::type_identity<BatchResult>);

}  // namespace dravenil::session::transcript::batch_result
