#include "dravenil-audio/cache_build.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>

#include <fmt/format.h>

#include "cache_commit.h"
#include "dravenil-audio/packet_decoder.h"
#include "dravenil-audio/peak_pyramid.h"
#include "dravenil-audio/recorded_caf.h"
#include "dravenil-audio/ring_pipe.h"
#include "dravenil-core/try.h"
#include "file_io.h"
#include "rate_converter.h"
#include "sample_writer.h"

namespace dravenil::audio {

using core::EngineError;
namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t u64_max = std::numeric_limits<std::uint64_t>::max();

// Decoded blocks a build holds ahead of its converting and writing at most.
constexpr std::size_t pipe_depth = 16;

// The largest sealed frame count whose file length, 68 + 4 × frames, fits in 64 bits.
constexpr std::uint64_t max_recorded_frames = (u64_max - recorded_caf::header_size) / 4;

float progress(std::uint64_t done, std::uint64_t total) {
  return std::min(static_cast<float>(done) / static_cast<float>(total), 0.99f);
}

// The build's sink: every block of final mono samples goes to the sample file
// and then into the pyramid, so both see the same samples in the same order.
// Non-finite values are replaced by +0.0 first.
struct Stage {
  detail::SampleWriter writer;
  PyramidBuilder pyramid;
  std::vector<float> scrubbed;

