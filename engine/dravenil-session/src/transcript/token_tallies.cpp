#include "transcript/token_tallies.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "dravenil-core/token.h"
#include "dravenil-core/transcript/view/token_index.h"
#include "dravenil-core/transcript/view/transcript_index.h"
#include "transcript/transcript_store.h"

namespace dravenil::session::transcript::snapshot {

namespace {

using core::transcript::speakers::ShareParticipant;

std::uint32_t clamped_count(std::uint64_t n) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(n, std::numeric_limits<std::uint32_t>::max()));
}

bool same_participants(std::span<const ShareParticipant> a, std::span<const ShareParticipant> b) {
  return std::ranges::equal(a, b, [](const ShareParticipant& x, const ShareParticipant& y) {
    return x.id == y.id && x.retired == y.retired;
  });
}

bool same_source_range(const core::edl::Timeline::Segment& a, const core::edl::Timeline::Segment& b) {
  return a.source_start == b.source_start && a.source_end == b.source_end;
}

}  // namespace

void TokenTallies::update(const TranscriptStore& store, std::span<const ShareParticipant> participants,
                          std::shared_ptr<const core::edl::Timeline> timeline) {
  const core::transcript::view::TokenIndex& tokens = *store.published;
  const bool same_view = tokens_.lock() == store.published;
  if (!built_ || !same_participants(talk_.participants(), participants) || (!same_view && !follow_deltas(store))) {
    timeline_ = std::move(timeline);
    rebuild(tokens, participants);
  } else {
    if (timeline != timeline_) follow_timeline(tokens, *timeline);
    timeline_ = std::move(timeline);
  }
  remember(store);
}

std::uint32_t TokenTallies::words(const core::ParticipantId& participant) const {
  const auto found = words_.find(participant);
  return found == words_.end() ? 0U : clamped_count(found->second);
}

std::unordered_map<core::TrackId, std::uint32_t> TokenTallies::fillers() const {
  std::unordered_map<core::TrackId, std::uint32_t> counts;
  for (const auto& [track, n] : fillers_) counts.emplace(track, clamped_count(n));
  return counts;
}

void TokenTallies::rebuild(const core::transcript::view::TokenIndex& tokens,
                           std::span<const ShareParticipant> participants) {
  talk_ = core::transcript::speakers::TalkTally(participants);
  talk_.add_all(tokens.tokens(), *timeline_);
  words_.clear();
  fillers_.clear();
  for (const core::Token& token : tokens.tokens()) {
    if (token.kind == core::TokenKind::filler && token.track) ++fillers_[*token.track];
    if (token.kind != core::TokenKind::word && token.kind != core::TokenKind::filler) continue;
    if (!token.cut && token.speaker.participant) ++words_[*token.speaker.participant];
  }
  built_ = true;
  ++rebuilds_;
}

void TokenTallies::count(const core::Token& token, const core::edl::Timeline& timeline, bool add) {
  const std::uint64_t step = add ? 1 : std::numeric_limits<std::uint64_t>::max();  // +1 or -1, modulo 2^64
  if (token.kind == core::TokenKind::filler && token.track) fillers_[*token.track] += step;
  if (token.kind != core::TokenKind::word && token.kind != core::TokenKind::filler) return;
  if (!token.cut && token.speaker.participant) words_[*token.speaker.participant] += step;
  if (!talk_.counts(token)) return;
  const std::uint64_t kept = core::transcript::speakers::kept_frames(timeline, token.start, token.end);
  if (add)
    talk_.add(token, kept);
  else
    talk_.remove(token, kept);
}

bool TokenTallies::follow_deltas(const TranscriptStore& store) {
  const core::transcript::view::TranscriptIndex& index = store.index;
  if (store.published->revision() != index.current()->revision()) return false;
  const std::shared_ptr<const core::transcript::view::Delta> last = delta_.lock();
  if (!last || last->revision != revision_) return false;
  const auto& deltas = index.deltas();
  const auto at = std::ranges::find(deltas, last);
  if (at == deltas.end()) return false;

  // The first delta naming a reference holds the token as the last view had it.
  std::unordered_map<core::ViewRef, const std::optional<core::Token>*> before;
  core::Revision reached = revision_;
  for (auto it = std::next(at); it != deltas.end(); ++it) {
    const core::transcript::view::Delta& delta = **it;
    if (delta.full || delta.revision.value != reached.value + 1) return false;
    reached = delta.revision;
    for (const auto& [ref, was] : delta.before) before.try_emplace(ref, &was);
  }
  if (reached != store.published->revision()) return false;

  for (const auto& [ref, was] : before) {
    if (was->has_value()) count(**was, *timeline_, false);
    if (const core::Token* now = store.published->get(ref)) count(*now, *timeline_, true);
  }
  return true;
}

void TokenTallies::follow_timeline(const core::transcript::view::TokenIndex& tokens, const core::edl::Timeline& next) {
  const auto old = timeline_->segments();
  const auto now = next.segments();
  // The kept ranges both timelines share at either end; only the tokens
  // reaching between them can keep a different share of their time.
  std::size_t head = 0;
  while (head < old.size() && head < now.size() && same_source_range(old[head], now[head])) ++head;
  if (head == old.size() && head == now.size()) return;
  std::size_t tail = 0;
  while (tail < old.size() - head && tail < now.size() - head &&
         same_source_range(old[old.size() - 1 - tail], now[now.size() - 1 - tail]))
    ++tail;
  const core::Frames from = head == 0 ? core::Frames{0} : old[head - 1].source_end;
  const std::optional<core::Frames> to = tail == 0 ? std::nullopt : std::optional(old[old.size() - tail].source_start);

  // Tokens are in ascending start, and none lasts longer than `longest`.
  const core::transcript::view::TokenList& all = tokens.tokens();
  const core::Frames lower = from.saturating_sub(tokens.longest());
  auto it = std::ranges::partition_point(all, [&](const core::Token& token) { return token.start < lower; });
  for (; it != all.end() && (!to || it->start < *to); ++it) {
    if (it->end <= from || !talk_.counts(*it)) continue;
    talk_.remove(*it, core::transcript::speakers::kept_frames(*timeline_, it->start, it->end));
    talk_.add(*it, core::transcript::speakers::kept_frames(next, it->start, it->end));
  }
}

void TokenTallies::remember(const TranscriptStore& store) {
  tokens_ = store.published;
  revision_ = store.published->revision();
  delta_.reset();
  const auto& deltas = store.index.deltas();
  if (store.index.current()->revision() == revision_ && !deltas.empty() && deltas.back()->revision == revision_)
    delta_ = deltas.back();
}

}  // namespace dravenil::session::transcript::snapshot
