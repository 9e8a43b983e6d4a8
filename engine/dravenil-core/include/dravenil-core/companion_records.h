#pragma once

// Which companion files (transcripts, chapters) the last export of a project
// wrote, and against which state of the project, so that staleness can be
// told later.
//
// JSON: records write their members in declaration order, an absent record
// as null. Readers take objects only (not the array form other records
// allow). PlanBasis and CompanionRecord readers ignore members they do not
// know and require every listed one; the CompanionRecords reader refuses any
// member but "transcripts" and "chapters", and reads a missing or null one
// as absent. A member given twice is refused by the parser.

#include "dravenil-core/engine_error.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace dravenil::core {

// The state of the project an export was planned at.
struct PlanBasis {
  // The edit-history cursor.
  EditId cursor;
  Revision transcript_revision;

  friend bool operator==(const PlanBasis&, const PlanBasis&) = default;
};

struct CompanionRecord {
  // The export request that wrote the files.
  RequestId request_id;
  // When the files were written, as the caller gave it.
  std::uint64_t written_at = 0;
  // File names (last path component only), in the order given.
  std::vector<std::string> files;
  PlanBasis basis;
  // Fingerprint of the tracks, transcripts and speaker runs the export was
  // made from, as the session computes it.
  std::uint64_t sources = 0;
  // Set by the caller when the files cover only part of the programme. Written
  // only when set; a record without it reads as unset.
  bool limited = false;

  friend bool operator==(const CompanionRecord&, const CompanionRecord&) = default;
};

struct CompanionRecords {
  // The transcript files of the last export that wrote any.
  std::optional<CompanionRecord> transcripts;
  // The chapters file of the last export that wrote one.
  std::optional<CompanionRecord> chapters;

  // Folds the files an export wrote into the records. Each path is cut to
  // its last component; names ending in ".chapters.json" go to the chapters
  // side, names ending in ".vtt", ".srt", ".txt" or ".json" to the
  // transcripts side, others nowhere. A side with names becomes a new record
  // unless it already holds one of the same request (so recording a request
  // twice keeps the first); a side without names keeps its record.
  CompanionRecords with_export(const RequestId& request_id, std::uint64_t written_at,
                               const std::vector<std::string>& paths, const PlanBasis& basis,
                               std::uint64_t sources) const;

  friend bool operator==(const CompanionRecords&, const CompanionRecords&) = default;
};

// Whether the files of `record` no longer match the project: their export
// was planned at another edit-history cursor, or made from other tracks,
// transcripts or speaker runs (`sources` is the project's fingerprint now).
// Without a record there is nothing to go stale.
bool is_stale(const std::optional<CompanionRecord>& record, EditId cursor, std::uint64_t sources);

// The records stored in the session row's companions column (absent for a
// NULL column, which gives the empty records). The text is read as
// CompanionRecords, else as one CompanionRecord (the older stored form)
// folded into empty records; text that is neither is a corrupt session.
Result<CompanionRecords> read_stored_companions(std::optional<std::string_view> text);

void to_json(json::Value& out, const PlanBasis& basis);
void to_json(json::Value& out, const CompanionRecord& record);
void to_json(json::Value& out, const CompanionRecords& records);
json::Result<PlanBasis> from_json(const json::Node& node, std::type_identity<PlanBasis>);
json::Result<CompanionRecord> from_json(const json::Node& node, std::type_identity<CompanionRecord>);
json::Result<CompanionRecords> from_json(const json::Node& node, std::type_identity<CompanionRecords>);

}  // namespace dravenil::core
