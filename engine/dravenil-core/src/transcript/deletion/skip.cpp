#include "dravenil-core/transcript/deletion/skip.h"

#include <utility>

namespace dravenil::core::transcript::deletion {

Skip stale_skip(std::vector<ViewRef> refs) { return Skip{std::move(refs), SkipCode{SkipCode::StaleToken{}}}; }

Skip already_cut_skip(const ViewRef& ref, CutId cut) { return Skip{{ref}, SkipCode{SkipCode::TokenAlreadyCut{cut}}}; }

}  // namespace dravenil::core::transcript::deletion