  core::Result<void> operator()(std::span<const float> block) {
    const bool finite = std::all_of(block.begin(), block.end(), [](float v) { return std::isfinite(v); });
    if (!finite) {
      scrubbed.assign(block.begin(), block.end());
      for (float& v : scrubbed) {
        if (!std::isfinite(v)) v = 0.0f;
      }
      block = scrubbed;
    }
    if (auto w = writer.write(block); !w) return w;
    pyramid.push(block);
    return {};
  }
};

// Runs a build's steps, turning an exception escaping one into MediaUnreadable
// for the source. Whatever fails (including cancellation) runs `cleanup`, which
// removes every file the build made, and gives the first error.
template <class T, class Steps, class Cleanup>
core::Result<T> contained(const fs::path& source, Steps&& steps, Cleanup&& cleanup) {
  core::Result<T> result = std::unexpected(EngineError::Cancelled{});
  try {
    result = steps();
  } catch (const std::exception& e) {
    result = std::unexpected(
        EngineError::MediaUnreadable{source.string(), fmt::format("cache build panicked: {}", e.what())});
  } catch (...) {
    result = std::unexpected(EngineError::MediaUnreadable{source.string(), "cache build panicked: unknown exception"});
  }
  if (!result) cleanup();
  return result;
}

// The data files of `key` become the track's, then the sidecar is committed.
core::Result<Sidecar> commit(const CacheDir& dir, const core::Uuid& key, BuildControl& control,
                             const Sidecar& sidecar) {
  if (control.is_cancelled()) return std::unexpected(EngineError::Cancelled{});
  DRAVENIL_TRY(detail::commit_data(dir, key, sidecar.track_id));
  DRAVENIL_TRY(detail::commit_sidecar(dir, control, sidecar));
  control.set_fraction(1.0f);
  return sidecar;
}

Sidecar sidecar_of(const StagedEntry& staged, const core::TrackId& track, const core::ContentHash& content_hash) {
  return Sidecar{
      cache_format_version, track,        content_hash, staged.session_rate, staged.source_rate, staged.resampled,
      staged.downmixed,     staged.frames};
}

core::Result<StagedEntry> stage_media(const CacheDir& dir, const StageRequest& request, BuildControl& control) {
  if (control.is_cancelled()) return std::unexpected(EngineError::Cancelled{});
  MonoDecoder decoder = DRAVENIL_TRY(MonoDecoder::open(request.source, request.arriving));
  const PacketDecoder& source = decoder.source();
  RateConverter converter =
      DRAVENIL_TRY(RateConverter::make(request.source, source.sample_rate(), request.session_rate));

  const std::uint64_t declared = source.declared_frames().value_or(0);
  const std::uint64_t projected = projected_entry_bytes(declared, source.sample_rate(), request.session_rate);
  Stage stage{
      DRAVENIL_TRY(detail::SampleWriter::create(dir.staged_path(request.key, CacheFile::SampleFile), projected)),
      PyramidBuilder(),
      {}};

  {
    // Decoding stays on this thread; converting and writing run a few blocks
    // behind on the pipe's, in the same order. The pipe ends before the
    // converter and the stage are touched here again.
    RingPipe<float> converting([&](std::span<const float> block) { return converter.push(block, stage); }, pipe_depth,
                               0, "dravenil-stage");
    for (;;) {
      const std::optional<std::span<const float>> block = DRAVENIL_TRY(decoder.next_block());
      if (!block) break;
      DRAVENIL_TRY(converting.push(*block));
      if (control.is_cancelled()) return std::unexpected(EngineError::Cancelled{});
      if (declared != 0) control.set_fraction(progress(source.delivered_frames(), declared));
    }
    DRAVENIL_TRY(converting.finish());
  }
  DRAVENIL_TRY(converter.finish(stage));
  if (stage.writer.written() == 0) {
    return std::unexpected(EngineError::MediaUnreadable{request.source.string(), "decoded to no samples"});
  }
  DRAVENIL_TRY(stage.writer.finish());
  DRAVENIL_TRY(detail::write_pyramid(dir.staged_path(request.key, CacheFile::PeakPyramid), stage.pyramid, projected));
  return StagedEntry{request.key,
                     request.session_rate,
                     source.sample_rate(),
                     !converter.pass_through(),
                     source.max_channels() > 1,
                     stage.writer.written()};
}

core::Result<Sidecar> build_recorded(const CacheDir& dir, const BuildRequest& request, std::uint64_t frames,
                                     BuildControl& control) {
  const fs::path& path = request.source;
  const std::string where = path.string();
  if (control.is_cancelled()) return std::unexpected(EngineError::Cancelled{});
  auto file = detail::open_read(path);
  if (!file) return std::unexpected(dir::io_failure(path, file.error()));
  std::array<std::uint8_t, recorded_caf::header_size> head{};
  auto read = detail::read_exact_at(file->get(), 0, head);
  if (!read) return std::unexpected(dir::io_failure(path, read.error()));
  if (!*read) {
    return std::unexpected(dir::io_failure(path, std::make_error_code(std::errc::io_error)));
  }
  if (frames > max_recorded_frames) {
    return std::unexpected(EngineError::MediaUnreadable{where, "recorded source length overflow"});
  }
  const EngineError disagrees =
      EngineError::MediaUnreadable{where, "recorded CAF format or usable extent disagrees with sealed membership"};
  if (head != recorded_caf::header(request.session_rate, true, frames)) {
    return std::unexpected(disagrees);
  }
  auto length = detail::file_size(file->get());
  if (!length) return std::unexpected(dir::io_failure(path, length.error()));
  if (*length != recorded_caf::header_size + 4 * frames) return std::unexpected(disagrees);

  const std::uint64_t projected = projected_entry_bytes(frames, request.session_rate, request.session_rate);
  detail::SampleWriter writer =
      DRAVENIL_TRY(detail::SampleWriter::create(dir.temp_path(request.track, CacheFile::SampleFile), projected));
  PyramidBuilder pyramid;

  constexpr std::size_t chunk = 1024;
  std::array<std::uint8_t, 4 * chunk> bytes{};
  std::array<float, chunk> samples{};
  std::uint64_t done = 0;
  while (done < frames) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, frames - done));
    auto got = detail::read_exact_at(file->get(), recorded_caf::header_size + 4 * done,
                                     std::span<std::uint8_t>(bytes.data(), 4 * n));
    if (!got) return std::unexpected(dir::io_failure(path, got.error()));
    if (!*got) {
      return std::unexpected(dir::io_failure(path, std::make_error_code(std::errc::io_error)));
    }
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint32_t bits =
          static_cast<std::uint32_t>(bytes[4 * i]) | static_cast<std::uint32_t>(bytes[4 * i + 1]) << 8 |
          static_cast<std::uint32_t>(bytes[4 * i + 2]) << 16 | static_cast<std::uint32_t>(bytes[4 * i + 3]) << 24;
      samples[i] = std::bit_cast<float>(bits);
      if (!std::isfinite(samples[i])) {
        return std::unexpected(EngineError::MediaUnreadable{where, "nonfinite recorded PCM"});
      }
    }
    const std::span<const float> block(samples.data(), n);
    DRAVENIL_TRY(writer.write(block));
    pyramid.push(block);
    done += n;
    control.set_fraction(progress(done, frames));
    if (control.is_cancelled()) return std::unexpected(EngineError::Cancelled{});
  }
  DRAVENIL_TRY(writer.finish());
  DRAVENIL_TRY(detail::write_pyramid(dir.temp_path(request.track, CacheFile::PeakPyramid), pyramid, projected));
  file->reset();

  const Sidecar sidecar{cache_format_version,
                        request.track,
                        request.content_hash,
                        request.session_rate,
                        request.session_rate,
                        false,
                        false,
                        frames};
  return commit(dir, request.track.uuid(), control, sidecar);
}

}  // namespace

