#include "transcript/view/word_edits.h"

#include <algorithm>
#include <set>
#include <utility>

#include "dravenil-core/transcript/lexicon/lexicon.h"
#include "dravenil-core/transcript/view/transcript_projection.h"
#include "range_tests.h"

namespace dravenil::core::transcript::view {
namespace {

// The recognised drafts whose range meets [start, end): the drafts stay in
// time order, so both ends are found by binary search.
std::pair<std::size_t, std::size_t> meeting(std::span<const Draft> drafts, Frames start, Frames end) {
  const auto first = std::ranges::partition_point(drafts, [start](const Draft& d) { return !(d.end > start); });
  const auto last = std::partition_point(first, drafts.end(), [end](const Draft& d) { return d.start < end; });
  return {static_cast<std::size_t>(first - drafts.begin()), static_cast<std::size_t>(last - drafts.begin())};
}

overlay::Span range_of(const Draft& d) { return {d.start, d.end}; }

// One input track's recognised drafts, read only, and the edits made to them.
struct EditedTrack {
  std::span<const Draft> recognised;
  TrackWordEdits* edits = nullptr;
};

// The tracks found by id; a track listed twice is found at its first place.
class Tracks {
 public:
  Tracks(std::span<const TrackTranscript> tracks, std::span<const std::vector<Draft>> recognised,
         std::vector<TrackWordEdits>& edits) {
    edits.resize(tracks.size());
    for (std::size_t t = 0; t < tracks.size(); ++t) {
      position_.try_emplace(tracks[t].track, t);
      tracks_.push_back({recognised[t], &edits[t]});
    }
  }

  EditedTrack* find(const TrackId& id) {
    const auto found = position_.find(id);
    return found == position_.end() ? nullptr : &tracks_[found->second];
  }
  std::vector<EditedTrack>& all() { return tracks_; }

