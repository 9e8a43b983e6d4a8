#include "dravenil-core/programme_runs.h"

namespace dravenil::core {

Runs Runs::make(const edl::Playlist& playlist) {
  Runs out{{}, {}, playlist.output_length};
  out.runs.reserve(2 * playlist.joins.size() + 1);
  out.starts.reserve(2 * playlist.joins.size() + 1);
  Frames c{0};  // output cursor
  Frames d{0};  // source cursor
  for (const edl::Join& join : playlist.joins) {
    if (join.at > c) {
      out.starts.push_back(c);
      out.runs.push_back(PlainRun{d, join.at - c});
      c = join.at;
    }
    const Frames half{join.length.value / 2};
    if (join.length.value != 0) {
      out.starts.push_back(c);
      out.runs.push_back(
          CrossfadeRun{join.source_start.saturating_sub(half), join.source_end.saturating_sub(half), join.length});
      c = c.saturating_add(join.length);
    }
    d = join.source_end.saturating_add(half);
  }
  if (playlist.output_length > c) {
    out.starts.push_back(c);
    out.runs.push_back(PlainRun{d, playlist.output_length - c});
  }
  return out;
}

}  // namespace dravenil::core