std::uint64_t projected_entry_bytes(std::uint64_t source_frames, std::uint32_t source_rate,
                                    std::uint32_t project_rate) {
  const unsigned __int128 out128 =
      static_cast<unsigned __int128>(source_frames) * project_rate / std::max<std::uint32_t>(source_rate, 1);
  const std::uint64_t out = out128 > u64_max ? u64_max : static_cast<std::uint64_t>(out128);
  const std::uint64_t samples = out > u64_max / 4 ? u64_max : 4 * out;
  const std::uint64_t pyramid = PyramidHeader::file_len(out);
  return samples > u64_max - pyramid ? u64_max : samples + pyramid;
}

core::Result<Sidecar> build_entry(const CacheDir& dir, const BuildRequest& request, BuildControl& control) {
  DRAVENIL_TRY(dir.remove_entry(request.track));
  // Staged under the track's own temporary names, so that removing the entry
  // removes everything the build made.
  const StageRequest stage{request.source, nullptr, request.track.uuid(), request.session_rate};
  return contained<Sidecar>(
      request.source,
      [&]() -> core::Result<Sidecar> {
        const StagedEntry staged = DRAVENIL_TRY(stage_media(dir, stage, control));
        return commit(dir, staged.key, control, sidecar_of(staged, request.track, request.content_hash));
      },
      [&] { (void)dir.remove_entry(request.track); });
}

core::Result<StagedEntry> stage_entry(const CacheDir& dir, const StageRequest& request, BuildControl& control) {
  return contained<StagedEntry>(
      request.source, [&] { return stage_media(dir, request, control); }, [&] { discard_staged(dir, request.key); });
}

core::Result<Sidecar> commit_staged(const CacheDir& dir, const StagedEntry& staged, const core::TrackId& track,
                                    const core::ContentHash& content_hash, BuildControl& control) {
  auto removed = dir.remove_entry(track);
  core::Result<Sidecar> committed = removed ? commit(dir, staged.key, control, sidecar_of(staged, track, content_hash))
                                            : std::unexpected(std::move(removed.error()));
  if (!committed) {
    (void)dir.remove_entry(track);
    discard_staged(dir, staged.key);
  }
  return committed;
}

void discard_staged(const CacheDir& dir, const core::Uuid& key) {
  for (CacheFile kind : {CacheFile::SampleFile, CacheFile::PeakPyramid}) {
    (void)dir::remove_if_present(dir.staged_path(key, kind));
  }
}

core::Result<Sidecar> build_recorded_entry(const CacheDir& dir, const BuildRequest& request,
                                           std::uint64_t sealed_frames, BuildControl& control) {
  DRAVENIL_TRY(dir.remove_entry(request.track));
  return contained<Sidecar>(
      request.source, [&] { return build_recorded(dir, request, sealed_frames, control); },
      [&] { (void)dir.remove_entry(request.track); });
}

}  // namespace dravenil::audio
