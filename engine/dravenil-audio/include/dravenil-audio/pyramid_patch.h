#pragma once

// Rewrites a processed track's peak pyramid as its sample file is rewritten in
// stretches, front to back, without folding the whole file again. The patch
// keeps the old pyramid's level-8 pairs (one per 256 frames) and refolds each
// block a write touches; the parts of a touched block that the writes leave
// alone are read back from the sample file, which already holds the final
// samples there.
//
// Order: open, any number of write calls, close, into_builder; the builder
// writes the new file (PyramidBuilder::write_checked). Writes must move
// forward: a write that goes back, one that cannot be joined to the block it
// lands in, or one past the track's end makes the patch unusable. That is not
// a failure: every later call changes nothing, into_builder gives nothing, and
// the caller folds the whole file with fold_file instead.
//
// Failures are the file system's, as std::error_code; the one failure of the
// patch's own is open's "pyramid unusable" (an old pyramid whose header does
// not check out). A failed read keeps what was refolded before it.
// The sample file is read with positioned reads only, so no file position is
// shared; a patch is used by one thread at a time.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <system_error>
#include <vector>

#include "dravenil-audio/peak_pyramid.h"
#include "dravenil-audio/unique_fd.h"

namespace dravenil::audio {

enum class PyramidPatchError {
  // The old pyramid's header, length or frame count is wrong (invalid data).
  unusable = 1,
  // The sample file ended before the frames asked of it.
  short_file = 2,
};
const std::error_category& pyramid_patch_category();
std::error_code make_error_code(PyramidPatchError error);

class PyramidPatch {
 public:
  // `pyramid`: the old pyramid, which must describe `frames` frames;
  // `samples`: the processed sample file of the same track.
  static std::expected<PyramidPatch, std::error_code> open(const std::filesystem::path& pyramid,
                                                           const std::filesystem::path& samples, std::uint64_t frames);

  // The new mono samples of frames [first, first + samples.size()).
  std::expected<void, std::error_code> write(std::uint64_t first, std::span<const float> samples);
  // Completes a partly refolded last block from the sample file.
  std::expected<void, std::error_code> close();
  // The patched pairs; nothing when the patch became unusable or a block is
  // still partly refolded (close was not called). Closes the sample file.
  std::optional<PyramidBuilder> into_builder() &&;

  bool usable() const { return usable_; }
  // The 24 header bytes, the level-8 pairs and every sample read back.
  std::uint64_t bytes_read() const { return bytes_read_; }
  // Writes that did not continue exactly where the previous one ended, the
  // first one included.
  std::uint64_t seeks() const { return seeks_; }

 private:
  // A block partly refolded: its extremes so far and the next frame expected
  // in it, which lies strictly inside the block.
  struct Pending {
    std::uint64_t block = 0;
    PeakPair pair{};
    std::uint64_t position = 0;
  };

  PyramidPatch(std::vector<PeakPair> pairs, std::uint64_t frames, UniqueFd samples, std::uint64_t bytes_read);

  // First frame after the block, the track's end for the last block.
  std::uint64_t block_end(std::uint64_t block) const;
  // Folds samples that begin at `first` into the pairs, block by block. False
  // (and the patch unusable) when they cannot be joined to their block.
  bool fold_at(std::uint64_t first, std::span<const float> samples);
  // Reads frames [a, b) back from the sample file and folds them.
  std::expected<void, std::error_code> refold(std::uint64_t a, std::uint64_t b);
  void give_up();

  std::optional<Pending> pending_;
  std::optional<std::uint64_t> last_end_;
  std::vector<PeakPair> pairs_;
  std::uint64_t frames_ = 0;
  std::uint64_t bytes_read_ = 0;
  std::uint64_t seeks_ = 0;
  UniqueFd samples_;
  bool usable_ = true;
};

// Folds the whole sample file (`frames` mono float samples) into a builder,
// in chunks of at most 262,144 samples, adding every chunk's bytes to `bytes`.
// `stop` is asked before each chunk: nothing (no builder, no failure) when it
// answers true. A file shorter than `frames` samples is a read failure.
std::expected<std::optional<PyramidBuilder>, std::error_code> fold_file(int samples, std::uint64_t frames,
                                                                        const std::function<bool()>& stop,
                                                                        std::uint64_t& bytes);

}  // namespace dravenil::audio
