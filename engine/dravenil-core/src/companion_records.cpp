#include "dravenil-core/companion_records.h"

#include <array>

namespace dravenil::core {

namespace {

constexpr std::string_view chapters_suffix = ".chapters.json";
constexpr std::array<std::string_view, 4> transcript_suffixes{".vtt", ".srt", ".txt", ".json"};

std::string_view last_component(std::string_view path) {
  auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool is_chapters_name(std::string_view name) { return name.ends_with(chapters_suffix); }

bool is_transcript_name(std::string_view name) {
  if (is_chapters_name(name)) return false;
  for (auto suffix : transcript_suffixes)
    if (name.ends_with(suffix)) return true;
  return false;
}

// A side is replaced only by a different request that wrote files for it.
std::optional<CompanionRecord> fold_side(const std::optional<CompanionRecord>& current, std::vector<std::string> names,
                                         const RequestId& request_id, std::uint64_t written_at, const PlanBasis& basis,
                                         std::uint64_t sources) {
  if (names.empty() || (current && current->request_id == request_id)) return current;
  return CompanionRecord{request_id, written_at, std::move(names), basis, sources};
}

}  // namespace

CompanionRecords CompanionRecords::with_export(const RequestId& request_id, std::uint64_t written_at,
                                               const std::vector<std::string>& paths, const PlanBasis& basis,
                                               std::uint64_t sources) const {
  std::vector<std::string> transcript_names;
  std::vector<std::string> chapter_names;
  for (const auto& path : paths) {
    auto name = last_component(path);
    if (is_chapters_name(name))
      chapter_names.emplace_back(name);
    else if (is_transcript_name(name))
      transcript_names.emplace_back(name);
  }
  return CompanionRecords{
      fold_side(transcripts, std::move(transcript_names), request_id, written_at, basis, sources),
      fold_side(chapters, std::move(chapter_names), request_id, written_at, basis, sources),
  };
}

bool is_stale(const std::optional<CompanionRecord>& record, EditId cursor, std::uint64_t sources) {
  return record && (record->basis.cursor != cursor || record->sources != sources);
}

Result<CompanionRecords> read_stored_companions(std::optional<std::string_view> text) {
  if (!text) return CompanionRecords{};
  if (auto records = json::from_text<CompanionRecords>(*text)) return std::move(*records);
  // The older stored form: one record holding every file of the export.
  if (auto record = json::from_text<CompanionRecord>(*text))
    return CompanionRecords{}.with_export(record->request_id, record->written_at, record->files, record->basis,
                                          record->sources);
  return std::unexpected(EngineError::SessionCorrupt{"session.last_companions is not a record"});
}

void to_json(json::Value& out, const PlanBasis& basis) {
  json::ObjectWriter w(out);
  w.field("cursor", basis.cursor);
  w.field("transcript_revision", basis.transcript_revision);
}

void to_json(json::Value& out, const CompanionRecord& record) {
  json::ObjectWriter w(out);
  w.field("request_id", record.request_id);
  w.field("written_at", record.written_at);
  w.field("files", record.files);
  w.field("basis", record.basis);
  w.field("sources", record.sources);
  if (record.limited) w.field("limited", true);
}

void to_json(json::Value& out, const CompanionRecords& records) {
  json::ObjectWriter w(out);
  w.field("transcripts", records.transcripts);
  w.field("chapters", records.chapters);
}

json::Result<PlanBasis> from_json(const json::Node& node, std::type_identity<PlanBasis>) {
  if (!node.is_object()) return std::unexpected(node.invalid_type("struct PlanBasis"));
  json::ObjectReader r(node, "struct PlanBasis");
  auto cursor = r.get<EditId>("cursor");
  auto revision = r.get<Revision>("transcript_revision");
  if (auto e = r.finish()) return std::unexpected(std::move(*e));
  return PlanBasis{*cursor, *revision};
}

json::Result<CompanionRecord> from_json(const json::Node& node, std::type_identity<CompanionRecord>) {
  if (!node.is_object()) return std::unexpected(node.invalid_type("struct CompanionRecord"));
  json::ObjectReader r(node, "struct CompanionRecord");
  auto request_id = r.get<RequestId>("request_id");
  auto written_at = r.get<std::uint64_t>("written_at");
  auto files = r.get<std::vector<std::string>>("files");
  auto basis = r.get<PlanBasis>("basis");
  auto sources = r.get<std::uint64_t>("sources");
  auto limited = r.get<std::optional<bool>>("limited");
  if (auto e = r.finish()) return std::unexpected(std::move(*e));
  return CompanionRecord{*request_id, *written_at, std::move(*files), *basis, *sources, limited->value_or(false)};
}

json::Result<CompanionRecords> from_json(const json::Node& node, std::type_identity<CompanionRecords>) {
  if (!node.is_object()) return std::unexpected(node.invalid_type("struct CompanionRecords"));
  json::ObjectReader r(node, "struct CompanionRecords", json::ObjectReader::Unknown::refuse);
  auto transcripts = r.get<std::optional<CompanionRecord>>("transcripts");
  auto chapters = r.get<std::optional<CompanionRecord>>("chapters");
  if (auto e = r.finish()) return std::unexpected(std::move(*e));
  return CompanionRecords{std::move(*transcripts), std::move(*chapters)};
}

}  // namespace dravenil::core
