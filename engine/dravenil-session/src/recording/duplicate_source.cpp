#include "recording/duplicate_source.h"

#include <cstdint>

#include "db/errors.h"
#include "db/recording_rows.h"
#include "recording/source.h"
#include "session/core.h"

namespace dravenil::session::recording {

namespace {

bool is_caf(const std::filesystem::path& path) {
  const std::string extension = path.extension().native();
  if (extension.size() != 4) return false;
  std::string lowered;
  for (const char c : extension) lowered += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return lowered == ".caf";
}

}  // namespace

core::Result<std::optional<audio::MediaShape>> duplicate_source_info(Core& core, const std::filesystem::path& path) {
  if (!is_caf(path)) return std::nullopt;
  auto hash = source::hash(path);
  if (!hash) return std::unexpected(std::move(hash.error()));

  auto held = core.command();
  Open* open = core.usable(held).value_or(nullptr);
  if (!open || core.closing.load()) {
    return std::unexpected(core::EngineError::UnknownSession{});
  }
  auto found = db::recording_rows::recorded_source(open->db.conn(), *hash);
  if (!found) {
    if (db::recording_rows::is_no_rows(found.error())) return std::nullopt;
    return std::unexpected(db::corrupt(found.error().message));
  }
  const auto rate = found->source_rate;
  const auto usable = found->usable_frames;
  if (rate < 1 || rate > INT64_C(4294967295)) {
    return std::unexpected(db::corrupt("recorded duplicate has invalid rate"));
  }
  if (usable < 1) return std::unexpected(db::corrupt("recorded duplicate has invalid usable extent"));
  return audio::MediaShape{1, static_cast<std::uint64_t>(usable), static_cast<std::uint32_t>(rate)};
}

}  // namespace dravenil::session::recording
