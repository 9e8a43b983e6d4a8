#include <algorithm>

#include "dravenil-core/transcript/view/orphan.h"

namespace dravenil::core::transcript::view {

void sort_orphans(std::vector<Orphan>& orphans) { std::ranges::stable_sort(orphans, {}, &Orphan::edit_id); }

}  // namespace dravenil::core::transcript::view
