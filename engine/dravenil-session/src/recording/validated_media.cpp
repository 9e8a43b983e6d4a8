#include "recording/validated_media.h"

#include <algorithm>

#include "db/errors.h"
#include "dravenil-core/try.h"

namespace dravenil::session::recording {

namespace {

// Whether `given` names media/`relative` of the package, "." components
// aside. A ".." below media/ never qualifies: through a linked folder it
// would name another file than the text suggests.
bool names(const std::filesystem::path& folder, const std::string& relative, const std::filesystem::path& given) {
  const auto below = given.lexically_relative(folder);
  if (below.empty() || std::any_of(below.begin(), below.end(), [](const auto& part) { return part == ".."; })) {
    return false;
  }
  return below.lexically_normal() == std::filesystem::path(relative);
}

}  // namespace

core::Result<void> validated_media(const std::filesystem::path& package,
                                   const std::optional<db::TrackOrigin>& membership, const std::filesystem::path& media,
                                   const std::optional<core::ContentHash>& expected) {
  if (!membership) return {};
  const auto folder = package / "media";
  std::optional<bool> sealed;
  for (const bool kind : {false, true}) {
    if (names(folder, source::relative(membership->recording_id, membership->ordinal, kind), media)) {
      sealed = kind;
    }
  }
  if (!sealed) return std::unexpected(db::corrupt("recorded source path escapes membership"));
  auto file = DRAVENIL_TRY(source::owned(package, membership->recording_id, membership->ordinal, *sealed));
  if (!expected) return {};
  auto hash = DRAVENIL_TRY(source::hash(file));
  if (hash != *expected) {
    return std::unexpected(
        core::EngineError::MediaUnreadable{media.string(), "recorded source hash differs from sealed membership"});
  }
  return {};
}

}  // namespace dravenil::session::recording
