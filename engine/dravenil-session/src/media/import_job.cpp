#include "import_job.h"

#include <utility>

#include "bundle/files.h"
#include "dravenil-audio/cache_build.h"
#include "dravenil-audio/cache_dir.h"
#include "dravenil-core/text.h"
#include "media/claim.h"
#include "media/contain.h"
#include "media/copy.h"
#include "media/early_build.h"
#include "media/settle.h"
#include "session/bundle.h"
#include "session/core.h"

namespace dravenil::session::media {

namespace {

// The track's name: the source's file stem, or "Untitled track" without one.
// Ill-formed UTF-8 in the stem is replaced.
std::string track_name(const std::filesystem::path& source) {
  std::string name = core::text::nfc(source.stem().native());
  return name.empty() ? std::string("Untitled track") : name;
}

}  // namespace

ImportJob::~ImportJob() {
  if (ticket) ticket->settle(std::unexpected(core::EngineError::Cancelled{}));
}

void ImportJob::run() {
  const Bundle bundle = Bundle::at(core->bundle());
  const auto temp = bundle.media_temp(request.uuid());
  const auto cache = audio::CacheDir::in_bundle(bundle.path());

  // Declared before every lock taken below, so that it is stopped without the lock.
  EarlyBuild early(cache, temp, request.uuid(), source_size, expected_rate, *control);
  auto hash =
      contain("copy", source, [&] { return copy_hashing(temp, source, *control, reserved, &early.arriving()); });
  if (!hash) {
    (void)bundle::remove_file(temp);
    ticket->settle(std::unexpected(std::move(hash.error())));
    auto held = core->command();
    if (auto& open = core->state(held)) open->imports.finish(request);
    return;
  }

  // The claim, under the core lock.
  std::optional<claim::Claimed> claimed;
  {
    auto held = core->command();
    auto& open = core->state(held);
    if (!core->usable(held) || core->closing.load() || control->is_cancelled()) {
      (void)bundle::remove_file(temp);
      ticket->settle(std::unexpected(core::EngineError::Cancelled{}));
      if (open) open->imports.finish(request);
      return;
    }
    const claim::ClaimInput input{request, source, temp, track_name(source), *hash, source_rate, reserved, operation};
    auto outcome = claim::claim(*core, *open, input);
    if (!outcome) {
      ticket->settle(std::unexpected(std::move(outcome.error())));
      open->imports.finish(request);
      return;
    }
    if (auto* duplicate = std::get_if<claim::Duplicate>(&*outcome)) {
      ticket->settle(duplicate->track);
      open->imports.finish(request);
      return;
    }
    claimed = std::get<claim::Claimed>(*outcome);
    ticket->settle(claimed->track);
  }

  // The cache, without the lock: the early build's entry when it serves the
  // claimed track, else one built from the media file now.
  core->before_build("dravenil-import");
  const std::optional<audio::StagedEntry> staged = early.take(claimed->rate);
  const audio::BuildRequest build{claimed->media, claimed->track, *hash, claimed->rate};
  auto built = contain("decoder", source, [&] {
    return staged ? audio::commit_staged(cache, *staged, claimed->track, *hash, *control)
                  : audio::build_entry(cache, build, *control);
  });

  auto held = core->command();
  auto& open = core->state(held);
  if (!open) return;
  if (built && (!core->usable(held) || core->closing.load() || control->is_cancelled())) {
    built = std::unexpected(core::EngineError::Cancelled{});
  }
  if (built) {
    if (auto settled = settle::settle_built(*core, *open, claimed->track, *built); !settled) {
      built = std::unexpected(std::move(settled.error()));
    }
  }
  if (!built) claim::abandon(*core, *open, claimed->track, built.error());
  open->imports.finish(request);
  core->reflect_with(*open, true, false);
}

}  // namespace dravenil::session::media
