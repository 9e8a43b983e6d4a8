#include "db/columns.h"

#include <fmt/format.h>

#include <limits>

#include "db/errors.h"

namespace dravenil::session::db::columns {

core::Result<core::ContentHash> content_hash(std::string_view text) {
  auto hash = core::ContentHash::from_hex(text);
  if (!hash) return std::unexpected(corrupt("tracks.content_hash is not a BLAKE3 hash"));
  return *hash;
}

core::Result<core::SampleRate> rate(std::int64_t stored, std::string_view column) {
  if (stored < 1 || stored > std::numeric_limits<std::uint32_t>::max()) {
    return std::unexpected(corrupt(fmt::format("{} is not a sample rate", column)));
  }
  return core::SampleRate{static_cast<std::uint32_t>(stored)};
}

core::Result<core::Uuid> uuid(std::string_view text, std::string_view column) {
  auto parsed = core::Uuid::parse(text);
  if (!parsed) return std::unexpected(corrupt(fmt::format("{} is not a UUID", column)));
  return *parsed;
}

core::Result<core::Frames> frames(std::int64_t stored, std::string_view column) {
  if (stored < 0) return std::unexpected(corrupt(fmt::format("{} is negative", column)));
  return core::Frames{static_cast<std::uint64_t>(stored)};
}

}  // namespace dravenil::session::db::columns
