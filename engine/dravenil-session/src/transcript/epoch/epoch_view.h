#pragma once

// The published read model of the derived transcript: an immutable view of
// one transcript epoch (tokens and their index, lanes, timeline, the level
// cache cut planning fills) that read-only operations use without the core
// lock. The slot holding the current view has a small mutex of its own, held
// only to hand out or swap a reference.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "dravenil-core/edl/timeline.h"
#include "dravenil-core/ids.h"
#include "dravenil-core/transcript/deletion/frame_cache.h"
#include "dravenil-core/transcript/lanes/lane_partition.h"
#include "dravenil-core/transcript/view/token_index.h"
#include "dravenil-core/transcript/view/transcript_index.h"
#include "dravenil-core/transcript_ref.h"
#include "dravenil-core/units.h"
#include "transcript/epoch/retirer.h"
#include "transcript/ref_ring.h"

namespace dravenil::audio {
class TrackCache;
}

namespace dravenil::session::transcript::epoch {

// The frame level cache of a view. Cut planning fills it while reading audio
// outside the core lock, so it has a mutex of its own; views built over the
// same audio share it and with it every level read so far. Never held
// together with the core lock.
struct EpochFrames {
  explicit EpochFrames(core::transcript::deletion::FrameCache cache) : cache(std::move(cache)) {}

  std::mutex mutex;
  core::transcript::deletion::FrameCache cache;
};

// An active cut as the view lists it.
struct CutRange {
  core::Frames start;
  core::Frames end;
  core::Frames fade;
  friend bool operator==(const CutRange&, const CutRange&) = default;
};

struct EpochView {
  std::vector<CutRange> cut_ranges;   // in projection order
  refs::RefRing refs;                 // after this publication's record
  std::vector<core::TrackId> tracks;  // in session order
  // One per track: its cache while readable.
  std::vector<std::shared_ptr<const audio::TrackCache>> caches;
  std::shared_ptr<const core::edl::Timeline> timeline;  // shared with the edit projection
  // Absent only in the empty view: no usable audio yet.
  std::optional<core::SampleRate> rate;
  core::Frames natural_gap;
  core::Frames long_pause;
  bool collapse_pauses = false;
  bool discourse_fillers = false;
  // With the alignment index folded in when passes apply.
  std::shared_ptr<const core::transcript::view::TokenIndex> tokens =
      std::make_shared<const core::transcript::view::TokenIndex>();
  std::shared_ptr<const core::transcript::view::TranscriptIndex> index =
      std::make_shared<const core::transcript::view::TranscriptIndex>();
  std::shared_ptr<const core::transcript::lanes::Partition> lanes =
      std::make_shared<const core::transcript::lanes::Partition>();
  // The cut run removing each cut token (empty when none was computed).
  std::map<core::ViewRef, core::CutId> membership;
  std::shared_ptr<EpochFrames> frames;
  std::uint64_t epoch = 0;
  core::Frames session_len;

  // The view a session shows before its first publication: no tracks, no
  // cuts, empty indexes, the default lanes, a one-frame grid, no rate.
  static std::shared_ptr<const EpochView> empty();

  // The lane partition's id: what the transport's lanes were loaded from.
  const core::transcript::lanes::PartitionId& lane_key() const { return lanes->id(); }
  // The lanes of one track; nothing for a track the partition does not hold.
  const core::TrackLanes* lanes_of(const core::TrackId& track) const { return lanes->of_track(track); }
};

// Where the current view is published. Readers take a reference and let go
// of the mutex at once; a view they hold stays valid after it is replaced.
// A replaced view goes to the retirer, so that the publishing command never
// frees one; whoever owns the slot drains it before the audio the views read
// goes away.
class EpochSlot {
 public:
  EpochSlot() : view_(EpochView::empty()) {}
  EpochSlot(const EpochSlot&) = delete;
  EpochSlot& operator=(const EpochSlot&) = delete;

  std::shared_ptr<const EpochView> current() const {
    std::lock_guard lock(mutex_);
    return view_;
  }

  // The old view is handed on after the mutex, so readers never wait for it.
  void replace(std::shared_ptr<const EpochView> next) {
    {
      std::lock_guard lock(mutex_);
      view_.swap(next);
    }
    retirer_.retire(std::move(next));
  }

  // Frees every view replaced so far (the current one stays).
  void drain_retired() { retirer_.drain(); }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const EpochView> view_;
  Retirer retirer_;
};

}  // namespace dravenil::session::transcript::epoch
