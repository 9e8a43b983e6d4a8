#include "transcript/epoch/epoch_view.h"

#include "dravenil-core/edl/edl.h"

namespace dravenil::session::transcript::epoch {

std::shared_ptr<const EpochView> EpochView::empty() {
  auto view = std::make_shared<EpochView>();
  // A one-frame grid over no audio: whatever is asked of it is past the end.
  view->frames = std::make_shared<EpochFrames>(
      core::transcript::deletion::FrameCache(core::FrameGrid::make(core::SampleRate{1}, 0), {}));
  view->timeline = std::make_shared<const core::edl::Timeline>(
      core::edl::Timeline::make(core::edl::Edl::make({}, core::Frames{0}).compile().ranges));
  return view;
}

}  // namespace dravenil::session::transcript::epoch