 private:
  std::vector<EditedTrack> tracks_;
  std::map<TrackId, std::size_t> position_;
};

void add_orphan(std::vector<Orphan>& orphans, EditId id, OrphanKind kind, const TrackId& track, Frames start,
                Frames end, std::optional<std::string> text) {
  orphans.push_back({id, kind, track, start, end, std::move(text)});
}

// The inserts a delete_insert overlay takes back.
std::set<EditId> deleted_inserts(std::span<const ViewOverlay> overlays) {
  std::set<EditId> deleted;
  for (const ViewOverlay& overlay : overlays)
    if (const auto* del = std::get_if<DeleteInsertPayload>(&overlay.edit)) deleted.insert(del->edit_id);
  return deleted;
}

// Every insert by its edit id, deleted or not.
std::map<EditId, const InsertPayload*> inserts_by_id(std::span<const ViewOverlay> overlays) {
  std::map<EditId, const InsertPayload*> inserts;
  for (const ViewOverlay& overlay : overlays)
    if (const auto* ins = std::get_if<InsertPayload>(&overlay.edit)) inserts.try_emplace(overlay.edit_id, ins);
  return inserts;
}

// Adds each surviving insert to its track's inserted drafts.
void place_inserts(std::span<const ViewOverlay> overlays, const std::set<EditId>& deleted, Tracks& tracks) {
  for (const ViewOverlay& overlay : overlays) {
    const auto* ins = std::get_if<InsertPayload>(&overlay.edit);
    if (ins == nullptr || deleted.contains(overlay.edit_id)) continue;
    EditedTrack* track = tracks.find(ins->track_id);
    if (track == nullptr) continue;  // the track is gone: nothing to show or report
    Draft draft;
    draft.text = ins->text;
    draft.token_ref = TokenRef::inserted(overlay.edit_id);
    draft.inserted = true;
    draft.order = overlay.edit_id.value;
    draft.start = ins->start;
    draft.end = ins->end;
    draft.source = ins->source;
    track->edits->inserted.push_back(std::move(draft));
  }
}

// Gives the speaker to every word mostly inside the assigned range; with no
// such word the assignment is an orphan.
void assign_speaker(EditId id, const AssignSpeakerPayload& assign, Tracks& tracks, std::vector<Orphan>& orphans) {
  EditedTrack* track = tracks.find(assign.track_id);
  bool placed = false;
  if (track != nullptr) {
    const overlay::Span span{assign.start, assign.end};
    const SpeakerOverride given{true, assign.participant};
    const auto [first, last] = meeting(track->recognised, assign.start, assign.end);
    for (std::size_t i = first; i < last; ++i) {
      if (!overlay::mostly_inside(range_of(track->recognised[i]), span)) continue;
      track->edits->recognised[i].speaker_override = given;
      placed = true;
    }
    for (Draft& draft : track->edits->inserted) {
      if (!overlay::mostly_inside(range_of(draft), span)) continue;
      draft.speaker_override = given;
      placed = true;
    }
  }
  if (!placed)
    add_orphan(orphans, id, OrphanKind::assign_speaker, assign.track_id, assign.start, assign.end, std::nullopt);
}

// The correction of the word a correction names: an inserted word by its
// edit, else the recognised word it was made against.
std::optional<std::string>* correction_of(const CorrectPayload& correct, Tracks& tracks) {
  if (correct.target) {
    const TokenRef wanted = TokenRef::inserted(*correct.target);
    for (EditedTrack& track : tracks.all()) {
      std::vector<Draft>& inserted = track.edits->inserted;
      const auto found = std::ranges::find(inserted, wanted, &Draft::token_ref);
      if (found != inserted.end()) return &found->correction;
    }
    return nullptr;
  }
  EditedTrack* track = tracks.find(correct.track_id);
  if (track == nullptr) return nullptr;
  const auto [first, last] = meeting(track->recognised, correct.start, correct.end);
  const std::string original = lexicon::lexical(correct.original);
  const LexicalForm lexical_form = [](std::string_view text) { return lexicon::lexical(text); };
  const auto found = correction_target(track->recognised.subspan(first, last - first),
                                       {correct.start, correct.end, original}, lexical_form);
  return found ? &track->edits->recognised[first + *found].correction : nullptr;
}

void correct_word(EditId id, const CorrectPayload& correct, Tracks& tracks, std::vector<Orphan>& orphans) {
  if (std::optional<std::string>* correction = correction_of(correct, tracks))
    *correction = correct.text;
  else
    add_orphan(orphans, id, OrphanKind::correct, correct.track_id, correct.start, correct.end, correct.text);
}

// Speakers and corrections, in history order: a later correction of the same
// word wins.
void apply_word_edits(std::span<const ViewOverlay> overlays, Tracks& tracks, std::vector<Orphan>& orphans) {
  for (const ViewOverlay& overlay : overlays) {
    if (const auto* assign = std::get_if<AssignSpeakerPayload>(&overlay.edit))
      assign_speaker(overlay.edit_id, *assign, tracks, orphans);
    else if (const auto* correct = std::get_if<CorrectPayload>(&overlay.edit))
      correct_word(overlay.edit_id, *correct, tracks, orphans);
  }
}

// An inserted word over most of a recognised word is shown, and reported.
void report_collisions(Tracks& tracks, const std::map<EditId, const InsertPayload*>& inserts,
                       std::vector<Orphan>& orphans) {
  for (const EditedTrack& track : tracks.all()) {
    for (const Draft& draft : track.edits->inserted) {
      const auto [first, last] = meeting(track.recognised, draft.start, draft.end);
      const auto words = track.recognised.subspan(first, last - first);
      const bool collides = std::ranges::any_of(
          words, [&](const Draft& word) { return overlay::overlaps_most_of_shorter(range_of(word), range_of(draft)); });
      if (!collides) continue;
      const EditId id = draft.token_ref.as_inserted()->edit_id;
      if (const auto found = inserts.find(id); found != inserts.end()) {
        const InsertPayload& ins = *found->second;
        add_orphan(orphans, id, OrphanKind::insert, ins.track_id, ins.start, ins.end, ins.text);
      }
    }
  }
}

}  // namespace

WordEdits word_edits(std::span<const TrackTranscript> tracks, std::span<const std::vector<Draft>> recognised,
                     std::span<const ViewOverlay> overlays) {
  WordEdits out;
  Tracks found(tracks, recognised, out.tracks);
  place_inserts(overlays, deleted_inserts(overlays), found);
  apply_word_edits(overlays, found, out.orphans);
  report_collisions(found, inserts_by_id(overlays), out.orphans);
  sort_orphans(out.orphans);
  return out;
}

}  // namespace dravenil::core::transcript::view
