#include "session/classify.h"

#include <memory>
#include <string_view>
#include <system_error>
#include <utility>

#include <fmt/core.h>

#include "bundle/files.h"
#include "bundle/io_error.h"
#include "db/errors.h"
#include "dravenil-audio/cache_dir.h"
#include "dravenil-audio/cache_validation.h"
#include "dravenil-audio/track_cache.h"
#include "dravenil-core/try.h"
#include "media/settle.h"
#include "recording/validated_media.h"
#include "session/bundle.h"

namespace dravenil::session::classify {

namespace {

constexpr std::string_view dataless_cache_reason =
    "the audio cache is not on this Mac; it is being rebuilt from the original recording";
constexpr std::string_view recorded_reason = "the recorded-source cache exceeds its sealed usable length or format";
constexpr std::string_view disagreement_reason =
    "the audio cache disagrees with the session database; it will be rebuilt";

bool is_file(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

Track offline(db::TrackRow row, std::string reason, core::CacheRebuild rebuild) {
  return Track{.row = std::move(row),
               .state = {core::TrackState::Offline{std::move(reason)}},
               .cache = nullptr,
               .rebuild = rebuild};
}

// The first reason the track's cache cannot be trusted, or its opened cache and
// sidecar.
struct Trusted {
  audio::Sidecar sidecar;
  audio::TrackCache cache;
};

std::variant<Trusted, std::string> check_cache(const audio::CacheDir& cache_dir,
                                               const std::set<std::filesystem::path>& dataless, const db::TrackRow& row,
                                               core::SampleRate rate) {
  for (const auto file : {audio::CacheFile::SampleFile, audio::CacheFile::PeakPyramid, audio::CacheFile::SidecarFile}) {
    const auto relative = std::filesystem::path("cache.nosync") / cache_dir.path(row.id, file).filename();
    if (dataless.contains(relative)) return std::string(dataless_cache_reason);
  }
  auto sidecar = audio::validate(cache_dir, row.id, row.content_hash);
  if (!sidecar) return sidecar.error().message();
  if (sidecar->session_rate != rate.value) {
    return fmt::format("the audio cache is at {} Hz where the session is at {} Hz; it will be rebuilt",
                       sidecar->session_rate, rate.value);
  }
  if (row.origin && (sidecar->frames != row.origin->usable_frames.value || sidecar->source_rate != rate.value ||
                     sidecar->resampled || sidecar->downmixed)) {
    return std::string(recorded_reason);
  }
  if (row.decoded && (sidecar->frames != row.decoded->frames.value || sidecar->resampled != row.decoded->resampled ||
                      sidecar->downmixed != row.decoded->downmixed)) {
    return std::string(disagreement_reason);
  }
  auto cache = audio::TrackCache::open(cache_dir, row.id, sidecar->frames);
  if (!cache) return core::EngineError(core::EngineError::CacheUnreadable{row.id}).message();
  return Trusted{*sidecar, std::move(*cache)};
}

}  // namespace

core::Result<void> recover_media(const Bundle& bundle, const std::vector<db::TrackRow>& rows) {
  for (const auto& row : rows) {
    if (row.origin) continue;
    // A name that would leave media/ is never touched; classification finds it missing.
    auto media = bundle::confined(bundle.media_dir(), row.media_file);
    if (!media) continue;
    std::error_code ec;
    (void)std::filesystem::status(*media, ec);
    if (!ec) continue;
    const auto temp = bundle.media_temp(row.import_request_id.uuid());
    std::error_code temp_ec;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(temp, temp_ec))) continue;
    DRAVENIL_TRY(bundle::rename_durably(temp, *media));
  }
  return {};
}

core::Result<std::uint64_t> remove_orphan_caches(const Bundle& bundle, const std::vector<db::TrackRow>& rows) {
  const auto cache_dir = audio::CacheDir::in_bundle(bundle.path());
  std::set<core::TrackId> known;
  for (const auto& row : rows) known.insert(row.id);

  std::error_code ec;
  std::filesystem::directory_iterator entries(cache_dir.folder(), ec);
  if (ec) return std::unexpected(bundle::io_error(cache_dir.folder(), ec));
  std::set<core::TrackId> orphans;
  for (auto entry = std::filesystem::begin(entries); entry != std::filesystem::end(entries); entry.increment(ec)) {
    if (ec) return std::unexpected(bundle::io_error(cache_dir.folder(), ec));
    const std::string name = entry->path().filename().native();
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) continue;
    const std::string_view extension = std::string_view(name).substr(dot + 1);
    if (extension != "f32" && extension != "pyr" && extension != "json") continue;
    auto id = core::TrackId::parse(std::string_view(name).substr(0, dot));
    if (!id || known.contains(*id)) continue;
    orphans.insert(*id);
  }
  if (ec) return std::unexpected(bundle::io_error(cache_dir.folder(), ec));
  for (const auto& orphan : orphans) {
    DRAVENIL_TRY(cache_dir.remove_entry(orphan));
  }
  return orphans.size();
}

core::Result<Classified> classify(const Bundle& bundle, const std::set<std::filesystem::path>& dataless,
                                  db::Database& db, std::vector<db::TrackRow> rows,
                                  std::optional<core::SampleRate> rate) {
  Classified out;
  if (rows.empty()) return out;
  if (!rate) return std::unexpected(db::corrupt("tracks exist but the session rate is unset"));
  const auto cache_dir = audio::CacheDir::in_bundle(bundle.path());

  for (auto& row : rows) {
    if (dataless.contains(std::filesystem::path("media") / row.media_file)) {
      out.tracks.push_back(
          offline(std::move(row), std::string(dataless_media_reason), core::CacheRebuild::not_rebuilding));
      continue;
    }
    auto media = bundle::confined(bundle.media_dir(), row.media_file);
    if (!media || !is_file(*media)) {
      auto missing = core::EngineError(core::EngineError::MediaMissing{row.id}).message();
      out.tracks.push_back(offline(std::move(row), std::move(missing), core::CacheRebuild::not_rebuilding));
      continue;
    }
    DRAVENIL_TRY(recording::validated_media(bundle.path(), row.origin, *media, std::nullopt));

    auto cache = check_cache(cache_dir, dataless, row, *rate);
    if (auto* reason = std::get_if<std::string>(&cache)) {
      out.rebuilds.push_back(media::Rebuild{*media, *reason, row.origin, row.id, row.content_hash});
      out.tracks.push_back(offline(std::move(row), std::move(*reason), core::CacheRebuild::queued));
      continue;
    }
    auto& trusted = std::get<Trusted>(cache);
    Track track{.row = std::move(row),
                .state = {core::TrackState::Ready{}},
                .cache = std::make_shared<const audio::TrackCache>(std::move(trusted.cache)),
                .rebuild = core::CacheRebuild::not_rebuilding};
    if (!track.row.decoded) {
      DRAVENIL_TRY(media::settle::record_decoded(db, track, trusted.sidecar));
    }
    out.tracks.push_back(std::move(track));
  }
  return out;
}

}  // namespace dravenil::session::classify
